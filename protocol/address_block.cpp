/*
 * Reads addresses and CIDR blocks and tells whether a peer's address lies in one of them. Entries
 * and peers both go through parseAddress(), so an IPv4 peer compares alike in plain and in mapped
 * form. contains() then compares the family, the whole bytes of the prefix and last the bits that
 * remain.
 */
#include "address_block.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#if defined(_WIN32)
    #include <winsock2.h>
    #include <ws2tcpip.h>
#else
    #include <arpa/inet.h>
#endif

namespace nx::vms_server_plugins::analytics::sample {

namespace {

constexpr int kV4Bits = 32;
constexpr int kV6Bits = 128;
constexpr std::size_t kV4Bytes = 4;

/** The first 12 bytes of an IPv4-mapped IPv6 address, ::ffff:0:0/96. */
constexpr unsigned char kV4MappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

/** A prefix length of at most three decimal digits, no sign, no blank. */
std::optional<int> parsePrefixBits(std::string_view text)
{
    // The limit of three digits also keeps std::stoi from overflowing.
    if (text.empty() || text.size() > 3
        || !std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }))
    {
        return std::nullopt;
    }
    return std::stoi(std::string(text));
}

} // namespace

std::optional<AddressBlock::Address> AddressBlock::parseAddress(std::string_view text)
{
    // inet_pton needs a terminating null, which a string_view does not promise.
    const std::string terminated(text);
    Address address;
    if (inet_pton(AF_INET, terminated.c_str(), address.bytes.data()) == 1)
        return address;
    if (inet_pton(AF_INET6, terminated.c_str(), address.bytes.data()) != 1)
        return std::nullopt;
    if (std::memcmp(address.bytes.data(), kV4MappedPrefix, sizeof kV4MappedPrefix) == 0)
    {
        std::memmove(address.bytes.data(), address.bytes.data() + sizeof kV4MappedPrefix, kV4Bytes);
        std::fill(address.bytes.begin() + kV4Bytes, address.bytes.end(), 0);
        return address;
    }
    address.v6 = true;
    return address;
}

std::optional<AddressBlock> AddressBlock::parse(std::string_view text)
{
    const auto slash = text.find('/');
    const auto address = parseAddress(text.substr(0, slash));
    if (!address)
        return std::nullopt;
    const int maxBits = address->v6 ? kV6Bits : kV4Bits;
    if (slash == std::string_view::npos)
        return AddressBlock(*address, maxBits);
    // A mapped IPv4 address with a block length counts the IPv6 bits; such entries are refused
    // rather than guessed at.
    if (!address->v6 && text.substr(0, slash).find(':') != std::string_view::npos)
        return std::nullopt;
    const auto bits = parsePrefixBits(text.substr(slash + 1));
    // "/33" is refused for IPv4; "/0" is accepted and takes in each address of its family.
    if (!bits || *bits > maxBits)
        return std::nullopt;
    return AddressBlock(*address, *bits);
}

bool AddressBlock::contains(std::string_view address) const
{
    const auto peer = parseAddress(address);
    if (!peer || peer->v6 != m_address.v6)
        return false;
    const int wholeBytes = m_prefixBits / 8;
    if (!std::equal(m_address.bytes.begin(), m_address.bytes.begin() + wholeBytes, peer->bytes.begin()))
        return false;
    const int restBits = m_prefixBits % 8;
    // Needed before the masking: with a prefix of 128 bits wholeBytes is 16, one past the last
    // byte.
    if (restBits == 0)
        return true;
    const auto mask = static_cast<unsigned char>(0xff << (8 - restBits));
    return (m_address.bytes[wholeBytes] & mask) == (peer->bytes[wholeBytes] & mask);
}

bool AddressBlock::operator==(const AddressBlock& other) const
{
    return m_address.v6 == other.m_address.v6 && m_address.bytes == other.m_address.bytes
        && m_prefixBits == other.m_prefixBits;
}

ParsedList<AddressBlock> parseAddressBlocks(std::string_view text)
{
    return parseList<AddressBlock>(text, AddressBlock::parse);
}

bool allowsAddress(const std::vector<AddressBlock>& allowed, std::string_view address)
{
    return allowed.empty()
        || std::any_of(allowed.begin(), allowed.end(),
            [&](const AddressBlock& block) { return block.contains(address); });
}

} // namespace nx::vms_server_plugins::analytics::sample
