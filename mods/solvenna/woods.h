/*
 * Lists twelve woods as constant data, each row tying name parts and a texture to the node the
 * wood comes from.
 */
#pragma once
// The wood table that the fences (rows 2 to 12) and the gates (all rows) are made from.
namespace solvenna {

// material is a full node name with its mod prefix, while short_name is only a part of one, as in
// solvenna:acaciagate_closed.
struct WoodRow {
  const char* short_name;
  const char* stem;
  const char* texture;
  const char* material;
};

// Row order matters: fences pick rows by position, so a row added at the front would shift their
// range.
inline constexpr WoodRow kWoods[] = {
    {"wood", "Wood", "default_wood.png", "default:wood"},
    {"junglewood", "Jungle Wood", "default_junglewood.png", "default:junglewood"},
    {"scorched", "Scorched", "scorched_tree.png", "solvenna:scorched_tree"},
    {"frostwood", "Frost Wood", "frost_wood.png", "solvenna:frost_wood"},
    {"redwood", "Redwood", "redwood_wood.png", "solvenna:redwood_wood"},
    {"willow", "Willow", "willow_wood.png", "solvenna:willow_wood"},
    {"yellowwood", "Healing Wood", "yellow_wood.png", "solvenna:yellow_wood"},
    {"palm", "Palm Wood", "quindle_palm_wood.png", "solvenna:palm_wood"},
    {"banana", "Banana Wood", "banana_wood.png", "solvenna:banana_wood"},
    {"mushroom", "Mushroom", "mushroom_trunk.png", "solvenna:mushroom_trunk"},
    {"acacia", "Acacia Wood", "quindle_acacia_wood.png", "solvenna:acacia_wood"},
    {"pine", "Pine Wood", "default_pinewood.png", "default:pinewood"},
};

}  // namespace solvenna
