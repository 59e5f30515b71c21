#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <translation/event_object_translation.h>
#include <translation/event_translation.h>
#include <translation/meta_translation.h>

#include "recording_camera.h"

namespace korvalith::test {
namespace {

using namespace nx::vms_server_plugins::analytics::sample;
using nlohmann::json;

std::vector<json> sampleMessages()
{
    std::vector<json> messages;
    for (const auto& file: std::filesystem::directory_iterator(KORVALITH_SAMPLES_DIR))
    {
        if (file.path().extension() != ".jsonl")
            continue;
        std::ifstream input(file.path());
        for (std::string line; std::getline(input, line);)
        {
            // With exceptions off, a blank or broken line parses to a discarded value, which is no
            // object and so is skipped.
            json message = json::parse(line, nullptr, /*allow_exceptions*/ false);
            if (message.is_object())
                messages.push_back(std::move(message));
        }
    }
    return messages;
}

// Values of every kind, and of the kinds that the readers reject or step through.
const std::vector<json>& replacements()
{
    static const std::vector<json> values{nullptr, 0, -1, 3.9, -2147483649.5, 1e300, 4294967296U, true, false,
        "", "lp", "face", "NOT WEARING", json::array(), json::array({nullptr}), json::array({1, "a"}),
        json::object(), json::object({{"x", nullptr}}), json::object({{"0", 1}})};
    return values;
}

// Every value of the tree, parents before children, for picking one at random.
void collect(json& value, std::vector<json*>& nodes)
{
    // The root has to come first, since mutate leaves it out by its index 0.
    nodes.push_back(&value);
    if (value.is_structured())
    {
        for (auto& child: value)
            collect(child, nodes);
    }
}

// Changes one node below the root. For {"a": [1, 2]} the nodes are the root, the array, 1 and 2,
// so the index is drawn from 1 to 3. The message needs at least one member for that range to be
// valid; as the root is never the target, it keeps its members through repeated calls.
void mutate(json& message, std::mt19937& random)
{
    // These pointers hold only until the tree changes, so they are collected again for each
    // change.
    std::vector<json*> nodes;
    collect(message, nodes);
    json& target = *nodes[std::uniform_int_distribution<std::size_t>(1, nodes.size() - 1)(random)];
    if (target.is_object() && !target.empty() && random() % 3 == 0)
    {
        auto member = target.begin();
        std::advance(member, random() % target.size());
        target.erase(member);
        return;
    }
    target = replacements()[random() % replacements().size()];
}

TEST(MutatedSamples, NoTranslationThrowsOrLogsMoreThanOneLine)
{
    const auto messages = sampleMessages();
    ASSERT_GE(messages.size(), 20U) << "samples missing from " << KORVALITH_SAMPLES_DIR;

    std::mt19937 random(20261222);
    RecordingCamera camera;
    std::size_t packets = 0;
    std::size_t failures = 0;
    for (int round = 0; round < 5000; ++round)
    {
        json message = messages[round % messages.size()];
        for (int change = random() % 3; change >= 0; --change)
            mutate(message, random);
        const json before = message;

        camera.readings.settings.showCounter = random() % 2;
        camera.readings.settings.enableMetadata = random() % 2;
        camera.readings.settings.skipNullFaceObject = random() % 2;
        camera.readings.settings.skipNullPlateObject = random() % 2;

        std::size_t besidesOwnPacket = 0;
        for (int operation = 0; operation < 3; ++operation)
        {
            TranslationOutput output;
            ASSERT_NO_THROW({
                if (operation == 0)
                    output = generateEventMetadataPacket(message, camera.readings, camera.tracks);
                else if (operation == 1)
                    output = generateObjectMetadataPacket(message, camera.readings, camera.tracks);
                else
                    output = generateObjectMetadataPacket_only(message, camera.readings, camera.tracks);
            }) << message.dump();
            ASSERT_LE(output.lines.size(), 1U) << message.dump();
            const bool produced = !output.packets.empty();
            if (!output.lines.empty())
            {
                EXPECT_FALSE(produced) << "a logged failure gives no packet: " << message.dump();
                ++failures;
            }
            packets += produced;
            if (produced)
                besidesOwnPacket += output.packets.size() - 1;
        }
        EXPECT_LE(besidesOwnPacket, 1U) << "at most the counter comes with a translation's own packet";
        ASSERT_EQ(message, before) << "the readers leave the message as it was";
    }
    // The mutations reach both outcomes.
    EXPECT_GT(packets, 1000U);
    EXPECT_GT(failures, 500U);
}

} // namespace
} // namespace korvalith::test
