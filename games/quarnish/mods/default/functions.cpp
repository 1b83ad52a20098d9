// Shared base functions: the sound sets, the leaves' after-place callback and the column dig-up
// callback. The block catalogue takes all of them while it loads, so this script runs first.
#include "engine/api/api.h"
#include "engine/entities/object.h"
#include "engine/world/world.h"
#include "games/quarnish/mods/default/default.h"

namespace default_ {

using engine::SimpleSound;
using engine::SoundSet;

namespace {

// Entries of `over` replace those of `base`.
SoundSet merged(SoundSet base, const SoundSet& over) {
  if (over.footstep) base.footstep = over.footstep;
  if (over.dig) base.dig = over.dig;
  if (over.dug) base.dug = over.dug;
  if (over.place) base.place = over.place;
  if (over.place_failed) base.place_failed = over.place_failed;
  return base;
}

SoundSet plain_set() {
  SoundSet s;
  s.footstep = SimpleSound{"", 1.0};
  s.dig = SimpleSound{"default_dig_generic", 0.5};
  s.dug = SimpleSound{"default_dug_generic", 0.25};
  s.place = SimpleSound{"default_place_generic", 1.0};
  return s;
}

// A set is the plain set with its own entries over it; a caller's partial set goes on top.
SoundFn sound_set(SoundSet own) {
  SoundSet base = merged(plain_set(), own);
  return [base](SoundSet partial) { return merged(base, partial); };
}

SoundSet entries(SimpleSound footstep, std::optional<SimpleSound> dug = std::nullopt,
                 std::optional<SimpleSound> dig = std::nullopt) {
  SoundSet s;
  s.footstep = std::move(footstep);
  s.dug = std::move(dug);
  s.dig = std::move(dig);
  return s;
}

}  // namespace

void set_player_placed_mark(engine::Api& api, engine::Pos pos, engine::content_t id) {
  api.map().set_node(pos, engine::Node(id, 0, 1));
}

void load_functions(engine::Api& api, Default& d) {
  d.node_sound_defaults = sound_set({});
  d.node_sound_stone_defaults = sound_set(entries({"default_hard_footstep", 0.5}, SimpleSound{"default_hard_footstep", 1.0}));
  d.node_sound_dirt_defaults = sound_set(entries({"default_dirt_footstep", 1.0}, SimpleSound{"default_dirt_footstep", 1.5}));
  d.node_sound_sand_defaults = sound_set(entries({"default_sand_footstep", 0.2}, SimpleSound{"default_sand_footstep", 0.4}));
  d.node_sound_wood_defaults = sound_set(entries({"default_wood_footstep", 0.5}, SimpleSound{"default_wood_footstep", 1.0}));
  d.node_sound_leaves_defaults =
      sound_set(entries({"default_grass_footstep", 0.35}, SimpleSound{"default_grass_footstep", 0.7},
                        SimpleSound{"default_dig_crumbly", 0.4}));
  d.node_sound_glass_defaults = sound_set(entries({"default_glass_footstep", 0.5}, SimpleSound{"default_break_glass", 1.0}));

  engine::Api* a = &api;
  // Leaves a player placed carry the mark, so that leaf decay leaves them alone.
  d.after_place_leaves = [a](engine::Pos pos, engine::ObjectPtr placer, const engine::ItemStack&,
                             const engine::PointedThing&) {
    if (engine::is_player(placer)) set_player_placed_mark(*a, pos, a->map().get_node(pos).content);
    return false;
  };
  // Columns (cactus, papyrus) come down with the block they stand on.
  d.dig_up = [a](engine::Pos pos, engine::Node node, engine::ObjectPtr digger) {
    engine::Pos above = pos + engine::Pos{0, 1, 0};
    auto n = a->map().get_node_or_nothing(above);
    if (n && n->content == node.content) a->world().node_dig(above, *n, digger);
  };
}

}  // namespace default_
