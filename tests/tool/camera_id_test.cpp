/*
 * Checks how the tool strips the braces of a camera id, builds the subscription prefix from it and
 * puts it into a message. Most cases are tables of an input and its exact result. The prefix is
 * also compared with makeZeromqFilter(), so that the tool and the device agent select the same
 * messages.
 */
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include <tools/korvalith/common/camera_id.h>

namespace korvalith::test {
namespace {

using namespace korvalith::tool;

// Letter case is kept, and a lone brace counts as part of the id.
TEST(CameraId, BracesAreStrippedOnlyAsAPair)
{
    const struct { std::string given; std::string expected; } cases[] = {
        {"{6A5B4C3D-2E1F-4A0B-9C8D-7E6F5A4B3C2D}", "6A5B4C3D-2E1F-4A0B-9C8D-7E6F5A4B3C2D"},
        {"6a5b4c3d-2e1f-4a0b-9c8d-7e6f5a4b3c2d", "6a5b4c3d-2e1f-4a0b-9c8d-7e6f5a4b3c2d"},
        {"{cam}", "cam"},
        {"{cam", "{cam"},
        {"cam}", "cam}"},
    };
    for (const auto& c: cases)
        EXPECT_EQ(cameraIdWithoutBraces(c.given), c.expected) << c.given;
}

TEST(CameraId, IdsThatWouldBreakTheMessageAreRejected)
{
    // "{}" is empty once its braces are off. The explicit length of 3 keeps the NUL and the "b"
    // behind it, where a string made from the plain literal would end at "a".
    const std::string ids[] = {"", "{}", "a\"b", "{a\\b}", "a\nb", std::string("a\0b", 3)};
    for (const auto& id: ids)
        EXPECT_THROW(cameraIdWithoutBraces(id), std::invalid_argument) << id;
}

TEST(CameraId, SubscriptionPrefixEndsWithTheQuoteAfterTheId)
{
    const auto prefix = cameraSubscriptionPrefix("{6A5B4C3D-2E1F-4A0B-9C8D-7E6F5A4B3C2D}");
    EXPECT_EQ(prefix, "{\"src_uuid\":\"6A5B4C3D-2E1F-4A0B-9C8D-7E6F5A4B3C2D\"");
    // The text up to the colon has 12 characters, and the 36 of the id stand between two quotes:
    // 12 + 38 = 50.
    EXPECT_EQ(prefix.size(), 50u);
}

TEST(CameraId, SubscriptionPrefixIsTheAgentsFilterWithOrWithoutBraces)
{
    using nx::vms_server_plugins::analytics::sample::makeZeromqFilter;
    // Long enough to pass the length cap, so the comparison also covers how both sides cut a
    // prefix.
    const std::string longId(200, 'A');
    for (const std::string& id: {std::string("6A5B4C3D-2E1F-4A0B-9C8D-7E6F5A4B3C2D"), longId})
    {
        EXPECT_EQ(cameraSubscriptionPrefix(id), makeZeromqFilter("{" + id + "}")) << id;
        EXPECT_EQ(cameraSubscriptionPrefix("{" + id + "}"), makeZeromqFilter("{" + id + "}")) << id;
    }
    // Uncut, it would have 12 + 202 = 214 characters.
    EXPECT_EQ(cameraSubscriptionPrefix(longId).size(), 127u) << "the agent's length cap";
}

TEST(CameraId, RewriteReplacesOnlyTheIdAfterTheExactStart)
{
    const std::string id = "6A5B4C3D-2E1F-4A0B-9C8D-7E6F5A4B3C2D";
    // The old id ends at the first quote that is not escaped: in the third case the quote after
    // "a" is passed over, and the one after the two backslashes closes the id.
    const struct { std::string message; std::string expected; bool rewritten; } cases[] = {
        {R"({"src_uuid":"11111111-2222-3333-4444-555555555555","event":{"x":"y"}})",
            R"({"src_uuid":")" + id + R"(","event":{"x":"y"}})", true},
        {R"({"src_uuid":"","meta":{}})", R"({"src_uuid":")" + id + R"(","meta":{}})", true},
        {R"({"src_uuid":"a\"b\\","meta":{}})", R"({"src_uuid":")" + id + R"(","meta":{}})", true},
        {R"({"src_uuid":"old"})", R"({"src_uuid":")" + id + R"("})", true},
        // Not the exact start: left alone, as no device agent would take them either.
        {R"( {"src_uuid":"old"})", R"( {"src_uuid":"old"})", false},
        {R"({ "src_uuid":"old"})", R"({ "src_uuid":"old"})", false},
        {R"({"source":"x","src_uuid":"old"})", R"({"source":"x","src_uuid":"old"})", false},
        {R"({"src_uuid":123})", R"({"src_uuid":123})", false},
        {R"({"src_uuid":"unterminated)", R"({"src_uuid":"unterminated)", false},
        {"\xEF\xBB\xBF{\"src_uuid\":\"old\"}", "\xEF\xBB\xBF{\"src_uuid\":\"old\"}", false},
        {"", "", false},
    };
    for (const auto& c: cases)
    {
        // A copy, because rewriteSourceId() changes its argument in place; where it returns false,
        // the text must come back unchanged.
        auto message = c.message;
        EXPECT_EQ(rewriteSourceId(message, id), c.rewritten) << c.message;
        EXPECT_EQ(message, c.expected) << c.message;
    }
}

} // namespace
} // namespace korvalith::test
