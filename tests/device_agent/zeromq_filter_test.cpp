/*
 * Pins the exact bytes of the filter made from a camera id: its opening, the stripped ends of the
 * id and the length limit.
 */
#include <string>

#include <gtest/gtest.h>

#include <protocol/zeromq_filter.h>

namespace korvalith::test {
namespace {

using namespace nx::vms_server_plugins::analytics::sample;

TEST(ZeromqFilter, IsTheMessageStartUpToTheQuoteAfterTheCameraId)
{
    const std::string filter = makeZeromqFilter("{1a2B3c4D-0000-4000-8000-00000000000F}");

    EXPECT_EQ(filter, R"({"src_uuid":"1a2B3c4D-0000-4000-8000-00000000000F")");
    // 13 characters of opening, 36 of id and the closing quote.
    EXPECT_EQ(filter.size(), 50u);
}

TEST(ZeromqFilter, DropsTheFirstAndLastCharacterOfAnyId)
{
    EXPECT_EQ(makeZeromqFilter("abc"), R"({"src_uuid":"b")");
    EXPECT_EQ(makeZeromqFilter("ab"), R"({"src_uuid":"")");
    EXPECT_EQ(makeZeromqFilter("a"), R"({"src_uuid":"")");
    EXPECT_EQ(makeZeromqFilter(""), R"({"src_uuid":"")");
}

TEST(ZeromqFilter, KeepsAtMost127Characters)
{
    const std::string id = "{" + std::string(200, 'x') + "}";

    const std::string filter = makeZeromqFilter(id);

    // Uncut it would be 13 + 200 + 1 = 214; the limit leaves 114 of the x's and no closing quote.
    EXPECT_EQ(filter.size(), 127u);
    EXPECT_EQ(filter, R"({"src_uuid":")" + std::string(127 - 13, 'x'));
}

} // namespace
} // namespace korvalith::test
