#include "ingest_access.h"

#include <zmq.h>

#include <protocol/curve_key.h>
#include <protocol/setting_keys.h>

namespace nx::vms_server_plugins::analytics::sample {

namespace {

enum Setting { allowedAppliances, curveSecretKey, allowedApplianceKeys };

constexpr const char* kKeys[] = {
    kAllowedAppliancesSetting, kCurveSecretKeySetting, kAllowedApplianceKeysSetting};

/** The public key of a secret key text, or nothing when the text is no key. */
std::optional<std::string> publicKeyOf(const std::string& secretKey)
{
    if (!isCurveKeyText(secretKey))
        return std::nullopt;
    char publicKey[kCurveKeyTextLength + 1] = {};
    if (zmq_curve_public(publicKey, secretKey.c_str()) != 0)
        return std::nullopt;
    return std::string(publicKey);
}

} // namespace

bool IngestAccess::operator==(const IngestAccess& other) const
{
    return allowedAppliances == other.allowedAppliances && curveSecretKey == other.curveSecretKey
        && allowedApplianceKeys == other.allowedApplianceKeys;
}

IngestAccessSettings::Outcome IngestAccessSettings::delivered(
    const std::function<std::string(const char* key)>& settingValue)
{
    Outcome outcome;
    std::lock_guard<std::mutex> lock(m_mutex);
    IngestAccess access = m_access;
    for (const Setting setting: {allowedAppliances, curveSecretKey, allowedApplianceKeys})
    {
        std::string text = settingValue(kKeys[setting]);
        if (text == m_texts[setting])
            continue;
        m_texts[setting] = text;
        switch (setting)
        {
            case allowedAppliances:
            {
                auto parsed = parseAddressBlocks(text);
                if (parsed.badEntry)
                {
                    outcome.refused.push_back({kKeys[setting], "\"" + *parsed.badEntry
                        + "\" is neither an IPv4 or IPv6 address nor a CIDR block"});
                    continue;
                }
                access.allowedAppliances = std::move(parsed.items);
                continue;
            }
            case curveSecretKey:
            {
                if (text.empty())
                {
                    access.curveSecretKey.clear();
                    continue;
                }
                // The entry is the secret itself: the reason never shows it.
                const auto publicKey = publicKeyOf(text);
                if (!publicKey)
                {
                    outcome.refused.push_back({kKeys[setting],
                        "the value is not a secret key of 40 characters of Z85"});
                    continue;
                }
                access.curveSecretKey = text;
                outcome.curvePublicKey = *publicKey;
                continue;
            }
            case allowedApplianceKeys:
            {
                auto parsed = parseCurveKeyList(text);
                if (parsed.badEntry)
                {
                    outcome.refused.push_back({kKeys[setting], "\"" + *parsed.badEntry
                        + "\" is not a public key of 40 characters of Z85"});
                    continue;
                }
                access.allowedApplianceKeys = std::move(parsed.items);
                continue;
            }
        }
    }
    if (access != m_access)
    {
        m_access = std::move(access);
        ++m_version;
    }
    return outcome;
}

IngestAccess IngestAccessSettings::current() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_access;
}

} // namespace nx::vms_server_plugins::analytics::sample
