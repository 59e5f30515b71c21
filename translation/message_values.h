#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace nx::vms_server_plugins::analytics::sample {

/**
 * A JSON pointer into an appliance message, split into its tokens once so that reading it per
 * message costs only the lookups. Paths are built as constants, never per message.
 */
class MessagePath
{
public:
    /** `pointer` is a JSON pointer text such as "/event/trigger_type". */
    explicit MessagePath(std::string_view pointer);

    const nlohmann::json::json_pointer& pointer() const { return m_pointer; }

private:
    friend class MessageReader;

    struct Token
    {
        std::string name;
        bool isIndex = false; //< the name is an array index as the library accepts it
        std::size_t index = 0;
    };

    nlohmann::json::json_pointer m_pointer;
    std::vector<Token> m_tokens;
};

/** Whether a null met on the way to a value counts as absent or stops the read. */
enum class NullOnTheWay
{
    /** Top-level reads: a null that the path has to step through is the library's error. */
    raises,
    /** Reads inside one entry of an object or annotation list. */
    isAbsent,
};

/**
 * The value rules of appliance messages. Absent reads as null (also through a missing member or
 * past the end of an array); stepping through a value of the wrong kind raises the JSON
 * library's own error for that path. A digit token is an array index and never a member name:
 * applied to an object it is of the wrong kind too. Values are read in place, never copied.
 */
class MessageReader
{
public:
    /** The value at `path` below `root`, or a null value when it is absent. */
    static const nlohmann::json& valueAt(
        const nlohmann::json& root, const MessagePath& path, NullOnTheWay nullOnTheWay = NullOnTheWay::raises);

    /** The text of a JSON string; any other value raises "type must be string, but is ...". */
    static const std::string& readString(const nlohmann::json& value);

    /**
     * A number (or a boolean, as 0 or 1) as a 32-bit signed integer: integers keep their low 32
     * bits, fractions are truncated toward zero. Any other value raises
     * "type must be number, but is ...".
     */
    static std::int32_t readInt32(const nlohmann::json& value);

    /** A number (or a boolean, as 0 or 1) as a 32-bit float; as readInt32() otherwise. */
    static float readFloat(const nlohmann::json& value);

    /** The null value that absent members read as. */
    static const nlohmann::json& absent();
};

} // namespace nx::vms_server_plugins::analytics::sample
