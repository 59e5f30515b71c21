#include "ingest_access.h"

#include <zmq.h>

#include <protocol/curve_key.h>
#include <protocol/setting_keys.h>

namespace nx::vms_server_plugins::analytics::sample {

namespace {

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

/**
 * Takes a list setting's items in place of `items`, or, at a bad entry, keeps them and tells the
 * refusal, which names the entry and what it is not.
 */
template<typename Item>
void takeList(ParsedList<Item> parsed, std::vector<Item>& items, const char* key, const char* notAnItem,
    IngestAccessSettings::Outcome& outcome)
{
    if (parsed.badEntry)
        outcome.refused.push_back({key, "\"" + *parsed.badEntry + "\" is " + notAnItem});
    else
        items = std::move(parsed.items);
}

} // namespace

bool IngestAccess::operator==(const IngestAccess& other) const
{
    return allowedAppliances == other.allowedAppliances && curveSecretKey == other.curveSecretKey
        && allowedApplianceKeys == other.allowedApplianceKeys;
}

IngestAccessSettings::Outcome IngestAccessSettings::delivered(const EngineSettings& settings)
{
    Outcome outcome;
    std::lock_guard<std::mutex> lock(m_mutex);
    IngestAccess access = m_access;
    // Whether the setting's text differs from the last one delivered, which it then becomes.
    const auto changed = [&](std::string EngineSettings::* text)
    {
        if (settings.*text == m_texts.*text)
            return false;
        m_texts.*text = settings.*text;
        return true;
    };

    if (changed(&EngineSettings::allowedAppliances))
    {
        takeList(parseAddressBlocks(settings.allowedAppliances), access.allowedAppliances,
            kAllowedAppliancesSetting, "neither an IPv4 or IPv6 address nor a CIDR block", outcome);
    }
    if (changed(&EngineSettings::curveSecretKey))
    {
        // The entry is the secret itself: the reason never shows it.
        const std::string& text = settings.curveSecretKey;
        const auto publicKey = text.empty() ? std::nullopt : publicKeyOf(text);
        if (text.empty())
        {
            access.curveSecretKey.clear();
        }
        else if (!publicKey)
        {
            outcome.refused.push_back(
                {kCurveSecretKeySetting, "the value is not a secret key of 40 characters of Z85"});
        }
        else
        {
            access.curveSecretKey = text;
            outcome.curvePublicKey = *publicKey;
        }
    }
    if (changed(&EngineSettings::allowedApplianceKeys))
    {
        takeList(parseCurveKeyList(settings.allowedApplianceKeys), access.allowedApplianceKeys,
            kAllowedApplianceKeysSetting, "not a public key of 40 characters of Z85", outcome);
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
