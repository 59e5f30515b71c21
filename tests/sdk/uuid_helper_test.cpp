/*
 * Checks the text form of UUIDs in both directions, and the random ones. One sample is formatted
 * and is also what the parsed texts are compared with. A text that does not parse gives a null
 * UUID, so it fails that comparison without an exception.
 */
#include <set>

#include <gtest/gtest.h>

#include <nx/sdk/helpers/uuid_helper.h>

namespace korvalith::test {

using namespace nx::sdk;

namespace {

const Uuid kSample(Uuid::Bytes{
    0x01, 0x23, 0xAB, 0xCD, 0x45, 0x67, 0x4A, 0xBC, 0x89, 0xDE, 0xF0, 0x12, 0x34, 0x56, 0x78, 0x9A});

} // namespace

TEST(UuidHelper, TextFormWithAllOptionsIsBracedHyphenatedUpperCase)
{
    EXPECT_EQ(UuidHelper::toStdString(kSample), "{0123ABCD-4567-4ABC-89DE-F0123456789A}");
    EXPECT_EQ(UuidHelper::toStdString(kSample, UuidHelper::none), "0123abcd45674abc89def0123456789a");
}

TEST(UuidHelper, ParsesEitherCaseSkippingBracesHyphensAndBlanks)
{
    // `valid` means equal to kSample, not merely readable: the third text parses, but to another
    // UUID. The two of wrong length have 31 and 33 digits instead of 32.
    struct Case { const char* text; bool valid; };
    const Case cases[] = {
        {"{0123ABCD-4567-4ABC-89DE-F0123456789A}", true},
        {"0123abcd-4567-4abc-89de-f0123456789a", true},
        {"{0123ABCD-4567-4ABC-89DE-F0120000001a}", false}, //< Another UUID: compared below.
        {" 0123ABCD 4567 4ABC 89DE F0123456789A ", true},
        {"\t0123ABCD\n4567\r4ABC\v89DE\fF0123456789A", true}, //< Every kind of white space.
        {"0123ABCD-4567-4ABC-89DE-F0123456789", false},
        {"0123ABCD-4567-4ABC-89DE-F0123456789AB", false},
        {"0123ABCD-4567-4ABC-89DE-F0123456789G", false},
        {"", false},
    };
    for (const auto& c: cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(UuidHelper::fromStdString(c.text) == kSample, c.valid);
    }
    EXPECT_EQ(UuidHelper::toStdString(
        UuidHelper::fromStdString("{0123ABCD-4567-4ABC-89DE-F0120000001a}"), UuidHelper::hyphens),
        "0123abcd-4567-4abc-89de-f0120000001a");
    EXPECT_TRUE(UuidHelper::fromStdString("not a uuid").isNull());
}

TEST(UuidHelper, RandomUuidsAreVersion4OfTheStandardVariantAndDiffer)
{
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i)
    {
        const Uuid uuid = UuidHelper::randomUuid();
        // The high half of byte 6 is the version, and the top two bits of byte 8 are binary 10,
        // the standard variant.
        ASSERT_EQ(uuid[6] >> 4, 4);
        ASSERT_EQ(uuid[8] >> 6, 2);
        seen.insert(UuidHelper::toStdString(uuid));
    }
    // The set drops duplicates, so its size falls short of 1000 if two are equal.
    EXPECT_EQ(seen.size(), 1000U);
}

} // namespace korvalith::test
