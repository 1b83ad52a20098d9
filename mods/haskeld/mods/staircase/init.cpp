// Start-up of the staircase package: its table, the stairs and slabs of twelve materials, the
// black metal railings and catwalks, fuel rows and older names.
#include "mods/haskeld/mods/staircase/staircase.h"

#include "engine/api/api.h"
#include "mods/haskeld/haskeld.h"

namespace staircase {

using namespace engine;

// The define calls come first because they fill the table's functions, which the rest of this
// method calls; an unset std::function throws when called.
void load(Api& api) {
  Staircase& s = api.tables().create<Staircase>("staircase");
  define_stairs(api, s);
  define_railings(api, s);

  // Used when the haskeld table is absent: its sound functions are empty, and fresh then returns
  // an empty set, so the pieces are still registered.
  static const haskeld::Haskeld none;
  const haskeld::Haskeld* hp = api.tables().find<haskeld::Haskeld>("haskeld");
  const haskeld::Haskeld& h = hp ? *hp : none;
  const Groups wood = {{"snappy", 2}, {"choppy", 2}, {"flammable", 2}, {"oddly_breakable_by_hand", 2}};
  const Groups stone = {{"cracky", 3}};
  const Groups metal = {{"bendy", 2}, {"cracky", 1}, {"melty", 2}};
  // Groups and sound functions are held by pointer, to the locals and the table above, so a row is
  // good only while load runs.
  struct Row {
    const char* subname;
    const char* stair;
    const char* slab;
    const Groups* groups;
    const haskeld::SoundFn* sounds;
    const char* style;
  };
  const Row rows[] = {
      {"wood", "wooden stair", "wooden slab", &wood, &h.node_sound_wood_defaults, "slim"},
      {"woodblue", "bluewood stair", "bluewood slab", &wood, &h.node_sound_wood_defaults, "slim"},
      {"goldstone2", "goldstone stair", "goldstone slab", &stone, &h.node_sound_stone_defaults, "classic"},
      {"stoneblue", "bluestone stair", "bluestone slab", &stone, &h.node_sound_stone_defaults, "classic"},
      {"stone1", "brownstone stair", "brownstone slab", &stone, &h.node_sound_stone_defaults, "classic"},
      {"stone2", "graystone stair", "graystone slab", &stone, &h.node_sound_stone_defaults, "classic"},
      {"goldstone1", "brightstone stair", "brightstone slab", &stone, &h.node_sound_stone_defaults, "classic"},
      {"hk8", "bright cobblestone stair", "bright cobblestone slab", &stone, &h.node_sound_stone_defaults, "classic"},
      {"hk5", "golden stair", "golden slab", &metal, &h.node_sound_metal_defaults, "slim"},
      {"hk4", "metal stair", "metal slab", &metal, &h.node_sound_metal_defaults, "slim"},
      {"hk10", "rusted metal stair", "rusted metal slab", &metal, &h.node_sound_metal_defaults, "slim"},
      {"metal", "black metal stair", "black metal slab", &metal, &h.node_sound_metal_defaults, "slim"},
  };
  for (const Row& r : rows) {
    // One name gives the rest: "wood" leads to the material "haskeld:wood" and the image
    // "haskeld_wood.png", so a new row needs a block and an image of matching names.
    std::string sub = r.subname;
    s.register_stair_and_slab(sub, "haskeld:" + sub, *r.groups, {Tile("haskeld_" + sub + ".png")}, r.stair, r.slab,
                              haskeld::fresh(*r.sounds), r.style);
  }

  // The metal groups with snappy 1 added; the catwalks below take plain metal.
  const Groups railing = {{"snappy", 1}, {"bendy", 2}, {"cracky", 1}, {"melty", 2}};
  s.register_railings("metal", railing, {Tile("haskeld_metal.png")}, "black metal",
                      haskeld::fresh(h.node_sound_metal_defaults));
  s.register_catwalk("metal", metal, {Tile("haskeld_metal.png")}, "black metal",
                     haskeld::fresh(h.node_sound_metal_defaults));
  // These recipes turn railings and slabs into catwalks of the same subname, so they rely on the
  // "metal" row and on the two calls just before.
  s.register_railings_and_catwalk_crafts("metal");

  // The blue pieces burn one second longer than their plain counterparts: 21 against 20, 16
  // against 15, 4 against 3.
  haskeld::register_fuels(api, {{"staircase:wood", 20},
                                {"staircase:slab_wood", 15},
                                {"staircase:support_wood", 3},
                                {"staircase:woodblue", 21},
                                {"staircase:slab_woodblue", 16},
                                {"staircase:support_woodblue", 4}});

  // Old name first, current name second, so that blocks and items stored under the old names still
  // resolve.
  api.register_alias("staircase:bluewood", "staircase:woodblue");
  api.register_alias("staircase:bluewood_support", "staircase:support_woodblue");
  api.register_alias("staircase:bluewood_slab", "staircase:slab_woodblue");
  api.register_alias("staircase:gold", "staircase:stoneblue");
  api.register_alias("staircase:gold_slab", "staircase:slab_stoneblue");
  // The classic stoneblue stair has no support piece: the old support name gets the stair.
  api.register_alias("staircase:gold_support", "staircase:stoneblue");
}

}  // namespace staircase
