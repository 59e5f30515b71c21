// The bounds and checks that the page's server applies to a request before anything answers it.

#include <string>
#include <vector>

#include <gmock/gmock.h>

#include <tools/korvalith/view/view_request_gate.h>
#include <tools/korvalith/view/view_request_head.h>

namespace korvalith::test {
namespace {

using namespace korvalith::tool;
using Status = RequestHead::Status;

// Bounds this small let short literals reach and pass them; the cases below count against 32, 64
// and 3.
RequestHead::Limits smallLimits()
{
    return {/*requestLineBytes*/ 32, /*headerBytes*/ 64, /*headerLines*/ 3};
}

TEST(ViewRequestHead, EndsAtTheBlankLineAndRefusesWhatBreaksABound)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        Status expected;
    };
    // The request line's bound leaves out the line end: "GET /" is 5 bytes and " HTTP/1.1" is 9,
    // so 18 letters make 32 and pass, while 19 make 33 and fail. Four header lines exceed the
    // bound of 3, and "a: " with 70 letters is 73 bytes against 64. The cases without a line end
    // show that a bound does not wait for one.
    const std::vector<Case> cases = {
        {"a head", "GET / HTTP/1.1\r\nHost: a\r\n\r\n", Status::complete},
        {"a head and a body", "GET / HTTP/1.1\r\nHost: a\r\n\r\nbody", Status::complete},
        {"no blank line yet", "GET / HTTP/1.1\r\nHost: a\r\n", Status::incomplete},
        {"a request line at the bound", "GET /" + std::string(18, 'a') + " HTTP/1.1\r\n\r\n", Status::complete},
        {"a request line beyond it", "GET /" + std::string(19, 'a') + " HTTP/1.1\r\n\r\n", Status::lineTooLong},
        {"a request line without end", std::string(100, 'a'), Status::lineTooLong},
        {"too many header lines", "GET / HTTP/1.1\r\na: 1\r\nb: 2\r\nc: 3\r\nd: 4\r\n\r\n", Status::headersTooLarge},
        {"too many header bytes", "GET / HTTP/1.1\r\na: " + std::string(70, 'x') + "\r\n\r\n", Status::headersTooLarge},
        {"a header line without end", "GET / HTTP/1.1\r\na: " + std::string(70, 'x'), Status::headersTooLarge},
    };
    for (const auto& item: cases)
    {
        RequestHead whole(smallLimits());
        EXPECT_EQ(whole.add(item.bytes), item.expected) << item.what;
        // Byte by byte, as a slow client sends it: the same outcome.
        RequestHead trickled(smallLimits());
        // add() goes on being called after the outcome is settled: the 4 bytes of "body" come
        // after complete, and many of the 100 letters after lineTooLong. The status must stay as
        // it was.
        for (const char byte: item.bytes)
            trickled.add(std::string_view(&byte, 1));
        EXPECT_EQ(trickled.status(), item.expected) << item.what << ", byte by byte";
    }
    RequestHead head(smallLimits());
    head.add("GET / HTTP/1.1\r\nHost: a\r\n\r\nbody");
    EXPECT_EQ(head.text(), "GET / HTTP/1.1\r\nHost: a\r\n\r\n") << "the body is not taken";
}

TEST(ViewRequestHead, KeepsNoMoreThanItsBoundsOfAFlood)
{
    RequestHead head({});
    // There is no line end in it, so the header line opened after the request line never finishes
    // and the byte bound has to stop it.
    const std::string megabyte(1 << 20, 'x');
    head.add("GET / HTTP/1.1\r\n");
    for (int i = 0; i < 8; ++i)
        head.add(megabyte);
    EXPECT_EQ(head.status(), Status::headersTooLarge);
    // 8 MiB went in; what is held may exceed the two default bounds together by at most 8 bytes.
    EXPECT_LE(head.text().size(), RequestHead::Limits{}.requestLineBytes + RequestHead::Limits{}.headerBytes + 8);
    EXPECT_EQ(RequestHead::httpStatus(Status::headersTooLarge), 431);
    EXPECT_EQ(RequestHead::httpStatus(Status::lineTooLong), 414);
}

TEST(ViewRequestGate, AnswersOnlyItsOwnAddressAndTheTrafficOnlyWithTheToken)
{
    const std::string token(64, 'a');
    const RequestGate gate("127.0.0.1", 8090, token);
    const std::string wrongToken(64, 'b');
    // A correct beginning must not pass: the comparison has to cover the token's full length.
    const std::string tokenStart = token.substr(0, 10);
    struct Case
    {
        const char* what;
        // In order: method, Host, Origin, the token given, whether the traffic is asked for,
        // whether a body comes along.
        RequestGate::Request request;
        // 0 lets the request through; another value is the HTTP status of the refusal.
        int status;
    };
    const std::vector<Case> cases = {
        {"the traffic with the token", {"GET", "127.0.0.1:8090", "", token, true, false}, 0},
        {"the page's files without it", {"GET", "127.0.0.1:8090", "", "", false, false}, 0},
        {"HEAD", {"HEAD", "127.0.0.1:8090", "", token, true, false}, 0},
        {"localhost", {"GET", "LOCALHOST:8090", "", token, true, false}, 0},
        {"[::1]", {"GET", "[::1]:8090", "", token, true, false}, 0},
        {"its own origin", {"GET", "127.0.0.1:8090", "http://127.0.0.1:8090", token, true, false}, 0},
        {"POST", {"POST", "127.0.0.1:8090", "", token, true, false}, 405},
        {"a body", {"GET", "127.0.0.1:8090", "", token, true, true}, 413},
        {"a rebound name", {"GET", "evil.example:8090", "", token, true, false}, 403},
        {"a rebound name, the page's files", {"GET", "evil.example:8090", "", "", false, false}, 403},
        {"another port", {"GET", "127.0.0.1:8091", "", token, true, false}, 403},
        {"no Host", {"GET", "", "", token, true, false}, 403},
        {"another origin", {"GET", "127.0.0.1:8090", "http://evil.example", token, true, false}, 403},
        {"another origin, the page's files", {"GET", "127.0.0.1:8090", "http://evil.example", "", false, false}, 403},
        {"the traffic without the token", {"GET", "127.0.0.1:8090", "", "", true, false}, 403},
        {"a wrong token", {"GET", "127.0.0.1:8090", "", wrongToken, true, false}, 403},
        {"a token's start", {"GET", "127.0.0.1:8090", "", tokenStart, true, false}, 403},
    };
    for (const auto& item: cases)
        EXPECT_EQ(gate.decide(item.request).status, item.status) << item.what;
}

TEST(ViewRequestGate, WithoutATokenStillChecksHostAndOrigin)
{
    const RequestGate gate("127.0.0.1", 8090, "");
    EXPECT_EQ(gate.decide({"GET", "127.0.0.1:8090", "", "", true, false}).status, 0);
    // This request and the next differ from the one that passed in Host alone and in Origin alone,
    // so each check is seen working by itself.
    EXPECT_EQ(gate.decide({"GET", "evil.example:8090", "", "", true, false}).status, 403);
    EXPECT_EQ(gate.decide({"GET", "127.0.0.1:8090", "http://evil.example", "", true, false}).status, 403);
    // On all addresses no Host can be told from another; the token still holds.
    const std::string token(64, 'a');
    const RequestGate everywhere("0.0.0.0", 8090, token);
    EXPECT_EQ(everywhere.decide({"GET", "192.0.2.7:8090", "", token, true, false}).status, 0);
    EXPECT_EQ(everywhere.decide({"GET", "192.0.2.7:8090", "", "", true, false}).status, 403);
}

TEST(ViewRequestGate, MakesADifferentTokenEachRun)
{
    const auto first = RequestGate::newToken();
    // 64 hexadecimal digits; no regular expression, as GoogleTest's own on Windows knows no classes.
    EXPECT_EQ(first.size(), 64u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos) << first;
    // Two calls within one process must already differ, not just two runs.
    EXPECT_NE(first, RequestGate::newToken());
}

} // namespace
} // namespace korvalith::test
