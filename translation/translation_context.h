#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include <nx/sdk/analytics/i_metadata_packet.h>
#include <nx/sdk/ptr.h>
#include <nx/sdk/uuid.h>

namespace nx::vms_server_plugins::analytics::sample {

class TrackCache;

/**
 * What the translation of a camera's messages reads and writes of its device agent. The agent
 * implements it over its own fields; `korvalith check`, the tests and the benchmarks implement it
 * without threads or sockets. Settings and the frame time are read afresh at each use, since the
 * server may change them while a message is being translated.
 */
class TranslationContext
{
public:
    virtual ~TranslationContext() = default;

    /** Time of the latest video frame, corrected; 0 before the first frame. */
    virtual std::int64_t frameTimestampUs() const = 0;

    virtual bool enableMetadata() const = 0;
    virtual bool skipNullFaceObject() const = 0;
    virtual bool skipNullPlateObject() const = 0;
    virtual bool showCounter() const = 0;
    virtual bool enableDebugDump() const = 0;

    /** Track id of every counter object of the camera. */
    virtual const nx::sdk::Uuid& counterTrackId() const = 0;

    /** The 38-character upper-case text form of the camera's track-base UUID. */
    virtual const std::string& trackBaseUuid() const = 0;

    virtual TrackCache& trackCache() = 0;

    /** Hands a packet to the server at once, giving up the caller's reference. */
    virtual void pushMetadataPacket(nx::sdk::Ptr<nx::sdk::analytics::IMetadataPacket> packet) = 0;

    /** Writes one log line: the camera's print prefix, then the text. */
    virtual void printLine(std::string_view text) = 0;

    /**
     * Writes the line of a failed operation as printLine() does. A camera of the server writes at
     * most so many of them a second and counts the others: see reportLeftOutExceptionLines().
     */
    virtual void printExceptionLine(std::string_view text) { printLine(text); }

    /**
     * Writes how many exception lines were left out, once the second in which they were left out
     * is over, or at once when `final` (no more messages follow). Its subscription loop calls it
     * at each pass, so the count comes within about a second.
     */
    virtual void reportLeftOutExceptionLines(bool /*final*/) {}
};

/**
 * The one line of a failed operation: its name, " exception: " and the exception's text, of which
 * it quotes a bounded piece of the message (see exceptionTextForLog()).
 */
void logException(TranslationContext& context, std::string_view operation, const std::exception& e);

} // namespace nx::vms_server_plugins::analytics::sample
