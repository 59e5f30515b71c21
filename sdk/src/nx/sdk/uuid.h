/*
 * Holds a UUID as a plain value without allocation; default construction gives the null UUID, all
 * bytes zero.
 */
#pragma once

#include <array>
#include <cstdint>

namespace nx::sdk {

/** 16 bytes, the most significant first as in the text form. */
class Uuid
{
public:
    static constexpr int kSize = 16;
    using Bytes = std::array<std::uint8_t, kSize>;

    constexpr Uuid() = default;
    constexpr explicit Uuid(const Bytes& bytes): m_bytes(bytes) {}

    const Bytes& bytes() const { return m_bytes; }
    // The index must lie in 0 to 15.
    std::uint8_t operator[](int index) const { return m_bytes[index]; }
    bool isNull() const { return m_bytes == Bytes{}; }

    bool operator==(const Uuid& other) const { return m_bytes == other.m_bytes; }
    bool operator!=(const Uuid& other) const { return m_bytes != other.m_bytes; }
    // Compares byte by byte from the most significant, so the order is that of the text form in
    // one letter case.
    bool operator<(const Uuid& other) const { return m_bytes < other.m_bytes; }

private:
    Bytes m_bytes{};
};

} // namespace nx::sdk
