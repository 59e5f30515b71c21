#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "setting_parsers.h"

namespace nx::vms_server_plugins::analytics::sample {

/**
 * One entry of the engine setting AllowedAppliances: an IPv4 or IPv6 address ("10.0.0.7",
 * "fd00::7") or a CIDR block ("10.0.0.0/24", "fd00::/64"), and whether a peer's address lies in
 * it. The engine parses the setting with it and its ZAP handler judges each peer by it; the tool
 * may check a value before it is sent. A value type; any thread may use it.
 */
class AddressBlock
{
public:
    /** The entry, or nothing when the text is neither an address nor a block. */
    static std::optional<AddressBlock> parse(std::string_view text);

    /**
     * Whether the address, as ZeroMQ gives a peer's ("10.0.0.7", "fd00::7", "::ffff:10.0.0.7" for
     * an IPv4 peer of a dual-stack socket), lies in the block. An address that is none is in none.
     */
    bool contains(std::string_view address) const;

    bool operator==(const AddressBlock& other) const;

private:
    struct Address
    {
        bool v6 = false;
        std::array<unsigned char, 16> bytes{};
    };

    AddressBlock(Address address, int prefixBits): m_address(address), m_prefixBits(prefixBits) {}

    /** IPv4-mapped IPv6 addresses come back as IPv4. */
    static std::optional<Address> parseAddress(std::string_view text);

    Address m_address;
    int m_prefixBits;
};

/** AllowedAppliances: addresses and blocks separated by commas and/or blanks. */
ParsedList<AddressBlock> parseAddressBlocks(std::string_view text);

/** Whether the list lets the address in: an empty list lets in any, as with no setting. */
bool allowsAddress(const std::vector<AddressBlock>& allowed, std::string_view address);

} // namespace nx::vms_server_plugins::analytics::sample
