#pragma once

#include <array>
#include <string_view>

namespace nx::vms_server_plugins::analytics::sample {

/** One object type of the device agent manifest. */
struct ObjectType
{
    std::string_view id;
    std::string_view name;
};

/**
 * The object types the device agent declares, in manifest order. An appliance's class text is the
 * name of its object type for the first 16 entries; "object" is the fallback for any other class,
 * and "counter" is given only to the counter object of an event.
 */
inline constexpr std::array<ObjectType, 18> kObjectTypes{{
    {"korvalith.plugin.obj_bicycle", "bicycle"},
    {"korvalith.plugin.obj_bike", "bike"},
    {"korvalith.plugin.obj_bus", "bus"},
    {"korvalith.plugin.obj_car", "car"},
    {"korvalith.plugin.obj_face", "face"},
    {"korvalith.plugin.obj_fire", "fire"},
    {"korvalith.plugin.obj_fallen", "fallen"},
    {"korvalith.plugin.obj_head", "head"},
    {"korvalith.plugin.obj_helmet", "helmet"},
    {"korvalith.plugin.obj_lp", "lp"},
    {"korvalith.plugin.obj_man", "man"},
    {"korvalith.plugin.obj_motorbike", "motorbike"},
    {"korvalith.plugin.obj_person", "person"},
    {"korvalith.plugin.obj_smoke", "smoke"},
    {"korvalith.plugin.obj_truck", "truck"},
    {"korvalith.plugin.obj_woman", "woman"},
    {"korvalith.plugin.obj_unregistered", "object"},
    {"korvalith.plugin.obj_counter", "counter"},
}};

inline constexpr std::size_t kClassNamedObjectTypeCount = 16;
inline constexpr const ObjectType& kUnregisteredObjectType = kObjectTypes[16];
inline constexpr const ObjectType& kCounterObjectType = kObjectTypes[17];

} // namespace nx::vms_server_plugins::analytics::sample
