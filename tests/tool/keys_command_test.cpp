#include <string>

#include <gtest/gtest.h>
#include <zmq.hpp>

#include "tool_process.h"

namespace korvalith::test {
namespace {

struct PrintedKeys
{
    std::string publicKey;
    std::string secretKey;
};

// The two labelled lines, as a script takes them; fails the test when they are not exactly that.
PrintedKeys printedKeys(const TempDirectory& scratch)
{
    const auto run = runKorvalith({"keys"}, scratch);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // "public-key: " and 40 characters, a line break, "secret-key: " and 40, a line break.
    if (run.out.size() != 106)
    {
        ADD_FAILURE() << "not two lines of a labelled key each: " << run.out;
        return {};
    }
    const PrintedKeys keys{run.out.substr(12, 40), run.out.substr(65, 40)};
    EXPECT_EQ(run.out, "public-key: " + keys.publicKey + "\nsecret-key: " + keys.secretKey + "\n");
    return keys;
}

TEST(KeysCommand, PrintsANewPairWhosePublicKeyIsTheSecretOnes)
{
    const TempDirectory scratch;
    const auto first = printedKeys(scratch);
    const auto second = printedKeys(scratch);
    ASSERT_EQ(first.secretKey.size(), 40u);
    ASSERT_EQ(second.secretKey.size(), 40u);
    EXPECT_NE(first.secretKey, second.secretKey);
    EXPECT_NE(first.publicKey, first.secretKey);
    for (const auto& keys: {first, second})
    {
        char publicKey[41] = {};
        ASSERT_EQ(zmq_curve_public(publicKey, keys.secretKey.c_str()), 0);
        EXPECT_EQ(publicKey, keys.publicKey);
    }
}

} // namespace
} // namespace korvalith::test
