// The valley's tree species (trunk, planks, sapling, leaves, fruit, with stairs and slabs where
// the stairs package is present), its plants, mangrove roots, the mushrooms and their food, the
// cave blocks, the leaf decay of the base leaves and four tinted copies of the base leaves.
#include "engine/api/api.h"
#include "engine/entities/object.h"
#include "engine/world/world.h"
#include "games/quarnish/mods/default/default.h"
#include "games/quarnish/mods/stairs/stairs.h"
#include "mods/tolvane_mapgen/blocks.h"
#include "mods/tolvane_mapgen/tlm.h"

namespace tlm {

namespace {

using engine::Box;
using engine::Groups;
using engine::NodeDef;

// Prefix of the full names registered below; image names use "tlm_" instead, and so do the stair
// and slab names passed to the stairs package.
const std::string kNs = "tolvane_mapgen:";

// Entries are positional, so a new one must follow the field order of TreeSpecies. The first word
// builds both node and image names: birch gives tolvane_mapgen:birch_tree and tlm_birch_tree.png.
// The leaf word and the leaf image are separate, which is why fir registers fir_needles but draws
// tlm_fir_leaves.png. The 20 is the sapling's drop rarity and the last number the trunk's width in
// nodes.
std::vector<TreeSpecies> species_list() {
  const Box no_box{};
  return {
      {"banana", "Banana", "leaves", "Leaves", "banana_leaves", "banana", "Banana", 20, {-0.35, -0.5, -0.35, 0.35, 0.5, 0.35}, 3, 0.75},
      {"birch", "Birch", "leaves", "Leaves", "birch_leaves", "", "", 20, no_box, 0, 0.5},
      {"cherry_blossom", "Cherry Blossom", "leaves", "Leaves", "cherry_blossom_leaves", "", "", 20, no_box, 0, 0.5},
      {"fir", "Fir", "needles", "Needles", "fir_leaves", "", "", 20, no_box, 0, 1.0},
      {"mangrove", "Mangrove", "leaves", "Leaves", "mangrove_leaves", "", "", 20, no_box, 0, 0.5},
      {"willow", "Willow", "leaves", "Leaves", "willow_leaves", "", "", 20, no_box, 0, 1.0},
  };
}

// Positional like the tree list: name, description, waving, whether sunlight passes, groups,
// selection box. The name is also the image name after "tlm_".
std::vector<PlantSpecies> plant_list() {
  // A flat selection box 0.1875 of a node high (-0.5 to -0.3125), shared by the plants that give
  // no box of their own.
  const Box low{-0.5, -0.5, -0.5, 0.5, -0.3125, 0.5};
  using G = PlantGroups;
  return {
      {"arrow_arum", "Arrow Arum", 1, false, G::plantnodye, low},
      {"bird_of_paradise", "Bird of Paradise", 0, true, G::flowernodye, low},
      {"calla_lily", "Calla Lily", 1, true, G::flowerwhitedye, low},
      {"gerbera", "Gerbera", 0, true, G::flowerpinkdye, {-0.15, -0.5, -0.15, 0.15, 0.2, 0.15}},
      {"hibiscus", "Hibiscus", 1, false, G::flowerwhitedye, low},
      {"mangrove_fern", "Mangrove Fern", 1, false, G::flowernodye, low},
      {"orchid", "Orchid", 1, true, G::flowerwhitedye, low},
  };
}

// Starts from the groups shared by the plants and adds to them. Anything but plantnodye counts as
// a flower, and just the pink and white kinds also get a colour group. Gerbera (flowerpinkdye)
// thus gains flower and color_pink, while orchid gains flower and color_white. A new enum value
// becomes a colourless flower unless a line is added here.
Groups groups_of(PlantGroups g) {
  Groups out{{"snappy", 3}, {"flammable", 2}, {"flora", 1}, {"attached_node", 1}};
  if (g != PlantGroups::plantnodye) out["flower"] = 1;
  if (g == PlantGroups::flowerpinkdye) out["color_pink"] = 1;
  if (g == PlantGroups::flowerwhitedye) out["color_white"] = 1;
  return out;
}

// The outer vector holds the rows of the grid and each inner one the items of a row. The output
// may carry a count after a space, as in "<planks> 5".
void add_recipe(engine::Api& api, std::string output, std::vector<std::vector<std::string>> rows) {
  engine::CraftDef c;
  c.output = std::move(output);
  c.recipe = std::move(rows);
  api.register_craft(std::move(c));
}

// One input item per smelt; the cooking time of 2 is fixed here for both mushroom recipes.
void add_cooking(engine::Api& api, std::string output, std::string input) {
  engine::CraftDef c;
  c.type = engine::CraftType::cooking;
  c.output = std::move(output);
  c.items = {std::move(input)};
  c.cooktime = 2;
  api.register_craft(std::move(c));
}

// Marks the fruit a player placed, so that leaf decay leaves it alone.
std::function<bool(engine::Pos, engine::ObjectPtr, const engine::ItemStack&, const engine::PointedThing&)>
mark_player_placed(engine::Api& api, std::string name) {
  // The callback keeps this pointer and runs long after registration, so the Api must outlive the
  // registered nodes.
  engine::Api* a = &api;
  return [a, name = std::move(name)](engine::Pos pos, engine::ObjectPtr placer, const engine::ItemStack&,
                                     const engine::PointedThing&) {
    // The mark is the final 1 in the rewritten node. The id is looked up at placement because this
    // callback is built before its fruit is registered. Fruit placed by anything other than a
    // player stays unmarked, and an unknown name changes nothing.
    if (engine::is_player(placer))
      if (auto id = a->registry().content_id(name)) a->map().set_node(pos, engine::Node(*id, 0, 1));
    return false;
  };
}

// Registers trunk, planks, sapling and leaves, then the optional fruit, and finally the stairs.
// The stairs part leaves by early return when the package is absent, so a step that every species
// needs must go before it.
void register_species(engine::Api& api, const TreeSpecies& s) {
  // May be null when the base package has published no table; the leaves then go without its
  // placement callback.
  const default_::Default* d = api.tables().find<default_::Default>("default");
  engine::Api* a = &api;
  const std::string trunk = kNs + s.name + "_tree", planks = kNs + s.name + "_wood",
                    sapling = kNs + s.name + "_sapling", leaves = kNs + s.name + "_" + s.leaf;
  // Top, bottom, then sides. Kept in a variable because the trunk's stairs and slabs use the same
  // images.
  const std::vector<engine::Tile> trunk_tiles{"tlm_" + s.name + "_tree_top.png", "tlm_" + s.name + "_tree_top.png",
                                              "tlm_" + s.name + "_tree.png"};
  const std::string planks_image = "tlm_" + s.name + "_wood.png";

  NodeDef tree = cube(s.desc + " Tree", trunk_tiles,
                      {{"tree", 1}, {"choppy", 2}, {"oddly_breakable_by_hand", 1}, {"flammable", 2}},
                      sounds(api, Sound::wood));
  tree.paramtype2 = engine::ParamType2::facedir;
  // Together with the facedir setting above, this lets a trunk be placed lying along any axis
  // instead of only upright.
  tree.on_place = [a](engine::ItemStack stack, engine::ObjectPtr placer,
                      const engine::PointedThing& pt) -> std::optional<engine::ItemStack> {
    return a->world().rotate_and_place(std::move(stack), std::move(placer), pt);
  };
  // Trunks narrower or wider than a node become a centred box of full height. Banana's 0.75 gives
  // r = 0.375, so the box runs from -0.375 to 0.375; birch's 0.5 gives 0.25. Fir and willow have
  // exactly 1.0 and stay plain cubes. The light paramtype is needed because such a box does not
  // fill its node.
  if (s.trunk_dia != 1) {
    const double r = s.trunk_dia / 2;
    tree.drawtype = engine::DrawType::nodebox;
    tree.paramtype = engine::ParamType::light;
    tree.node_box = engine::NodeBox::fixed_box({{-r, -0.5, -r, r, 0.5, r}});
  }
  api.register_node(trunk, std::move(tree));

  api.register_node(planks, cube(s.desc + " Planks", {planks_image},
                                 {{"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 3}, {"wood", 1}},
                                 sounds(api, Sound::wood)));
  // One trunk makes five planks.
  add_recipe(api, planks + " 5", {{trunk}});

  NodeDef sap = plant(s.desc + " Sapling", "tlm_" + s.name + "_sapling.png",
                      {{"snappy", 2}, {"dig_immediate", 3}, {"flammable", 2}, {"attached_node", 1}, {"sapling", 1}},
                      sounds(api, Sound::leaves), {-0.3, -0.5, -0.3, 0.3, 0.35, 0.3});
  // These are set after plant() has built the definition, so they override what it chose. The
  // wield image copies the inventory image and must be taken before the definition is moved into
  // the registry.
  sap.visual_scale = 1.0;
  sap.wield_image = sap.inventory_image;
  sap.sunlight_propagates = true;
  api.register_node(sapling, std::move(sap));

  NodeDef leaf;
  leaf.description = s.desc + " " + s.leaf_desc;
  leaf.drawtype = engine::DrawType::allfaces_optional;
  leaf.waving = 1;
  leaf.visual_scale = 1.3;
  leaf.tiles = {"tlm_" + s.leaf_tile + ".png"};
  leaf.paramtype = engine::ParamType::light;
  leaf.set_ground_content(false);
  // The leafdecay rating is 7 here against 3 for the fruit below. The value belongs to the species
  // of this list; the base leaves get their own ratings in load_species.
  leaf.groups = {{"snappy", 3}, {"leafdecay", 7}, {"flammable", 2}, {"leaves", 1}};
  // At most one item: the sapling one time in drop_rarity, else the leaves themselves.
  leaf.drop = engine::Drops::of_table(1, {{{sapling}, s.drop_rarity}, {{leaves}, 0}});
  leaf.sounds = sounds(api, Sound::leaves);
  // Uses the base package's own handler, so leaves placed by hand are treated like the base
  // leaves.
  if (d) leaf.after_place_node = d->after_place_leaves;
  api.register_node(leaves, std::move(leaf));

  // An empty fruit name skips the whole block, so the fruit description, selection box and health
  // are read only for species that name a fruit.
  if (!s.fruit.empty()) {
    const std::string fruit = kNs + s.fruit;
    NodeDef f = plant(s.fruit_desc, "tlm_" + s.fruit + ".png",
                      {{"fleshy", 3}, {"dig_immediate", 3}, {"flammable", 2}, {"leafdecay", 3}, {"leafdecay_drop", 1}},
                      sounds(api, Sound::leaves), s.selbox);
    f.visual_scale = 1.0;
    f.wield_image = f.inventory_image;
    f.sunlight_propagates = true;
    f.set_ground_content(false);
    f.on_use = api.world().eat_callback(s.health);
    f.after_place_node = mark_player_placed(api, fruit);
    api.register_node(fruit, std::move(f));
  }

  // Three conditions must hold: the package is present, its table can be found, and the function
  // in it is set. Calling an empty std::function would throw.
  if (!api.package("stairs")) return;
  const auto* st = api.tables().find<stairs::Stairs>("stairs");
  if (!st || !st->register_stair_and_slab) return;
  const engine::SoundSet wood = sounds(api, Sound::wood);
  // The stair groups are given separately and differ from the trunk's: they have snappy and no
  // tree group. The planks' stairs likewise lack the wood group, so recipes asking for those
  // groups do not accept them.
  st->register_stair_and_slab("tlm_" + s.name + "_tree", trunk,
                              {{"snappy", 1}, {"choppy", 2}, {"oddly_breakable_by_hand", 1}, {"flammable", 2}},
                              trunk_tiles, s.desc + " Tree Stair", s.desc + " Tree Slab", wood);
  st->register_stair_and_slab("tlm_" + s.name + "_wood", planks,
                              {{"snappy", 1}, {"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 3}},
                              {planks_image}, s.desc + " Planks Stair", s.desc + " Planks Slab", wood);
}

// The list entry decides everything that varies between plants; load_species calls this once per
// entry.
void register_plant_block(engine::Api& api, const PlantSpecies& p) {
  NodeDef def = plant(p.description, "tlm_" + p.name + ".png", groups_of(p.groups), sounds(api, Sound::leaves),
                      p.selection_box);
  def.waving = p.waving;
  def.sunlight_propagates = p.sunlight_propagates;
  api.register_node(kNs + p.name, std::move(def));
}

void register_mushrooms(engine::Api& api) {
  NodeDef roots;
  roots.description = "Mangrove Roots";
  roots.drawtype = engine::DrawType::plantlike;
  roots.tiles = {"tlm_mangrove_roots.png"};
  roots.paramtype = engine::ParamType::light;
  roots.set_ground_content(true);
  roots.groups = {{"snappy", 1}, {"choppy", 2}, {"oddly_breakable_by_hand", 1}, {"flammable", 2}};
  roots.sounds = sounds(api, Sound::wood);
  api.register_node(kNs + "mangrove_roots", std::move(roots));

  const std::vector<engine::Tile> cap_tiles{"tlm_mushroom_giant_cap.png", "tlm_mushroom_giant_under.png",
                                            "tlm_mushroom_giant_cap.png"};
  const Groups cap_groups{{"oddly_breakable_by_hand", 1}, {"dig_immediate", 3}, {"flammable", 2}, {"plant", 1},
                          {"leafdecay", 1}};
  // Local description of a cap; the loop below turns each into a node, so another cap needs only a
  // new entry.
  struct Cap {
    const char* name;
    const char* description;
    int light;
    std::vector<Box> shape;
  };
  // Coordinates are in nodes from the centre, where -0.5 to 0.5 is the node itself. The giant
  // cap's four rims reach 0.75, a quarter node into each horizontal neighbour.
  const Cap caps[] = {
      {"huge_mushroom_cap", "Huge Mushroom Cap", 4,
       {{-0.5, -0.5, -0.33, 0.5, -0.33, 0.33}, {-0.33, -0.5, 0.33, 0.33, -0.33, 0.5},
        {-0.33, -0.5, -0.33, 0.33, -0.33, -0.5}, {-0.33, -0.33, -0.33, 0.33, -0.17, 0.33}}},
      {"giant_mushroom_cap", "Giant Mushroom Cap", 8,
       {{-0.4, -0.5, -0.4, 0.4, 0.0, 0.4}, {-0.75, -0.5, -0.4, -0.4, -0.25, 0.4}, {0.4, -0.5, -0.4, 0.75, -0.25, 0.4},
        {-0.4, -0.5, -0.75, 0.4, -0.25, -0.4}, {-0.4, -0.5, 0.4, 0.4, -0.25, 0.75}}},
  };
  for (const Cap& c : caps) {
    // The caps pass an empty sound set, unlike the stem, which takes the wood sounds.
    NodeDef def = boxes(c.description, cap_tiles, cap_groups, {}, c.shape);
    def.set_ground_content(false);
    def.light_source = c.light;
    api.register_node(kNs + c.name, std::move(def));
  }
  // The stem carries the tree group like a trunk and is half a node wide (-0.25 to 0.25), but it
  // is no TreeSpecies and gets no planks, sapling or stairs of its own.
  NodeDef stem = boxes("Giant Mushroom Stem",
                       {"tlm_mushroom_giant_under.png", "tlm_mushroom_giant_under.png", "tlm_mushroom_giant_stem.png"},
                       {{"tree", 1}, {"choppy", 2}, {"oddly_breakable_by_hand", 1}, {"flammable", 2}, {"plant", 1}},
                       sounds(api, Sound::wood), {{-0.25, -0.5, -0.25, 0.25, 0.5, 0.25}});
  stem.set_ground_content(false);
  api.register_node(kNs + "giant_mushroom_stem", std::move(stem));

  engine::ItemDef steak;
  steak.description = "Mushroom Steak";
  steak.inventory_image = "tlm_mushroom_steak.png";
  steak.on_use = api.world().eat_callback(4);
  api.register_craftitem(kNs + "mushroom_steak", std::move(steak));

  // A stem turns straight into one base plank. Of the caps, the huge one cooks to one steak and
  // the giant one to two.
  add_recipe(api, "default:wood", {{kNs + "giant_mushroom_stem"}});
  add_cooking(api, kNs + "mushroom_steak", kNs + "huge_mushroom_cap");
  add_cooking(api, kNs + "mushroom_steak 2", kNs + "giant_mushroom_cap");
}

void register_cave_blocks(engine::Api& api) {
  NodeDef fungal = cube("Glowing Fungal Stone", {"default_stone.png^tlm_glowing_fungal.png"},
                        {{"cracky", 3}, {"stone", 1}}, sounds(api, Sound::stone));
  fungal.light_source = 8;
  // Cobble and fungus stand in a single entry, so they drop together and not as alternatives.
  fungal.drop = engine::Drops::of_table(0, {{{"default:cobble", kNs + "glowing_fungus"}, 0}});
  api.register_node(kNs + "glowing_fungal_stone", std::move(fungal));

  // Only the first pair names its type; the loop deduces the element type from it, and the braced
  // pairs after it depend on that.
  for (auto [name, description] : {std::pair{"glowing_fungus", "Glowing Fungus"}, {"moon_juice", "Moon Juice"}}) {
    NodeDef def;
    def.description = description;
    def.inventory_image = std::string("tlm_") + name + ".png";
    api.register_node(kNs + name, std::move(def));
  }

  NodeDef glass = cube("Moon Glass", {"default_glass.png"}, {{"cracky", 3}}, sounds(api, Sound::glass));
  glass.drawtype = engine::DrawType::glasslike;
  glass.light_source = 14;
  api.register_node(kNs + "moon_glass", std::move(glass));

  // Each spike is three stacked boxes that grow thinner toward the tip. The stalactite's widest
  // box, 0.14 across, sits at the top of the node, the stalagmite's at the bottom.
  const std::pair<const char*, std::vector<Box>> spikes[] = {
      {"stalactite",
       {{-0.07, 0.0, -0.07, 0.07, 0.5, 0.07}, {-0.04, -0.25, -0.04, 0.04, 0.0, 0.04},
        {-0.02, -0.5, -0.02, 0.02, 0.25, 0.02}}},
      {"stalagmite",
       {{-0.07, -0.5, -0.07, 0.07, 0.0, 0.07}, {-0.04, 0.0, -0.04, 0.04, 0.25, 0.04},
        {-0.02, 0.25, -0.02, 0.02, 0.5, 0.02}}},
  };
  for (const auto& [name, shape] : spikes) {
    // Made a std::string so that the comparison below looks at the text; comparing the const char*
    // itself would compare addresses.
    std::string n = name;
    NodeDef def = boxes(n == "stalactite" ? "Stalactite" : "Stalagmite", {"default_stone.png"},
                        {{"stone", 1}, {"cracky", 3}}, sounds(api, Sound::stone), shape);
    def.set_ground_content(false);
    // Players pass through the spikes instead of being stopped by them.
    def.walkable = false;
    api.register_node(kNs + n, std::move(def));
  }

  const std::string f = kNs + "glowing_fungus", juice = kNs + "moon_juice";
  // Eight fungi around one glass bottle give one juice; the moon glass then takes two juices above
  // one glass, so sixteen fungi in all.
  add_recipe(api, juice, {{f, f, f}, {f, f, f}, {f, "vessels:glass_bottle", f}});
  add_recipe(api, kNs + "moon_glass", {{"", juice, ""}, {"", juice, ""}, {"", "default:glass", ""}});
}

void register_tinted_leaves(engine::Api& api, Tlm& t) {
  const std::pair<const char*, const char*> tints[] = {
      {"leaves2", "#FF0000"}, {"leaves3", "#FFFF00"}, {"leaves4", "#00FFFF"}, {"leaves5", "#00FF00"}};
  for (auto [name, colour] : tints) {
    // Works on a copy, so the base leaves keep their look. A missing base node costs a warning per
    // tint and leaves the rest of the loading unaffected.
    auto def = t.clone_node("default:leaves");
    if (!def) {
      api.log().warning(std::string("[Tolvane Mapgen] default:leaves is not registered; ") + kNs + name +
                        " is left out");
      continue;
    }
    // Only the image is replaced. The trailing 20 is the strength of the tint out of 255, about 8
    // percent, so the leaf texture stays visible.
    def->tiles = {std::string("default_leaves.png^[colorize:") + colour + ":20"};
    api.register_node(kNs + name, std::move(*def));
  }
}

}  // namespace

// The lists are stored in Tlm before the loops, which register from the stored copies, so the
// lists and the registered nodes agree.
void load_species(engine::Api& api, Tlm& t) {
  t.treelist = species_list();
  t.plantlist = plant_list();
  for (const TreeSpecies& s : t.treelist) register_species(api, s);
  for (const PlantSpecies& p : t.plantlist) register_plant_block(api, p);
  register_mushrooms(api);
  register_cave_blocks(api);
  // Leaf decay reaches further in the valley's larger crowns; the tinted copies take it too.
  for (auto [name, rating] : {std::pair{"default:leaves", 5}, {"default:jungleleaves", 8}, {"default:pine_needles", 7}})
    api.registry().add_group(name, {{"leafdecay", rating}});
  // Has to come after the ratings are raised: the copies are taken from default:leaves as it
  // stands, so they carry leafdecay 5. Run earlier, they would keep the base rating.
  register_tinted_leaves(api, t);
}

}  // namespace tlm
