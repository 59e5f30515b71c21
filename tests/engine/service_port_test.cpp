#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include <protocol/setting_parsers.h>

namespace korvalith::test {
namespace {

using namespace nx::vms_server_plugins::analytics::sample;
using Limits = std::numeric_limits<std::int32_t>;

struct ServicePortText
{
    std::string text;
    std::int32_t port;
};

// What the engine's own table leaves out: the reading rules at their edges. Beyond the 32-bit
// range the number saturates.
TEST(ParseServicePort, ReadsTheLeadingDecimalInteger)
{
    const ServicePortText cases[] = {
        {"+7", 7},
        {"\t\n\v\f\r 8", 8},
        {"0009011", 9011},
        {"-0", 0},
        {"- 5", 0},
        {"+-5", 0},
        {"x9011", 0},
        {"9011 9012", 9011},
        {"2147483647", Limits::max()},
        {"2147483648", Limits::max()},
        {"99999999999999999999999999", Limits::max()},
        {"-2147483648", Limits::min()},
        {"-2147483649", Limits::min()},
        {"-99999999999999999999999999", Limits::min()},
    };
    for (const auto& [text, port]: cases)
        EXPECT_EQ(parseServicePort(text), port) << '"' << text << '"';
}

} // namespace
} // namespace korvalith::test
