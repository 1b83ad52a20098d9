// Stones, soils, sands, snow and ice, the three tree families, ores and metal blocks, plants.
#include "engine/api/api.h"
#include "engine/entities/object.h"
#include "engine/world/world.h"
#include "games/quarnish/mods/default/nodes.h"

namespace default_ {

using namespace engine;

namespace {

// Fills in the footstep and leaves the other sounds of the set at their defaults. Rows pass the
// result as partial_sound beside a named Sound, as grass does with Sound::dirt.
SoundSet footstep(const char* name, double gain) {
  SoundSet s;
  s.footstep = SimpleSound{name, gain};
  return s;
}
SoundSet footstep_dug(const char* name, double gain, double dug_gain) {
  SoundSet s = footstep(name, gain);
  // The same sound file serves for walking and for digging, at different gains: gravel steps at
  // 0.5 and is dug at 1.0.
  s.dug = SimpleSound{name, dug_gain};
  return s;
}

void legacy_mineral(NodeDef& def, Api&, Default&) { def.legacy_mineral = true; }
// Used for ice. It sets the light parameter and leaves sunlight_propagates alone, which the glass
// blocks turn on as well.
void lets_light_pass(NodeDef& def, Api&, Default&) { def.paramtype = ParamType::light; }

// A snow layer turns the grass below it into snowy dirt; grass with footsteps stays.
void snow_layer(NodeDef& def, Api& api, Default&) {
  def.drawtype = DrawType::nodebox;
  // One eighth of a block high, from -0.5 to -0.375, over the full width.
  def.node_box = NodeBox::fixed_box({{-0.5, -0.5, -0.5, 0.5, -0.375, 0.5}});
  def.paramtype = ParamType::light;
  def.buildable_to = true;
  def.inventory_image = def.wield_image = "default_snowball.png";
  Api* a = &api;
  def.on_construct = [a](Pos pos) {
    // One step down in y. The lookup that follows may give nothing, and then the ground below
    // stays unchanged.
    Pos below = pos - Pos{0, 1, 0};
    auto n = a->map().get_node_or_nothing(below);
    // Compares the exact name, which is why the variant with footsteps doesn't match. Any further
    // grass block that should turn snowy needs its own test here.
    if (n && a->registry().node_name(n->content) == "default:dirt_with_grass")
      a->map().set_node(below, "default:dirt_with_snow");
  };
}

// The apple's row has Shape::cube, so what makes it look and behave like a plant is set here: the
// draw type, the light, no collision and a smaller box.
void apple(NodeDef& def, Api& api, Default&) {
  def.drawtype = DrawType::plantlike;
  def.visual_scale = 1.0;
  def.inventory_image = "default_apple.png";
  def.paramtype = ParamType::light;
  def.sunlight_propagates = true;
  def.walkable = false;
  // 0.4 wide and reaching from the floor to the middle of the block.
  def.selection_box = NodeBox::fixed_box({{-0.2, -0.5, -0.2, 0.2, 0, 0.2}});
  def.on_use = api.world().eat_callback(1);
  Api* a = &api;
  def.after_place_node = [a](Pos pos, ObjectPtr placer, const ItemStack&, const PointedThing&) {
    // Apples placed by something other than a player get no mark. The id is looked up at placing
    // time because the definition is still being filled in here and the block isn't registered
    // yet.
    if (is_player(placer))
      if (auto id = a->registry().content_id("default:apple")) set_player_placed_mark(*a, pos, *id);
    return false;
  };
}

// Shared by cactus and papyrus: after one of them is dug, the package's dig_up hook gets the
// position, the old node and the digger.
void column(NodeDef& def, Default& d) {
  // Copied when the block is registered, so a hook put into the table later isn't picked up by
  // these blocks.
  auto dig_up = d.dig_up;
  def.after_dig_node = [dig_up](Pos pos, Node node, const NodeMeta*, ObjectPtr digger) {
    // An unset hook is skipped, since calling an empty function would throw. The dug block is then
    // simply gone, with nothing further done.
    if (dig_up) dig_up(pos, node, digger);
  };
}

void cactus(NodeDef& def, Api&, Default& d) { column(def, d); }

// As with the apple, the row's shape is plain cube and the plant properties come from here. The
// column hook is added last and touches after_dig_node alone.
void papyrus(NodeDef& def, Api&, Default& d) {
  def.drawtype = DrawType::plantlike;
  def.inventory_image = def.wield_image = "default_papyrus.png";
  def.paramtype = ParamType::light;
  def.walkable = false;
  // 0.6 wide and the full height of the block.
  def.selection_box = NodeBox::fixed_box({{-0.3, -0.5, -0.3, 0.3, 0.5, 0.3}});
  column(def, d);
}

void scale_1(NodeDef& def, Api&, Default&) { def.visual_scale = 1.0; }
// 1.3, not 13. It makes jungle grass larger than the dry shrub, which takes scale_1; both share
// Shape::herb for the rest.
void scale_13(NodeDef& def, Api&, Default&) { def.visual_scale = 1.3; }

// The first stage stands for the whole family in a player's hand. Placing it goes through
// place_grass_stage, which may put down one of the other stages.
void grass_1(NodeDef& def, Api& api, Default&) {
  // The item shows the picture of stage 3, while the placed block uses the stage 1 tile from its
  // row.
  def.inventory_image = def.wield_image = "default_grass_3.png";
  Api* a = &api;
  def.on_place = [a](ItemStack stack, ObjectPtr placer, const PointedThing& pt) -> std::optional<ItemStack> {
    // The inner function takes the placer and the target by reference. That holds because
    // place_grass_stage calls it before returning and doesn't keep it.
    return place_grass_stage(stack, a->random(),
                             [&](ItemStack one) { return a->world().item_place(std::move(one), placer, pt).first; });
  };
}

// These sets are copied into the rows, so a change here reaches each block that names the set: for
// this one, the three trunks. They are built when the program starts, so register_terrain_nodes
// must not run from another file's static initialiser, where they might still be empty.
const Groups kTrunk{{"tree", 1}, {"choppy", 2}, {"oddly_breakable_by_hand", 1}, {"flammable", 2}};
const Groups kPlanks{{"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 3}, {"wood", 1}};
// Shared by the three saplings, whose common behaviour comes from Shape::sapling.
const Groups kSapling{{"snappy", 2}, {"dig_immediate", 3}, {"flammable", 2}, {"attached_node", 1}, {"sapling", 1}};
// Shared by the two kinds of leaves and the pine needles. Their rows also name a sapling as the
// drop, which Shape::leaves needs for its rare case.
const Groups kLeaves{{"snappy", 3}, {"leafdecay", 3}, {"flammable", 2}, {"leaves", 1}};
// Used by stage 1 directly and by stages 2 to 5 through a copy with one more group.
const Groups kGrass{{"snappy", 3}, {"flammable", 3}, {"flora", 1}, {"attached_node", 1}};
// Dirt, grass and snowy dirt use this set. The variant with footsteps writes its groups out
// because it adds the creative mark, so a change here has to be repeated in that row.
const Groups kSoil{{"crumbly", 3}, {"soil", 1}};
// Sand and desert sand. Gravel and the snow layer also have falling_node, but in group lists of
// their own.
const Groups kSand{{"crumbly", 3}, {"falling_node", 1}, {"sand", 1}};

// The drop of the three covered soils: digging grass, grass with footsteps or snowy dirt gives
// back plain dirt.
const char* kDirt = "default:dirt";
constexpr Sound S = Sound::stone;
constexpr Ground Y = Ground::yes, N = Ground::no, U = Ground::unset;

}  // namespace

// Registers in two passes: first the fixed table, which ends with grass stage 1, then four rows
// computed for stages 2 to 5. The second pass depends on the first by name, as its rows drop stage
// 1.
void register_terrain_nodes(Api& api, Default& d) {
  // Built on the first call and kept for the life of the program. Fields go by position, so the
  // mese block has to write its ground and Shape::cube before it can give light 3. Rows that end
  // earlier take the defaults in Row, such as no light and no special.
  static const Row rows[] = {
      // Stones.
      {"default:stone", "Stone", {"default_stone.png"}, {{"cracky", 3}, {"stone", 1}}, "default:cobble", S, {}, Y,
       Shape::cube, 0, legacy_mineral},
      {"default:cobble", "Cobblestone", {"default_cobble.png"}, {{"cracky", 3}, {"stone", 2}}, nullptr, S, {}, Y},
      {"default:stonebrick", "Stone Brick", {"default_stone_brick.png"}, {{"cracky", 2}, {"stone", 1}}, nullptr, S, {}, U},
      {"default:mossycobble", "Mossy Cobblestone", {"default_mossycobble.png"}, {{"cracky", 3}, {"stone", 1}}, nullptr, S,
       {}, Y},
      {"default:desert_stone", "Desert Stone", {"default_desert_stone.png"}, {{"cracky", 3}, {"stone", 1}},
       "default:desert_cobble", S, {}, Y, Shape::cube, 0, legacy_mineral},
      {"default:desert_cobble", "Desert Cobblestone", {"default_desert_cobble.png"}, {{"cracky", 3}, {"stone", 2}},
       nullptr, S, {}, Y},
      {"default:desert_stonebrick", "Desert Stone Brick", {"default_desert_stone_brick.png"},
       {{"cracky", 2}, {"stone", 1}}, nullptr, S, {}, U},
      {"default:sandstone", "Sandstone", {"default_sandstone.png"}, {{"crumbly", 2}, {"cracky", 3}}, nullptr, S, {}, Y},
      {"default:sandstonebrick", "Sandstone Brick", {"default_sandstone_brick.png"}, {{"cracky", 2}}, nullptr, S, {}, Y},
      {"default:obsidian", "Obsidian", {"default_obsidian.png"}, {{"cracky", 1}, {"level", 2}}, nullptr, S, {}, Y},
      {"default:obsidianbrick", "Obsidian Brick", {"default_obsidian_brick.png"}, {{"cracky", 1}, {"level", 2}}, nullptr,
       S, {}, U},

      // Soils, sands, gravel, clay, snow and ice.
      {"default:dirt", "Dirt", {"default_dirt.png"}, kSoil, nullptr, Sound::dirt, {}, Y},
      {"default:dirt_with_grass", "Dirt with Grass",
       {"default_grass.png", "default_dirt.png", "default_dirt.png^default_grass_side.png"}, kSoil, kDirt, Sound::dirt,
       footstep("default_grass_footstep", 0.25), Y},
      {"default:dirt_with_grass_footsteps", "Dirt with Grass and Footsteps",
       {"default_grass_footsteps.png", "default_dirt.png", "default_dirt.png^default_grass_side.png"},
       {{"crumbly", 3}, {"soil", 1}, {"not_in_creative_inventory", 1}}, kDirt, Sound::dirt,
       footstep("default_grass_footstep", 0.25), Y},
      {"default:dirt_with_snow", "Dirt with Snow",
       {"default_snow.png", "default_dirt.png", "default_dirt.png^default_snow_side.png"}, kSoil, kDirt, Sound::dirt,
       footstep("default_snow_footstep", 0.25), Y},
      {"default:sand", "Sand", {"default_sand.png"}, kSand, nullptr, Sound::sand, {}, Y},
      {"default:desert_sand", "Desert Sand", {"default_desert_sand.png"}, kSand, nullptr, Sound::sand, {}, Y},
      {"default:gravel", "Gravel", {"default_gravel.png"}, {{"crumbly", 2}, {"falling_node", 1}}, nullptr, Sound::dirt,
       footstep_dug("default_gravel_footstep", 0.5, 1.0), Y},
      {"default:clay", "Clay", {"default_clay.png"}, {{"crumbly", 3}}, "default:clay_lump 4", Sound::dirt, {}, Y},
      {"default:snow", "Snow", {"default_snow.png"}, {{"crumbly", 3}, {"falling_node", 1}}, nullptr, Sound::dirt,
       footstep_dug("default_snow_footstep", 0.25, 0.75), Y, Shape::cube, 0, snow_layer},
      {"default:snowblock", "Snow Block", {"default_snow.png"}, {{"crumbly", 3}}, nullptr, Sound::dirt,
       footstep_dug("default_snow_footstep", 0.25, 0.75), Y},
      {"default:ice", "Ice", {"default_ice.png"}, {{"cracky", 3}}, nullptr, Sound::glass, {}, N, Shape::cube, 0,
       lets_light_pass},

      // Trees.
      {"default:tree", "Tree", {"default_tree_top.png", "default_tree_top.png", "default_tree.png"}, kTrunk, nullptr,
       Sound::wood, {}, N, Shape::trunk},
      {"default:wood", "Wooden Planks", {"default_wood.png"}, kPlanks, nullptr, Sound::wood, {}, U},
      {"default:sapling", "Sapling", {"default_sapling.png"}, kSapling, nullptr, Sound::leaves, {}, Y, Shape::sapling},
      {"default:leaves", "Leaves", {"default_leaves.png"}, kLeaves, "default:sapling", Sound::leaves, {}, N,
       Shape::leaves},
      {"default:apple", "Apple", {"default_apple.png"},
       {{"fleshy", 3}, {"dig_immediate", 3}, {"flammable", 2}, {"leafdecay", 3}, {"leafdecay_drop", 1}}, nullptr,
       Sound::leaves, {}, Y, Shape::cube, 0, apple},
      {"default:jungletree", "Jungle Tree",
       {"default_jungletree_top.png", "default_jungletree_top.png", "default_jungletree.png"}, kTrunk, nullptr,
       Sound::wood, {}, N, Shape::trunk},
      {"default:junglewood", "Junglewood Planks", {"default_junglewood.png"}, kPlanks, nullptr, Sound::wood, {}, U},
      {"default:jungleleaves", "Jungle Leaves", {"default_jungleleaves.png"}, kLeaves, "default:junglesapling",
       Sound::leaves, {}, N, Shape::leaves},
      {"default:junglesapling", "Jungle Sapling", {"default_junglesapling.png"}, kSapling, nullptr, Sound::leaves, {}, U,
       Shape::sapling},
      {"default:pinetree", "Pine Tree", {"default_pinetree_top.png", "default_pinetree_top.png", "default_pinetree.png"},
       kTrunk, nullptr, Sound::wood, {}, N, Shape::trunk},
      {"default:pinewood", "Pinewood Planks", {"default_pinewood.png"}, kPlanks, nullptr, Sound::wood, {}, U},
      {"default:pine_needles", "Pine Needles", {"default_pine_needles.png"}, kLeaves, "default:pine_sapling",
       Sound::leaves, {}, N, Shape::leaves},
      {"default:pine_sapling", "Pine Sapling", {"default_pine_sapling.png"}, kSapling, nullptr, Sound::leaves, {}, Y,
       Shape::sapling},

      // Ores and metal blocks.
      {"default:stone_with_coal", "Coal Ore", {"default_stone.png^default_mineral_coal.png"}, {{"cracky", 3}},
       "default:coal_lump", S, {}, Y},
      {"default:coalblock", "Coal Block", {"default_coal_block.png"}, {{"cracky", 3}}, nullptr, S, {}, Y},
      {"default:stone_with_iron", "Iron Ore", {"default_stone.png^default_mineral_iron.png"}, {{"cracky", 2}},
       "default:iron_lump", S, {}, Y},
      {"default:steelblock", "Steel Block", {"default_steel_block.png"}, {{"cracky", 1}, {"level", 2}}, nullptr, S, {}, Y},
      {"default:stone_with_copper", "Copper Ore", {"default_stone.png^default_mineral_copper.png"}, {{"cracky", 2}},
       "default:copper_lump", S, {}, Y},
      {"default:copperblock", "Copper Block", {"default_copper_block.png"}, {{"cracky", 1}, {"level", 2}}, nullptr, S,
       {}, Y},
      {"default:bronzeblock", "Bronze Block", {"default_bronze_block.png"}, {{"cracky", 1}, {"level", 2}}, nullptr, S,
       {}, Y},
      {"default:stone_with_mese", "Mese Ore", {"default_stone.png^default_mineral_mese.png"}, {{"cracky", 1}},
       "default:mese_crystal", S, {}, Y, Shape::cube, 1},
      {"default:mese", "Mese Block", {"default_mese_block.png"}, {{"cracky", 1}, {"level", 2}}, nullptr, S, {}, Y,
       Shape::cube, 3},
      {"default:stone_with_gold", "Gold Ore", {"default_stone.png^default_mineral_gold.png"}, {{"cracky", 2}},
       "default:gold_lump", S, {}, Y},
      {"default:goldblock", "Gold Block", {"default_gold_block.png"}, {{"cracky", 1}}, nullptr, S, {}, Y},
      {"default:stone_with_diamond", "Diamond Ore", {"default_stone.png^default_mineral_diamond.png"}, {{"cracky", 1}},
       "default:diamond", S, {}, Y},
      {"default:diamondblock", "Diamond Block", {"default_diamond_block.png"}, {{"cracky", 1}, {"level", 3}}, nullptr, S,
       {}, Y},

      // Plants.
      {"default:cactus", "Cactus", {"default_cactus_top.png", "default_cactus_top.png", "default_cactus_side.png"},
       {{"snappy", 1}, {"choppy", 3}, {"flammable", 2}}, nullptr, Sound::wood, {}, Y, Shape::trunk, 0, cactus},
      {"default:papyrus", "Papyrus", {"default_papyrus.png"}, {{"snappy", 3}, {"flammable", 2}}, nullptr, Sound::leaves,
       {}, Y, Shape::cube, 0, papyrus},
      {"default:dry_shrub", "Dry Shrub", {"default_dry_shrub.png"},
       {{"snappy", 3}, {"flammable", 3}, {"attached_node", 1}}, nullptr, Sound::leaves, {}, Y, Shape::herb, 0, scale_1},
      {"default:junglegrass", "Jungle Grass", {"default_junglegrass.png"},
       {{"snappy", 3}, {"flammable", 2}, {"flora", 1}, {"attached_node", 1}}, nullptr, Sound::leaves, {}, Y, Shape::herb,
       0, scale_13},
      {"default:grass_1", "Grass", {"default_grass_1.png"}, kGrass, nullptr, Sound::leaves, {}, Y, Shape::herb, 0,
       grass_1},
  };
  register_rows(api, d, rows);

  // The other grass stages: one family, dropping the first stage.
  std::vector<Row> stages;
  // Row keeps its name as a bare pointer, so the strings need an owner that lives until
  // register_rows has returned. These vectors are that owner.
  std::vector<std::string> names, tiles;
  // Gives default:grass_2 to default:grass_5 with matching images. Stage 1 is left out because the
  // table above already has it with its own placement.
  for (int n = 2; n <= 5; ++n) {
    names.push_back("default:grass_" + std::to_string(n));
    tiles.push_back("default_grass_" + std::to_string(n) + ".png");
  }
  // A copy, so the extra mark stays off stage 1, which remains the one grass entry for the
  // creative inventory.
  Groups groups = kGrass;
  groups["not_in_creative_inventory"] = 1;
  // A second loop on purpose: the name pointers may be taken only once the vector has stopped
  // growing. Growth moves the strings, and a short one such as default:grass_2 can hold its text
  // inside the string object, which would leave an earlier pointer dangling.
  for (size_t i = 0; i < names.size(); ++i)
    stages.push_back(Row{names[i].c_str(), "Grass", {tiles[i]}, groups, "default:grass_1", Sound::leaves, {}, Y,
                         Shape::herb});
  // The rows and their names are gone when this function returns, so register_rows must not keep
  // pointers into them.
  register_rows(api, d, stages);
}

// Takes the random source and the placing function as arguments, so it needs neither the world nor
// the registry. The held stack is expected to have at least one item, because one is subtracted
// from its count.
ItemStack place_grass_stage(const ItemStack& held, Random& rnd, const std::function<ItemStack(ItemStack)>& place) {
  int stage = (int)rnd.integer(1, 5);
  // One item of the drawn stage is offered, not the held stack itself. Stage 1 can be drawn too.
  ItemStack left = place(ItemStack("default:grass_" + std::to_string(stage), 1));
  // A fresh stack: the old one's wear and metadata are not carried over.
  return ItemStack("default:grass_1", held.count - 1 + left.count);
}

}  // namespace default_
