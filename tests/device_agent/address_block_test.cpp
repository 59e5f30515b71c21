/*
 * Runs tables of setting texts through the parsers of address blocks and of keys, and asks for
 * single peers whether the parsed blocks let them in. A parser returns the items together with an
 * optional bad entry, the first one it refuses, in full. The bad entry has to be looked at before
 * the items are used, because an empty list without one means that every peer is allowed.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <protocol/address_block.h>
#include <protocol/curve_key.h>

namespace korvalith::test {
namespace {

using namespace nx::vms_server_plugins::analytics::sample;

TEST(AllowedAppliances, AValueWithOneEntryThatIsNoAddressOrBlockIsRefusedAtThatEntry)
{
    struct Case { std::string value; std::string badEntry; };
    const Case cases[] = {
        {"", ""},
        {" ,\t\n, ", ""}, //< Separators only: an empty list.
        {"10.0.0.7", ""},
        {"10.0.0.0/8,192.168.1.0/24  fd00::/8\t::1", ""},
        {"10.0.0.1/32, 0.0.0.0/0, ::/0", ""},
        {"10.0.0.7/33", "10.0.0.7/33"},
        {"fd00::/129", "fd00::/129"},
        {"10.0.0.0/", "10.0.0.0/"},
        {"10.0.0.0/+8", "10.0.0.0/+8"},
        {"10.0.0.0/8/8", "10.0.0.0/8/8"},
        {"10.0.0.256", "10.0.0.256"},
        {"10.0.0", "10.0.0"},
        {"10.0.0.7 camera-host", "camera-host"}, //< No names: a name resolves differently tomorrow.
        {"10.0.0.7;10.0.0.8", "10.0.0.7;10.0.0.8"},
        {"fe80::1%eth0", "fe80::1%eth0"},
        {"::ffff:10.0.0.0/104", "::ffff:10.0.0.0/104"},
    };
    for (const Case& c: cases)
    {
        const auto parsed = parseAddressBlocks(c.value);
        EXPECT_EQ(parsed.badEntry.value_or(""), c.badEntry) << '"' << c.value << '"';
        if (parsed.badEntry)
        {
            EXPECT_TRUE(parsed.items.empty()) << '"' << c.value << '"';
        }
    }
}

TEST(AllowedAppliances, APeerIsLetInByAnAddressOrABlockOfItsFamily)
{
    struct Case { std::string value; std::string peer; bool allowed; };
    const Case cases[] = {
        {"", "203.0.113.9", true},
        {"127.0.0.1", "127.0.0.1", true},
        {"127.0.0.1", "127.0.0.2", false},
        {"127.0.0.0/31", "127.0.0.1", true},
        {"127.0.0.0/31", "127.0.0.2", false},
        {"10.1.2.0/23", "10.1.3.255", true},
        {"10.1.2.0/23", "10.1.4.0", false},
        {"10.1.2.77/24", "10.1.2.1", true}, //< The host bits of a block are ignored.
        {"0.0.0.0/0", "198.51.100.1", true},
        {"0.0.0.0/0", "fd00::1", false},
        {"10.0.0.7", "::ffff:10.0.0.7", true}, //< An IPv4 peer of a dual-stack socket.
        {"::ffff:10.0.0.7", "10.0.0.7", true},
        {"fd00::/8", "fdff:1::2", true},
        {"fd00::/8", "fe00::1", false},
        {"fd00:0:0:1::/65", "fd00:0:0:1:7fff::1", true},
        {"fd00:0:0:1::/65", "fd00:0:0:1:8000::1", false},
        {"192.168.0.0/16 127.0.0.2", "127.0.0.2", true},
        {"127.0.0.1", "", false},
        {"127.0.0.1", "not an address", false},
    };
    for (const Case& c: cases)
    {
        const auto parsed = parseAddressBlocks(c.value);
        ASSERT_FALSE(parsed.badEntry) << c.value;
        EXPECT_EQ(allowsAddress(parsed.items, c.peer), c.allowed) << '"' << c.value << "\" " << c.peer;
    }
}

TEST(AllowedApplianceKeys, EveryEntryMustBeAKeyAndTheKeysKeepTheirOrder)
{
    const std::string a = "rq:rM>}U?@Lns47E1%kR.o@n%FcmmsL/@{H8]yf7";
    const std::string b = "JTKVSB%%)wK0E.X)V>+}o?pNmC{O&4W4b!Ni{Lh6";

    const auto both = parseCurveKeyList(" " + a + ",\n" + b + " ,");
    EXPECT_FALSE(both.badEntry);
    EXPECT_EQ(both.items, (std::vector<std::string>{a, b}));

    EXPECT_TRUE(parseCurveKeyList("").items.empty());
    // One character short, so the second entry is no key and is reported whole, although the first
    // is valid.
    EXPECT_EQ(parseCurveKeyList(a + " " + b.substr(1)).badEntry.value_or(""), b.substr(1));
    EXPECT_EQ(parseCurveKeyList(a + ";" + b).badEntry.value_or(""), a + ";" + b);
}

} // namespace
} // namespace korvalith::test
