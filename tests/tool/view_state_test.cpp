// What `korvalith view` keeps for a page that opens late: within its byte budgets, oldest first,
// long texts cut, and the page's state made from shared texts.

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include <tools/korvalith/view/view_state.h>
#include <tools/korvalith/view/view_text_cut.h>

namespace korvalith::test {
namespace {

using namespace korvalith::tool;
using nlohmann::json;

TEST(ViewTextCut, CutsLongTextsAtAnyDepthOnWholeCharactersAndSaysHowMuch)
{
    json value = {{"short", "abc"}, {"items", {{{"caption", std::string(100, 'x')}}}},
        {"name", std::string(99, 'a') + "\u00e9\u00e9"}, {"number", 12345678}};
    cutLongTexts(value, 100);
    EXPECT_EQ(value["short"], "abc");
    EXPECT_EQ(value["number"], 12345678);
    EXPECT_EQ(value["items"][0]["caption"], std::string(100, 'x')) << "at the bound: whole";
    // 99 + 2 bytes of the first é would split it: the cut keeps 99 and counts the 4 bytes left.
    EXPECT_EQ(value["name"], std::string(99, 'a') + " \u2026 (4 bytes cut)");
    EXPECT_NO_THROW(value.dump()) << "valid UTF-8";
}

ViewState::PacketText textOf(std::size_t bytes)
{
    return std::make_shared<const std::string>(std::string(bytes, ' ') + "{}");
}

json eventPacket(const std::string& device)
{
    return {{"device", device}, {"packet", "event"}, {"items", json::array()}};
}

std::vector<std::uint64_t> keptSequences(const ViewState& state)
{
    std::vector<std::uint64_t> sequences;
    for (const auto& [sequence, text]: state.snapshot(ViewState::Clock::now()).packets)
        sequences.push_back(sequence);
    return sequences;
}

TEST(ViewState, KeepsItsPacketsWithinTheBudgetPerCameraAndInAllOldestFirst)
{
    ViewState::Limits limits;
    limits.bytesPerCamera = 1000;
    limits.bytes = 1400;
    ViewState state({"A", "B"}, json::object(), limits);
    const auto now = ViewState::Clock::now();
    std::uint64_t sequence = 0;
    for (int i = 0; i < 5; ++i)
        state.packet(eventPacket("A"), textOf(298), ++sequence, now); // 300 bytes each
    EXPECT_THAT(keptSequences(state), ::testing::ElementsAre(3, 4, 5)) << "1000 bytes a camera";
    for (int i = 0; i < 2; ++i)
        state.packet(eventPacket("B"), textOf(298), ++sequence, now);
    EXPECT_THAT(keptSequences(state), ::testing::ElementsAre(4, 5, 6, 7)) << "1400 bytes in all: A's oldest went";
    EXPECT_LE(state.bytes(), limits.bytes);

    // One packet larger than a camera's budget is not kept at all, and counted.
    state.packet(eventPacket("B"), textOf(2000), ++sequence, now);
    EXPECT_THAT(keptSequences(state), ::testing::ElementsAre(4, 5, 6, 7));
    EXPECT_EQ(state.snapshot(now).rest["packetsLeftOut"], 1);
}

TEST(ViewState, MakesThePageStateFromTheSharedTexts)
{
    ViewState state({"A"}, json{{"t", "name"}}, {});
    const auto now = ViewState::Clock::now();
    const json first = eventPacket("A");
    const json objects = {{"device", "A"}, {"packet", "object"}, {"items", {{{"trackId", "t1"}}}}};
    state.packet(first, std::make_shared<const std::string>(first.dump()), 1, now);
    state.packet(objects, std::make_shared<const std::string>(objects.dump()), 2, now);

    const json page = json::parse(state.snapshot(now).text());
    EXPECT_EQ(page["typeNames"], (json{{"t", "name"}}));
    EXPECT_EQ(page["packets"], (json{{{"seq", 1}, {"packet", first}}, {{"seq", 2}, {"packet", objects}}}));
    EXPECT_EQ(page["cameras"][0]["id"], "A");
}

} // namespace
} // namespace korvalith::test
