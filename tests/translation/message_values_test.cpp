/*
 * Checks the path walk that finds a value in a JSON document and the readers that turn such a
 * value into an integer, a float or a string. The two meet at null: the walk returns null for
 * something absent, and the integer and string readers reject null with a type error, so a missing
 * required member surfaces as "but is null". Values and strings are returned by reference into the
 * document, which must outlive their use. The expected error texts are those of the JSON library.
 */
#include <cstdint>
#include <optional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <translation/message_values.h>

namespace korvalith::test {
namespace {

using namespace nx::vms_server_plugins::analytics::sample;
using nlohmann::json;
using testing::HasSubstr;

struct IntegerCase
{
    const char* value;
    std::optional<std::int32_t> expected; //< nothing: a type error
    // Looked at just when no integer is expected.
    const char* error = "";
};

class ReadInt32: public testing::TestWithParam<IntegerCase> {};

TEST_P(ReadInt32, KeepsLow32BitsTruncatesFractionsAndRejectsNonNumbers)
{
    const auto& c = GetParam();
    const json value = json::parse(c.value);
    if (c.expected)
    {
        EXPECT_EQ(MessageReader::readInt32(value), *c.expected);
    }
    else
    {
        try
        {
            // Another kind of exception is not caught here and fails the test, so the error's type
            // is checked along with its text.
            MessageReader::readInt32(value);
            FAIL() << "no error";
        }
        catch (const json::type_error& e)
        {
            EXPECT_THAT(e.what(), HasSubstr(c.error));
        }
    }
}

// The result is the integer part modulo 2^32, read as signed. 4294967303 is 2^32 + 7 and gives 7;
// 2^64 - 1 has its low bits set and gives -1. -2147483649.5 is first cut to -2147483649, and
// adding 2^32 gives 2147483647. The double nearest 1e300 is a multiple of 2^32, hence 0;
// converting it directly to an integer type would be undefined.
INSTANTIATE_TEST_SUITE_P(Values, ReadInt32, testing::Values(
    IntegerCase{"7", 7},
    IntegerCase{"-3", -3},
    IntegerCase{"2147483647", 2147483647},
    IntegerCase{"-2147483648", INT32_MIN},
    IntegerCase{"2147483648", INT32_MIN},
    IntegerCase{"4294967295", -1},
    IntegerCase{"4294967296", 0},
    IntegerCase{"4294967303", 7},
    IntegerCase{"-4294967297", -1},
    IntegerCase{"18446744073709551615", -1},
    IntegerCase{"3.9", 3},
    IntegerCase{"-3.9", -3},
    IntegerCase{"-0.5", 0},
    IntegerCase{"31.6", 31},
    IntegerCase{"4294967298.7", 2},
    IntegerCase{"-2147483649.5", 2147483647},
    IntegerCase{"1e300", 0},
    IntegerCase{"true", 1},
    IntegerCase{"false", 0},
    IntegerCase{"\"7\"", std::nullopt, "type must be number, but is string"},
    IntegerCase{"null", std::nullopt, "type must be number, but is null"},
    IntegerCase{"[1]", std::nullopt, "type must be number, but is array"},
    IntegerCase{"{}", std::nullopt, "type must be number, but is object"}));

TEST(ReadFloat, TakesNumbersAndBooleansOnly)
{
    EXPECT_FLOAT_EQ(MessageReader::readFloat(json::parse("0.25")), 0.25F);
    EXPECT_FLOAT_EQ(MessageReader::readFloat(json::parse("-2")), -2.0F);
    // Beyond the 32-bit range, so a float must not be read by way of readInt32, which would wrap
    // it.
    EXPECT_FLOAT_EQ(MessageReader::readFloat(json::parse("3000000000")), 3e9F);
    EXPECT_FLOAT_EQ(MessageReader::readFloat(json::parse("true")), 1.0F);
    EXPECT_FLOAT_EQ(MessageReader::readFloat(json::parse("false")), 0.0F);
    // The inner handler checks the text and throws again, so that EXPECT_THROW can check the type
    // as well.
    EXPECT_THROW(
        try { MessageReader::readFloat(json::parse("\"0.5\"")); }
        catch (const json::type_error& e)
        {
            EXPECT_THAT(e.what(), HasSubstr("type must be number, but is string"));
            throw;
        },
        json::type_error);
}

TEST(ReadString, PassesBytesUnchangedAndNamesOtherTypes)
{
    const json value = json::parse(R"(" Zählung ")");
    // Comparing addresses proves that the string inside the document is returned. The reference is
    // valid as long as that document lives unchanged.
    EXPECT_EQ(&MessageReader::readString(value), &value.get_ref<const std::string&>()) << "no copy";
    EXPECT_EQ(MessageReader::readString(value), " Z\xC3\xA4hlung ");

    for (const auto& [text, type]: {std::pair{"42", "number"}, {"null", "null"}, {"true", "boolean"},
        {"{}", "object"}, {"[]", "array"}})
    {
        try
        {
            MessageReader::readString(json::parse(text));
            // Records the failure without leaving the test, so the remaining types are still
            // tried.
            ADD_FAILURE() << text;
        }
        catch (const json::type_error& e)
        {
            EXPECT_THAT(e.what(), HasSubstr(std::string("type must be string, but is ") + type));
        }
    }
}

struct PathCase
{
    const char* document;
    const char* pointer;
    const char* expected; //< the value's JSON text; null for absent
    // Decides what a null met before the last step means: an error, or an absent value.
    NullOnTheWay nullOnTheWay = NullOnTheWay::raises;
};

class ValueAt: public testing::TestWithParam<PathCase> {};

TEST_P(ValueAt, ReadsAbsentAsNull)
{
    const auto& c = GetParam();
    const json document = json::parse(c.document);
    // A stored null and an absent value compare equal here, so callers cannot tell them apart.
    EXPECT_EQ(MessageReader::valueAt(document, MessagePath(c.pointer), c.nullOnTheWay), json::parse(c.expected))
        << c.document << " " << c.pointer;
}

// Missing members and indices past the end are absent in either mode, even in the middle of a
// path. A null at the very end, as in {"a":{"b":null}} with "/a/b", is simply the result and does
// not raise. The mode matters just for a null that still has steps after it.
INSTANTIATE_TEST_SUITE_P(Paths, ValueAt, testing::Values(
    PathCase{R"({"a":{"b":[5,6]}})", "/a/b/1", "6"},
    PathCase{R"({"a":{"b":[5,6]}})", "/a/b/2", "null"},
    PathCase{R"({"a":{"b":[]}})", "/a/b/0", "null"},
    PathCase{R"({"a":{}})", "/a/b/0", "null"},
    PathCase{R"({})", "/a/b/0", "null"},
    PathCase{R"({"a":{"b":null}})", "/a/b", "null"},
    PathCase{R"({"a":null})", "/a/b", "null", NullOnTheWay::isAbsent},
    PathCase{R"({"a":[null]})", "/a/0/b", "null", NullOnTheWay::isAbsent},
    PathCase{R"(null)", "/a", "null", NullOnTheWay::isAbsent}));

// Treating null as absent does not excuse other wrong kinds: a string, number, boolean or array
// that cannot take the next step raises an error in that mode as well.
TEST(ValueAt, StepsThroughWrongKindsWithTheLibrarysError)
{
    struct Case
    {
        const char* document;
        const char* pointer;
        NullOnTheWay nullOnTheWay;
    };
    for (const auto& c: {
        Case{R"({"event":null})", "/event/trigger_type", NullOnTheWay::raises},
        Case{R"({"event":"x"})", "/event/trigger_type", NullOnTheWay::raises},
        Case{R"({"event":"x"})", "/event/trigger_type", NullOnTheWay::isAbsent},
        Case{R"({"face":3})", "/face/name", NullOnTheWay::isAbsent},
        Case{R"({"face":[1]})", "/face/name", NullOnTheWay::isAbsent},
        Case{R"(7)", "/class", NullOnTheWay::isAbsent},
        Case{R"({"bbox":true})", "/bbox/0", NullOnTheWay::isAbsent}})
    {
        SCOPED_TRACE(std::string(c.document) + " " + c.pointer);
        const json document = json::parse(c.document);
        try
        {
            MessageReader::valueAt(document, MessagePath(c.pointer), c.nullOnTheWay);
            ADD_FAILURE() << "no error";
        }
        catch (const json::exception& e)
        {
            // Exactly what the library says for the same pointer.
            try
            {
                // Runs the library's own lookup on the same document to get the reference text, so
                // the test holds even if the library's wording changes.
                static_cast<void>(document.at(json::json_pointer(c.pointer)));
                ADD_FAILURE() << "the library read it";
            }
            catch (const json::exception& library)
            {
                EXPECT_STREQ(e.what(), library.what());
            }
        }
    }
}

// Here the walk is stricter than the library, whose pointer lookup would find the member "0". The
// empty object raises too, so the kind is checked before absence.
TEST(ValueAt, AppliesIndicesToArraysOnly)
{
    for (const char* document: {R"({"a":{"0":"member"}})", R"({"a":{}})"})
    {
        for (const auto nullOnTheWay: {NullOnTheWay::raises, NullOnTheWay::isAbsent})
        {
            try
            {
                MessageReader::valueAt(json::parse(document), MessagePath("/a/0"), nullOnTheWay);
                ADD_FAILURE() << document << " was read";
            }
            catch (const json::type_error& e)
            {
                EXPECT_THAT(e.what(), HasSubstr("cannot use at() with object")) << document;
            }
        }
    }
}

TEST(ValueAt, ReturnsTheValueInPlace)
{
    const json document = json::parse(R"({"a":[{"b":"text"}]})");
    const json& value = MessageReader::valueAt(document, MessagePath("/a/0/b"));
    // The document is const, so this operator[] cannot insert members and requires the path to
    // exist.
    EXPECT_EQ(&value, &document["a"][0]["b"]);
}

} // namespace
} // namespace korvalith::test
