#include "uuid_helper.h"

#include <random>
#include <string_view>

namespace nx::sdk::UuidHelper {

namespace {

constexpr char kUpperDigits[] = "0123456789ABCDEF";
constexpr char kLowerDigits[] = "0123456789abcdef";

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isSkipped(char c)
{
    // White space as the C locale has it, spelled out so that no locale of the server changes it.
    constexpr std::string_view kSkipped = "{}- \t\n\v\f\r";
    return kSkipped.find(c) != std::string_view::npos;
}

/**
 * A generator seeded with more random bits than a UUID carries: seeded from one 32-bit word, the
 * threads of a large server would, by the birthday rule, now and then draw the same sequence and
 * give two cameras the same track UUIDs.
 */
std::mt19937_64 seededGenerator()
{
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
    return std::mt19937_64(seed);
}

} // namespace

Uuid randomUuid()
{
    thread_local std::mt19937_64 generator = seededGenerator();
    Uuid::Bytes bytes;
    for (int i = 0; i < Uuid::kSize; i += 8)
    {
        std::uint64_t word = generator();
        for (int j = 0; j < 8; ++j, word >>= 8)
            bytes[i + j] = (std::uint8_t) word;
    }
    bytes[6] = (std::uint8_t) ((bytes[6] & 0x0F) | 0x40); //< Version 4.
    bytes[8] = (std::uint8_t) ((bytes[8] & 0x3F) | 0x80); //< The standard variant.
    return Uuid(bytes);
}

std::string toStdString(const Uuid& uuid, FormatOptions options)
{
    const char* digits = (options & uppercase) ? kUpperDigits : kLowerDigits;
    std::string text;
    text.reserve(38);
    if (options & braces)
        text += '{';
    for (int i = 0; i < Uuid::kSize; ++i)
    {
        if ((options & hyphens) && (i == 4 || i == 6 || i == 8 || i == 10))
            text += '-';
        text += digits[uuid[i] >> 4];
        text += digits[uuid[i] & 0x0F];
    }
    if (options & braces)
        text += '}';
    return text;
}

Uuid fromStdString(std::string_view text)
{
    Uuid::Bytes bytes{};
    int digitCount = 0;
    for (const char c: text)
    {
        if (isSkipped(c))
            continue;
        const int value = hexDigitValue(c);
        if (value < 0 || digitCount == 2 * Uuid::kSize)
            return Uuid();
        bytes[digitCount / 2] = (std::uint8_t) ((bytes[digitCount / 2] << 4) | value);
        ++digitCount;
    }
    return digitCount == 2 * Uuid::kSize ? Uuid(bytes) : Uuid();
}

} // namespace nx::sdk::UuidHelper
