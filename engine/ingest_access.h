#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <protocol/address_block.h>
#include <protocol/engine_settings.h>

namespace nx::vms_server_plugins::analytics::sample {

/** Who may feed the engine's cameras: what the relay's ZAP handler and ingest socket apply. */
struct IngestAccess
{
    std::vector<AddressBlock> allowedAppliances; //< Empty: any address.
    std::string curveSecretKey; //< Z85, 40 characters; empty: CURVE off.
    std::vector<std::string> allowedApplianceKeys; //< Z85 public keys; empty: any key.

    bool curve() const { return !curveSecretKey.empty(); }
    bool operator==(const IngestAccess& other) const;
    bool operator!=(const IngestAccess& other) const { return !(*this == other); }
};

/**
 * The engine settings AllowedAppliances, CurveSecretKey and AllowedApplianceKeys, as the server
 * delivers them, and the access they make. The engine hands every delivery to delivered() on the
 * server's thread; the relay thread reads version() at each turn and current() when it has moved.
 *
 * A setting whose value holds a bad entry is refused as a whole and keeps its earlier value; the
 * same text delivered again is not refused again, so that the operator is told once per value.
 */
class IngestAccessSettings
{
public:
    /** A value that was refused: its setting, and why, naming the entry where that tells no secret. */
    struct Refusal
    {
        std::string setting;
        std::string reason;
    };

    struct Outcome
    {
        std::vector<Refusal> refused;
        /** The public key of a secret key that has just come into effect. */
        std::optional<std::string> curvePublicKey;
    };

    /** Judges the delivery's access texts (the port is the relay's), each against its last one. */
    Outcome delivered(const EngineSettings& settings);

    IngestAccess current() const;
    std::uint64_t version() const { return m_version; }

private:
    mutable std::mutex m_mutex;
    IngestAccess m_access;
    /** The access texts last delivered, refused or not; its port is not looked at. */
    EngineSettings m_texts;
    std::atomic<std::uint64_t> m_version{0};
};

} // namespace nx::vms_server_plugins::analytics::sample
