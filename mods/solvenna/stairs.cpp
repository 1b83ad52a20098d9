// A stair and a slab of thirteen of the pack's blocks, through the stairs registrar.
#include "games/quarnish/mods/stairs/stairs.h"

#include "mods/solvenna/common.h"
#include "mods/solvenna/solvenna.h"

namespace solvenna {

using namespace engine;

namespace {

// The tag a row carries in place of its groups; groups_of builds the actual set from it while the
// pack loads.
enum class G { crystal, melts_crumbly, crumbly, flammable2, put_out_fire, flammable3 };

struct StairRow {
  // Ends up in the registered block names: the catalogue test finds the "redwood_wood" row as
  // stairs:stair_redwood_wood, so changing this text renames blocks.
  const char* subname;
  const char* item;
  G groups;
  const char* texture;
  const char* stair;
  const char* slab;
  Snd sound;
  // When true, snow_sounds supplies the sounds and the row's own sound is not read.
  bool snow;
};
constexpr StairRow kRows[] = {
    {"crystal_block", "solvenna:crystal_block", G::crystal, "crystal_block.png", "Crystal Block Stair",
     "Crystal Block Slab", Snd::glass, false},
    {"icebrick", "solvenna:icebrick", G::melts_crumbly, "brick_ice.png", "Ice Brick Stair", "Ice Brick Slab",
     Snd::glass, false},
    {"snowbrick", "solvenna:snowbrick", G::melts_crumbly, "brick_snow.png", "Snow Brick Stair", "Snow Brick Slab",
     Snd::dirt, true},
    {"dry_dirt", "solvenna:dry_dirt", G::crumbly, "solvenna_dry_dirt.png", "Dry Dirt Stair", "Dry Dirt Slab",
     Snd::dirt, false},
    {"mushroom_trunk", "solvenna:mushroom_trunk", G::flammable2, "mushroom_trunk.png", "Mushroom Trunk Stair",
     "Mushroom Trunk Slab", Snd::wood, false},
    {"mushroom", "solvenna:mushroom", G::flammable2, "mushroom_block.png", "Mushroom Top Stair", "Mushroom Top Slab",
     Snd::wood, false},
    {"frost_wood", "solvenna:frost_wood", G::put_out_fire, "frost_wood.png", "Frost Wood Stair", "Frost Wood Slab",
     Snd::wood, false},
    {"yellow_wood", "solvenna:yellow_wood", G::put_out_fire, "yellow_wood.png", "Healing Wood Stair",
     "Healing Wood Slab", Snd::wood, false},
    {"palm_wood", "solvenna:palm_wood", G::flammable3, "quindle_palm_wood.png", "Palm Wood Stair", "Palm Wood Slab",
     Snd::wood, false},
    {"banana_wood", "solvenna:banana_wood", G::flammable3, "banana_wood.png", "Banana Wood Stair",
     "Banana Wood Slab", Snd::wood, false},
    {"willow_wood", "solvenna:willow_wood", G::flammable3, "willow_wood.png", "Willow Wood Stair",
     "Willow Wood Slab", Snd::wood, false},
    {"redwood_wood", "solvenna:redwood_wood", G::flammable3, "redwood_wood.png", "Redwood stair", "Redwood Slab",
     Snd::wood, false},
    {"acacia_wood", "solvenna:acacia_wood", G::flammable3, "quindle_acacia_wood.png", "Acacia Wood Stair",
     "Acacia Wood Slab", Snd::wood, false},
};

// The switch has no default, so a compiler can warn about a G value that lacks a case. The return
// after it gives an empty set for such a value.
Groups groups_of(G g) {
  switch (g) {
    case G::crystal: return {{"cracky", 1}, {"level", 2}};
    case G::melts_crumbly: return {{"crumbly", 3}, {"melts", 1}};
    case G::crumbly: return {{"crumbly", 3}};
    case G::flammable2: return {{"choppy", 2}, {"oddly_breakable_by_hand", 1}, {"flammable", 2}};
    case G::put_out_fire: return {{"choppy", 2}, {"oddly_breakable_by_hand", 1}, {"put_out_fire", 1}};
    case G::flammable3: return {{"choppy", 2}, {"oddly_breakable_by_hand", 1}, {"flammable", 3}};
  }
  return {};
}

}  // namespace

// The snow sound: the base dirt set with a snow footstep, as the snow brick has.
SoundSet snow_sounds(Api& api) {
  SoundSet partial;
  partial.footstep = SimpleSound{"default_snow_footstep", 0.25};
  partial.dug = SimpleSound{"default_snow_footstep", 0.75};
  return sounds(api, Snd::dirt, partial);
}

void load_stairs(Api& api, Solvenna&) {
  const stairs::Stairs* st = api.tables().find<stairs::Stairs>("stairs");
  // Without the stairs table, or with its function unset, no stair or slab is registered here and
  // loading goes on.
  if (!st || !st->register_stair_and_slab) return;
  // The catalogue test counts three recipes for each of these calls, so adding or removing a row
  // also changes the total it expects.
  for (const StairRow& r : kRows) {
    Groups g = groups_of(r.groups);
    // Added here, not in the cases of groups_of, so that all thirteen rows carry it. groups_of
    // returns a fresh set on each call, so the change stays within this row.
    g["not_in_craft_guide"] = 1;
    st->register_stair_and_slab(r.subname, r.item, g, {Tile(r.texture)}, r.stair, r.slab,
                                r.snow ? snow_sounds(api) : sounds(api, r.sound));
  }
}

}  // namespace solvenna
