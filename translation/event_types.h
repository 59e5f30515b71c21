#pragma once

#include <array>
#include <string_view>

namespace nx::vms_server_plugins::analytics::sample {

/** One event type of the device agent manifest. */
struct EventType
{
    std::string_view id;
    std::string_view name;
};

/**
 * The event types the device agent declares, in manifest order. An appliance's trigger_type text
 * is the name of its event type; the last entry is the fallback for texts no other entry names.
 */
inline constexpr std::array<EventType, 20> kEventTypes{{
    {"korvalith.plugin.evt_alarmin", "Alarm In"},
    {"korvalith.plugin.evt_counter", "Counter"},
    {"korvalith.plugin.evt_disarmstatus", "Disarm Status"},
    {"korvalith.plugin.evt_distance", "Distance"},
    {"korvalith.plugin.evt_enterexit", "Enter/Exit"},
    {"korvalith.plugin.evt_fr", "FR"},
    {"korvalith.plugin.evt_intrusion", "Intrusion"},
    {"korvalith.plugin.evt_linecrossing", "Line Crossing"},
    {"korvalith.plugin.evt_loginfail", "Login Fail"},
    {"korvalith.plugin.evt_loitering", "Loitering"},
    {"korvalith.plugin.evt_lpr", "LPR"},
    {"korvalith.plugin.evt_occupancy", "Occupancy"},
    {"korvalith.plugin.evt_recurrence", "Recurrence"},
    {"korvalith.plugin.evt_stop", "Stop"},
    {"korvalith.plugin.evt_sunglassmask", "SunglassMask"},
    {"korvalith.plugin.evt_systemreboot", "System Reboot"},
    {"korvalith.plugin.evt_tamperdetection", "Tamper Detection"},
    {"korvalith.plugin.evt_videoloss", "Video Loss"},
    {"korvalith.plugin.evt_virtualtrigger", "Virtual Trigger"},
    {"korvalith.plugin.evt_unregistered", "Event"},
}};

inline constexpr const EventType& kUnregisteredEventType = kEventTypes.back();

} // namespace nx::vms_server_plugins::analytics::sample
