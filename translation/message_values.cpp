#include "message_values.h"

#include <cmath>

namespace nx::vms_server_plugins::analytics::sample {

using nlohmann::json;

namespace {

// The library's own reading of an array index token: digits only, no leading zero.
bool isArrayIndex(std::string_view token)
{
    if (token.empty() || (token.size() > 1 && token[0] == '0'))
        return false;
    for (const char c: token)
    {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

constexpr double kTwoTo32 = 4294967296.0;

std::int32_t fromLow32Bits(std::uint64_t bits)
{
    const auto low = static_cast<std::uint32_t>(bits);
    return low <= INT32_MAX
        ? static_cast<std::int32_t>(low)
        : static_cast<std::int32_t>(static_cast<std::int64_t>(low) - static_cast<std::int64_t>(kTwoTo32));
}

// Truncates toward zero, then keeps the low 32 bits of the (two's complement) integer. fmod is
// exact, so this holds for every finite double, however large.
std::int32_t truncatedLow32Bits(double value)
{
    double low = std::fmod(std::trunc(value), kTwoTo32);
    if (low < 0)
        low += kTwoTo32;
    return fromLow32Bits(static_cast<std::uint64_t>(low));
}

} // namespace

MessagePath::MessagePath(std::string_view pointer): m_pointer(std::string(pointer))
{
    // The library has validated the text and undone its escapes.
    json::json_pointer rest = m_pointer;
    std::vector<std::string> names;
    while (!rest.empty())
    {
        names.push_back(rest.back());
        rest.pop_back();
    }
    m_tokens.reserve(names.size());
    for (auto name = names.rbegin(); name != names.rend(); ++name)
    {
        Token token;
        token.name = *name;
        token.isIndex = isArrayIndex(token.name);
        if (token.isIndex)
            token.index = std::stoull(token.name);
        m_tokens.push_back(std::move(token));
    }
}

const json& MessageReader::absent()
{
    static const json null;
    return null;
}

const json& MessageReader::valueAt(const json& root, const MessagePath& path, NullOnTheWay nullOnTheWay)
{
    const json* value = &root;
    for (const auto& token: path.m_tokens)
    {
        if (value->is_object() && !token.isIndex)
        {
            const auto& members = value->get_ref<const json::object_t&>();
            const auto member = members.find(token.name);
            if (member == members.end())
                return absent();
            value = &member->second;
        }
        else if (value->is_array() && token.isIndex)
        {
            const auto& elements = value->get_ref<const json::array_t&>();
            if (token.index >= elements.size())
                return absent();
            value = &elements[token.index];
        }
        else if (value->is_null() && nullOnTheWay == NullOnTheWay::isAbsent)
        {
            return absent();
        }
        else if (value->is_object())
        {
            // An index of these paths names an array element (a box corner, the first plate, the
            // counter's first value): an object in the array's place is of the wrong kind,
            // whatever its member names. The library's element access raises its error for it.
            return value->at(token.index);
        }
        else
        {
            // Let the library raise its own error for this path: it walks the same tokens and
            // fails at the same step.
            return root.at(path.pointer());
        }
    }
    return *value;
}

const std::string& MessageReader::readString(const json& value)
{
    if (value.is_string())
        return value.get_ref<const std::string&>();
    // Not a string: the library's conversion raises its own "type must be string" error.
    static_cast<void>(value.get<std::string>());
    static const std::string unreachable;
    return unreachable;
}

std::int32_t MessageReader::readInt32(const json& value)
{
    switch (value.type())
    {
        case json::value_t::number_integer:
            return fromLow32Bits(static_cast<std::uint64_t>(*value.get_ptr<const json::number_integer_t*>()));
        case json::value_t::number_unsigned:
            return fromLow32Bits(*value.get_ptr<const json::number_unsigned_t*>());
        case json::value_t::number_float:
            return truncatedLow32Bits(*value.get_ptr<const json::number_float_t*>());
        case json::value_t::boolean:
            return *value.get_ptr<const json::boolean_t*>() ? 1 : 0;
        default:
            // Raises the library's "type must be number, but is ..." error.
            return value.get<std::int32_t>();
    }
}

float MessageReader::readFloat(const json& value)
{
    // The library converts integers, floats and booleans alike, and names any other type.
    return value.get<float>();
}

} // namespace nx::vms_server_plugins::analytics::sample
