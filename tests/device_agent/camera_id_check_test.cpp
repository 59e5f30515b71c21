/*
 * Gives CameraIdCheck the start of messages and compares its verdict and, for a near miss, the
 * explanation it offers. An exact opening with an id of ours is served, and with any other id it
 * belongs to another camera. An id that matches only once letter case, braces, blanks, leading
 * bytes or its position are disregarded is a near miss. The camera ids have to be set first, and
 * the check remembers answers between calls, so several tests repeat a message or change the
 * cameras.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <protocol/camera_id_check.h>

namespace korvalith::test {

using namespace nx::vms_server_plugins::analytics::sample;

namespace {

// The two ids differ in their last digit only, so a comparison that stops early would mix them up.
// The letters in the first group give the lower-case messages something to change.
constexpr const char* kCamera = "6A5B4C3D-0000-4000-8000-000000000001";
constexpr const char* kOtherCamera = "6A5B4C3D-0000-4000-8000-000000000002";

CameraIdCheck checkOfTwoCameras()
{
    CameraIdCheck check;
    // The camera that the near misses expect stands second, so an answer that just named the first
    // id of the list would fail.
    check.setCameraIds({kOtherCamera, kCamera});
    return check;
}

struct Case
{
    const char* what;
    std::string message;
    CameraIdCheck::Verdict verdict;
    std::string differences; //< for a near miss
    // The id as the message spells it, with its braces and blanks, which may differ from the
    // camera's own id.
    std::string sentId;
};

} // namespace

TEST(CameraIdCheck, TellsServedOtherNearMissedAndUntakeableMessagesApartByTheirStart)
{
    using Verdict = CameraIdCheck::Verdict;
    const std::string camera = kCamera;
    const std::string lowerCase = "6a5b4c3d-0000-4000-8000-000000000001";
    // Several differences are joined in a fixed order: bytes before the brace, letter case,
    // braces, then blanks; a wrong position follows the mark or the letter case. An id of another
    // server counts as another camera's only in the exact opening; behind another member it gives
    // noCamera. The 300 characters of padding push src_uuid out of the scanned part, so even an id
    // of ours is not found there.
    const std::vector<Case> cases = {
        {"a camera's", R"({"src_uuid":")" + camera + R"(","event":{}})", Verdict::served, "", ""},
        {"the other camera's", R"({"src_uuid":")" + std::string(kOtherCamera) + R"("})", Verdict::served, "", ""},
        {"another server's camera", R"({"src_uuid":"11111111-2222-4333-8444-555555555555","event":{}})",
            Verdict::otherCamera, "", ""},
        {"an id that one of ours begins", R"({"src_uuid":")" + camera.substr(0, 30) + R"("})", Verdict::otherCamera, "", ""},
        {"no end of the id in the first bytes", R"({"src_uuid":")" + std::string(200, 'A'), Verdict::otherCamera, "", ""},
        {"lower case", R"({"src_uuid":")" + lowerCase + R"(","event":{}})", Verdict::nearMiss, "another letter case", lowerCase},
        {"braces", R"({"src_uuid":"{)" + camera + R"(}"})", Verdict::nearMiss, "braces", "{" + camera + "}"},
        {"braces and lower case", R"({"src_uuid":"{)" + lowerCase + R"(}"})", Verdict::nearMiss,
            "another letter case, braces", "{" + lowerCase + "}"},
        {"a blank in the id", R"({"src_uuid":" )" + camera + R"("})", Verdict::nearMiss, "blanks", " " + camera},
        {"blanks around the member", R"({ "src_uuid" : ")" + camera + R"("})", Verdict::nearMiss, "blanks", camera},
        {"a line break first", "\n" R"({"src_uuid":")" + camera + R"("})", Verdict::nearMiss, "blanks", camera},
        {"a byte-order mark first", "\xEF\xBB\xBF" R"({"src_uuid":")" + camera + R"("})", Verdict::nearMiss,
            "a byte-order mark \\xEF\\xBB\\xBF before the {", camera},
        {"other bytes first", "\x01x" R"({"src_uuid":")" + camera + R"("})", Verdict::nearMiss,
            "2 bytes \"\\x01x\" before the {", camera},
        {"a byte-order mark, blanks and lower case", "\xEF\xBB\xBF" R"({ "src_uuid":")" + lowerCase + R"("})",
            Verdict::nearMiss, "a byte-order mark \\xEF\\xBB\\xBF before the {, another letter case, blanks", lowerCase},
        {"a byte-order mark, not the first member", "\xEF\xBB\xBF" R"({"a":1,"src_uuid":")" + camera + R"("})",
            Verdict::nearMiss, "a byte-order mark \\xEF\\xBB\\xBF before the {, src_uuid not the first member", camera},
        {"not the first member", R"({"event":{"caption":"x"},"src_uuid":")" + camera + R"("})", Verdict::nearMiss,
            "src_uuid not the first member", camera},
        {"not first and lower case", R"({"meta":[],"src_uuid":")" + lowerCase + R"("})", Verdict::nearMiss,
            "another letter case, src_uuid not the first member", lowerCase},
        {"not first, another server's", R"({"meta":[],"src_uuid":"11111111-2222-4333-8444-555555555555"})",
            Verdict::noCamera, "", ""},
        {"no src_uuid", R"({"event":{"caption":"x"}})", Verdict::noCamera, "", ""},
        {"src_uuid beyond the scanned bytes", R"({"pad":")" + std::string(300, 'x') + R"(","src_uuid":")" + camera + R"("})",
            Verdict::noCamera, "", ""},
        {"not JSON", "hello", Verdict::noCamera, "", ""},
        {"empty", "", Verdict::noCamera, "", ""},
        {"src_uuid not a text", R"({"src_uuid":42})", Verdict::noCamera, "", ""},
    };
    for (const Case& c: cases)
    {
        SCOPED_TRACE(c.what);
        // A new check for each case, so that no answer remembered from an earlier case can decide
        // this one.
        CameraIdCheck check = checkOfTwoCameras();
        // Twice: the second answer may come from what the check remembers.
        for (int pass = 0; pass < 2; ++pass)
        {
            ASSERT_EQ(check.check(c.message), c.verdict);
            if (c.verdict != Verdict::nearMiss)
                continue;
            EXPECT_EQ(check.nearMiss().differences(), c.differences);
            EXPECT_EQ(check.nearMiss().sentId, c.sentId);
            // The near miss names the camera by the id that was set, in upper case, even where the
            // message had lower case.
            EXPECT_EQ(check.nearMiss().cameraId, camera);
        }
    }
}

TEST(CameraIdCheck, NamesTheBytesBeforeTheOpeningBrace)
{
    // Only a single mark directly before the brace is named as such. Two marks with a blank
    // between them are counted as 3 + 1 + 3 = 7 bytes and shown escaped. The zero byte needs the
    // std::string constructor, since a plain literal would end at it.
    const std::pair<std::string, std::string> cases[] = {
        {"{\"src_uuid\":\"x\"}", ""},
        {" \t\n{\"a\":1}", ""}, //< blanks are blanks
        {"no brace at all", ""},
        {"", ""},
        {"\xEF\xBB\xBF{}", "a byte-order mark \\xEF\\xBB\\xBF before the {"},
        {"\xEF\xBB\xBF \xEF\xBB\xBF{}", "7 bytes \"\\xEF\\xBB\\xBF \\xEF\\xBB\\xBF\" before the {"},
        {std::string(1, '\0') + "{}", "1 byte \"\\x00\" before the {"},
        {"data: {}", "6 bytes \"data: \" before the {"},
    };
    for (const auto& [message, named]: cases)
        EXPECT_EQ(bytesBeforeBrace(message), named) << shownBytes(message);
}

TEST(CameraIdCheck, ShowsBytesOutsidePrintableAsciiEscaped)
{
    CameraIdCheck check = checkOfTwoCameras();
    // The tab stands between the id and its closing brace: it counts as a blank and is shown as
    // \x09.
    ASSERT_EQ(check.check(std::string(R"({"src_uuid":"{)") + kCamera + "\t}\"}"), CameraIdCheck::Verdict::nearMiss);
    EXPECT_EQ(check.nearMiss().sentId, "{" + std::string(kCamera) + "\\x09}");
    EXPECT_EQ(check.nearMiss().differences(), "braces, blanks");
}

TEST(CameraIdCheck, RemembersAtMostItsBoundOfIdsAndStillJudgesTheRest)
{
    CameraIdCheck check = checkOfTwoCameras();
    // Pads the number to the 12 digits of the last group, so 37 gives 000000000037 and each
    // message has an id of its own; a number may have at most 12 digits.
    const auto otherId = [](std::size_t i)
    {
        const std::string n = std::to_string(i);
        return std::string(R"({"src_uuid":"11111111-2222-4333-8444-)") + std::string(12 - n.size(), '0') + n + R"("})";
    };
    // Four times the bound, so most of these ids arrive when the memory is already full and must
    // still get the same verdict.
    for (std::size_t i = 0; i < CameraIdCheck::kMaxRememberedIds * 4; ++i)
        ASSERT_EQ(check.check(otherId(i)), CameraIdCheck::Verdict::otherCamera) << i;

    const std::string lowerCase = R"({"src_uuid":"6a5b4c3d-0000-4000-8000-000000000001"})";
    ASSERT_EQ(check.check(lowerCase), CameraIdCheck::Verdict::nearMiss);
    EXPECT_EQ(check.nearMiss().cameraId, kCamera);
    ASSERT_EQ(check.check(std::string(R"({"src_uuid":")") + kCamera + "\"}"), CameraIdCheck::Verdict::served);
}

TEST(CameraIdCheck, FollowsTheCamerasItIsGiven)
{
    CameraIdCheck check;
    const std::string message = std::string(R"({"src_uuid":")") + kCamera + "\"}";
    const std::string lowerCase = R"({"src_uuid":"6a5b4c3d-0000-4000-8000-000000000001"})";
    // Without cameras a well-formed id can only be another camera's, and both answers may now be
    // remembered.
    EXPECT_EQ(check.check(message), CameraIdCheck::Verdict::otherCamera);
    EXPECT_EQ(check.check(lowerCase), CameraIdCheck::Verdict::otherCamera);

    check.setCameraIds({kCamera});
    EXPECT_EQ(check.check(message), CameraIdCheck::Verdict::served);
    EXPECT_EQ(check.check(lowerCase), CameraIdCheck::Verdict::nearMiss); //< No longer what it remembered.

    // Taking the cameras away must also undo the served verdict given just before.
    check.setCameraIds({});
    EXPECT_EQ(check.check(message), CameraIdCheck::Verdict::otherCamera);
}

} // namespace korvalith::test
