/*
 * Pins down the block definitions that the package registers, reading them from the registry
 * without placing anything in the world. A table written by hand lists each expected block with
 * its description, groups and ground setting, and the first test compares the whole registration
 * with it, order included. The other tests pick out blocks for what the table does not hold:
 * drops, liquid and light values, shapes, and sounds. A block added, removed or moved in the
 * catalogue therefore needs the same change in the table.
 */
#include <gtest/gtest.h>

#include "games/quarnish/mods/default/tests/base_world.h"

using namespace engine;

namespace {

// U differs from N: it expects that the definition never set the value, and then the value itself
// is not compared.
enum G { Y, N, U };  // ground content: yes, no, unset

// Filled by position in kBlocks, so the order of these fields must match the order in the rows.
struct Expected {
  const char* name;
  const char* description;
  Groups groups;
  G ground;
};

// These sets must stay above kBlocks, which copies them while the file's globals are initialised
// in order. Groups are compared as a whole, so one group too many fails just like one missing. A
// change here reaches each row that names the set: kTrunk stands for the normal, jungle and pine
// trunks.
const Groups kTrunk{{"tree", 1}, {"choppy", 2}, {"oddly_breakable_by_hand", 1}, {"flammable", 2}};
const Groups kPlanks{{"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 3}, {"wood", 1}};
const Groups kSapling{{"snappy", 2}, {"dig_immediate", 3}, {"flammable", 2}, {"attached_node", 1}, {"sapling", 1}};
// Shared by the three kinds of leaves; the apple has leafdecay as well, but its other groups
// differ and are written in its row.
const Groups kLeaves{{"snappy", 3}, {"leafdecay", 3}, {"flammable", 2}, {"leaves", 1}};
// For steel, copper, bronze and mese blocks. The diamond block has level 3 and so has its own row.
const Groups kMetal{{"cracky", 1}, {"level", 2}};
const Groups kGrass{{"snappy", 3}, {"flammable", 3}, {"flora", 1}, {"attached_node", 1}};
// kGrass plus the group that hides a block from the creative inventory. Only grass_1 uses the
// visible set, so the five stages appear there as a single item.
const Groups kGrassHidden{{"snappy", 3}, {"flammable", 3}, {"flora", 1}, {"attached_node", 1}, {"not_in_creative_inventory", 1}};
const Groups kWater{{"water", 3}, {"liquid", 3}, {"puts_out_fire", 1}};
// The flowing form differs from the source only by being hidden, and the same holds for lava
// below.
const Groups kWaterFlowing{{"water", 3}, {"liquid", 3}, {"puts_out_fire", 1}, {"not_in_creative_inventory", 1}};
// Lava has liquid 2 where water has 3, and igniter in place of puts_out_fire.
const Groups kLava{{"lava", 3}, {"liquid", 2}, {"hot", 3}, {"igniter", 1}};
const Groups kLavaFlowing{{"lava", 3}, {"liquid", 2}, {"hot", 3}, {"igniter", 1}, {"not_in_creative_inventory", 1}};
// Used for both chests; unlike the planks and the bookshelf they are not flammable.
const Groups kChest{{"choppy", 2}, {"oddly_breakable_by_hand", 2}};
// Also used by the mese lamp, besides the two kinds of glass.
const Groups kGlass{{"cracky", 3}, {"oddly_breakable_by_hand", 3}};

// The 78 blocks in the order the catalogue registers them.
const Expected kBlocks[] = {
    {"default:stone", "Stone", {{"cracky", 3}, {"stone", 1}}, Y},
    {"default:cobble", "Cobblestone", {{"cracky", 3}, {"stone", 2}}, Y},
    {"default:stonebrick", "Stone Brick", {{"cracky", 2}, {"stone", 1}}, U},
    {"default:mossycobble", "Mossy Cobblestone", {{"cracky", 3}, {"stone", 1}}, Y},
    {"default:desert_stone", "Desert Stone", {{"cracky", 3}, {"stone", 1}}, Y},
    {"default:desert_cobble", "Desert Cobblestone", {{"cracky", 3}, {"stone", 2}}, Y},
    {"default:desert_stonebrick", "Desert Stone Brick", {{"cracky", 2}, {"stone", 1}}, U},
    {"default:sandstone", "Sandstone", {{"crumbly", 2}, {"cracky", 3}}, Y},
    {"default:sandstonebrick", "Sandstone Brick", {{"cracky", 2}}, Y},
    {"default:obsidian", "Obsidian", {{"cracky", 1}, {"level", 2}}, Y},
    {"default:obsidianbrick", "Obsidian Brick", {{"cracky", 1}, {"level", 2}}, U},
    {"default:dirt", "Dirt", {{"crumbly", 3}, {"soil", 1}}, Y},
    {"default:dirt_with_grass", "Dirt with Grass", {{"crumbly", 3}, {"soil", 1}}, Y},
    {"default:dirt_with_grass_footsteps", "Dirt with Grass and Footsteps",
     {{"crumbly", 3}, {"soil", 1}, {"not_in_creative_inventory", 1}}, Y},
    {"default:dirt_with_snow", "Dirt with Snow", {{"crumbly", 3}, {"soil", 1}}, Y},
    {"default:sand", "Sand", {{"crumbly", 3}, {"falling_node", 1}, {"sand", 1}}, Y},
    {"default:desert_sand", "Desert Sand", {{"crumbly", 3}, {"falling_node", 1}, {"sand", 1}}, Y},
    {"default:gravel", "Gravel", {{"crumbly", 2}, {"falling_node", 1}}, Y},
    {"default:clay", "Clay", {{"crumbly", 3}}, Y},
    {"default:snow", "Snow", {{"crumbly", 3}, {"falling_node", 1}}, Y},
    {"default:snowblock", "Snow Block", {{"crumbly", 3}}, Y},
    {"default:ice", "Ice", {{"cracky", 3}}, N},
    {"default:tree", "Tree", kTrunk, N},
    {"default:wood", "Wooden Planks", kPlanks, U},
    {"default:sapling", "Sapling", kSapling, Y},
    {"default:leaves", "Leaves", kLeaves, N},
    {"default:apple", "Apple",
     {{"fleshy", 3}, {"dig_immediate", 3}, {"flammable", 2}, {"leafdecay", 3}, {"leafdecay_drop", 1}}, Y},
    {"default:jungletree", "Jungle Tree", kTrunk, N},
    {"default:junglewood", "Junglewood Planks", kPlanks, U},
    {"default:jungleleaves", "Jungle Leaves", kLeaves, N},
    {"default:junglesapling", "Jungle Sapling", kSapling, U},
    {"default:pinetree", "Pine Tree", kTrunk, N},
    {"default:pinewood", "Pinewood Planks", kPlanks, U},
    {"default:pine_needles", "Pine Needles", kLeaves, N},
    {"default:pine_sapling", "Pine Sapling", kSapling, Y},
    {"default:stone_with_coal", "Coal Ore", {{"cracky", 3}}, Y},
    {"default:coalblock", "Coal Block", {{"cracky", 3}}, Y},
    {"default:stone_with_iron", "Iron Ore", {{"cracky", 2}}, Y},
    {"default:steelblock", "Steel Block", kMetal, Y},
    {"default:stone_with_copper", "Copper Ore", {{"cracky", 2}}, Y},
    {"default:copperblock", "Copper Block", kMetal, Y},
    {"default:bronzeblock", "Bronze Block", kMetal, Y},
    {"default:stone_with_mese", "Mese Ore", {{"cracky", 1}}, Y},
    {"default:mese", "Mese Block", kMetal, Y},
    {"default:stone_with_gold", "Gold Ore", {{"cracky", 2}}, Y},
    {"default:goldblock", "Gold Block", {{"cracky", 1}}, Y},  // no level, unlike the other metal blocks
    {"default:stone_with_diamond", "Diamond Ore", {{"cracky", 1}}, Y},
    {"default:diamondblock", "Diamond Block", {{"cracky", 1}, {"level", 3}}, Y},
    {"default:cactus", "Cactus", {{"snappy", 1}, {"choppy", 3}, {"flammable", 2}}, Y},
    {"default:papyrus", "Papyrus", {{"snappy", 3}, {"flammable", 2}}, Y},
    {"default:dry_shrub", "Dry Shrub", {{"snappy", 3}, {"flammable", 3}, {"attached_node", 1}}, Y},
    {"default:junglegrass", "Jungle Grass", {{"snappy", 3}, {"flammable", 2}, {"flora", 1}, {"attached_node", 1}}, Y},
    {"default:grass_1", "Grass", kGrass, Y},
    {"default:grass_2", "Grass", kGrassHidden, Y},
    {"default:grass_3", "Grass", kGrassHidden, Y},
    {"default:grass_4", "Grass", kGrassHidden, Y},
    {"default:grass_5", "Grass", kGrassHidden, Y},
    {"default:water_source", "Water Source", kWater, N},
    {"default:water_flowing", "Flowing Water", kWaterFlowing, N},
    {"default:river_water_source", "River Water Source", kWater, N},
    {"default:river_water_flowing", "Flowing River Water", kWaterFlowing, N},
    {"default:lava_source", "Lava Source", kLava, N},
    {"default:lava_flowing", "Flowing Lava", kLavaFlowing, N},
    {"default:torch", "Torch", {{"choppy", 2}, {"dig_immediate", 3}, {"flammable", 1}, {"attached_node", 1}}, N},
    {"default:chest", "Chest", kChest, N},
    {"default:chest_locked", "Locked Chest", kChest, N},
    {"default:bookshelf", "Bookshelf", {{"choppy", 3}, {"oddly_breakable_by_hand", 2}, {"flammable", 3}}, N},
    {"default:sign_wall", "Sign", {{"choppy", 2}, {"dig_immediate", 2}, {"attached_node", 1}}, N},
    {"default:ladder", "Ladder", {{"choppy", 2}, {"oddly_breakable_by_hand", 3}, {"flammable", 2}}, N},
    {"default:fence_wood", "Wooden Fence", {{"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 2}}, N},
    {"default:glass", "Glass", kGlass, N},
    {"default:obsidian_glass", "Obsidian Glass", kGlass, N},
    {"default:rail", "Rail", {{"bendy", 2}, {"dig_immediate", 2}, {"attached_node", 1}}, N},
    {"default:brick", "Brick Block", {{"cracky", 3}}, N},
    {"default:meselamp", "Mese Lamp", kGlass, N},
    {"default:cloud", "Cloud", {{"not_in_creative_inventory", 1}}, U},
    {"default:rainbowcat", "Rainbow Cat", {{"cracky", 2}}, N},
    {"default:rainbowcat_trail", "Rainbow Cat Trail", {{"cracky", 2}}, N},
};

}  // namespace

TEST_F(BaseWorld, CatalogueHasTheBlocksInOrderWithDescriptionsGroupsAndGround) {
  // Guards the table itself, so that a row lost in an edit is noticed apart from what is
  // registered.
  ASSERT_EQ(std::size(kBlocks), 78u);
  std::vector<std::string> registered;
  for (const auto& name : api.registry().items_in_order()) {
    const NodeDef* n = api.registry().find_node(name);
    // The registry list may hold items that are not blocks, for which find_node gives null. The
    // furnace is left out by prefix, so names that merely begin with default:furnace are skipped
    // as well.
    if (n && name.starts_with("default:") && !name.starts_with("default:furnace")) registered.push_back(name);
  }
  std::vector<std::string> expected;
  for (const auto& e : kBlocks) expected.push_back(e.name);
  // Comparing the full lists catches a missing, an extra and a misplaced block at once.
  EXPECT_EQ(registered, expected);

  for (const auto& e : kBlocks) {
    SCOPED_TRACE(e.name);
    const NodeDef& n = def(e.name);
    EXPECT_EQ(n.description, e.description);
    EXPECT_EQ(n.groups, e.groups);
    // Stone brick is U: the flag must be false and the value is skipped. Ice is N: the flag must
    // be true and the value false.
    EXPECT_EQ(n.is_ground_content_set, e.ground != U);
    if (e.ground != U) {
      EXPECT_EQ(n.is_ground_content, e.ground == Y);
    }
  }
}

// A block with no drop of its own must have the kind self, which is different from a drop that
// names an item and from the liquids' kind none.
TEST_F(BaseWorld, DropsOfTheCatalogue) {
  struct Case {
    const char* block;
    const char* drop;  // nullptr: itself
  } cases[] = {
      {"default:stone", "default:cobble"},           {"default:desert_stone", "default:desert_cobble"},
      {"default:clay", "default:clay_lump 4"},       {"default:dirt_with_grass", "default:dirt"},
      {"default:dirt_with_grass_footsteps", "default:dirt"}, {"default:dirt_with_snow", "default:dirt"},
      {"default:grass_2", "default:grass_1"},        {"default:grass_5", "default:grass_1"},
      {"default:stone_with_coal", "default:coal_lump"}, {"default:stone_with_mese", "default:mese_crystal"},
      {"default:stone_with_diamond", "default:diamond"}, {"default:cobble", nullptr},
      {"default:grass_1", nullptr},                  {"default:chest", nullptr},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.block);
    const Drops& d = def(c.block).drop;
    if (c.drop) {
      EXPECT_EQ(d.kind, Drops::Kind::item);
      // Compared as a string, so a count is part of it: clay must say default:clay_lump 4.
      EXPECT_EQ(d.item, c.drop);
    } else {
      EXPECT_EQ(d.kind, Drops::Kind::self);
    }
  }
  for (const char* liquid : {"default:water_source", "default:river_water_flowing", "default:lava_source"})
    EXPECT_EQ(def(liquid).drop.kind, Drops::Kind::none) << liquid;
}

// The order of the two entries matters. With at most one item given, an entry that always succeeds
// would end the list if it came first, and the sapling would never be reached.
TEST_F(BaseWorld, LeavesDropTheirSaplingOneTimeInTwentyElseThemselvesNeverBoth) {
  const std::pair<const char*, const char*> leaves[] = {{"default:leaves", "default:sapling"},
                                                        {"default:jungleleaves", "default:junglesapling"},
                                                        {"default:pine_needles", "default:pine_sapling"}};
  for (auto [block, sapling] : leaves) {
    SCOPED_TRACE(block);
    const Drops& d = def(block).drop;
    ASSERT_EQ(d.kind, Drops::Kind::table);
    EXPECT_EQ(d.max_items, 1);  // the first entry given ends the list
    // Stops the test before the indexing below could read past the end.
    ASSERT_EQ(d.table.size(), 2u);
    EXPECT_EQ(d.table[0].items, std::vector<std::string>{sapling});
    // One chance in 20: of 100 leaves dug, about 5 give a sapling and the other 95 give the
    // leaves.
    EXPECT_EQ(d.table[0].rarity, 20);
    EXPECT_EQ(d.table[1].items, std::vector<std::string>{block});
    // A rarity of 1 or less means the entry always succeeds, so digging never yields nothing.
    EXPECT_LE(d.table[1].rarity, 1);
  }
}

TEST_F(BaseWorld, LiquidAndLightProperties) {
  for (const char* n : {"default:water_source", "default:water_flowing", "default:river_water_source",
                        "default:river_water_flowing", "default:lava_source", "default:lava_flowing"}) {
    // Water, river water and lava, as source and flowing, must agree on all the checks in this
    // loop, down to having no sounds.
    SCOPED_TRACE(n);
    const NodeDef& d = def(n);
    EXPECT_FALSE(d.diggable);
    EXPECT_FALSE(d.pointable);
    EXPECT_FALSE(d.walkable);
    EXPECT_TRUE(d.buildable_to);
    EXPECT_EQ(d.drowning, 1);
    EXPECT_EQ(d.sounds, SoundSet{});
  }
  // river water is limited to a range of 2 and does not renew itself. These two calls read the
  // effective value, while the checks on plain water below read the optional fields.
  EXPECT_EQ(def("default:river_water_source").range(), 2);
  EXPECT_FALSE(def("default:river_water_flowing").renewable());
  // Plain water must leave both fields unset rather than repeat a default value.
  EXPECT_FALSE(def("default:water_source").liquid_range.has_value());
  EXPECT_FALSE(def("default:water_source").liquid_renewable.has_value());
  // The flowing form has to name its source block.
  EXPECT_EQ(def("default:water_flowing").liquid_alternative_source, "default:water_source");
  EXPECT_EQ(def("default:lava_flowing").liquid_viscosity, 7);
  EXPECT_EQ(def("default:lava_source").damage_per_second, 8);
  // Lava and torch are equally bright, the lamp is one step below them, and the mese block and its
  // ore only glow faintly.
  EXPECT_EQ(def("default:lava_source").light_source, 13);
  EXPECT_EQ(def("default:torch").light_source, 13);
  EXPECT_EQ(def("default:meselamp").light_source, 12);
  EXPECT_EQ(def("default:mese").light_source, 3);
  EXPECT_EQ(def("default:stone_with_mese").light_source, 1);
}

// The boxes are compared exactly, so even a small change to a shape fails here.
TEST_F(BaseWorld, ShapesThatOtherPackagesRelyOn) {
  const NodeDef& snow = def("default:snow");
  ASSERT_EQ(snow.node_box.fixed.size(), 1u);
  // Two corners as x, y, z: the layer runs from -0.5 to -0.375, an eighth of a block high.
  EXPECT_EQ(snow.node_box.fixed[0], (Box{-0.5, -0.5, -0.5, 0.5, -0.375, 0.5}));
  EXPECT_TRUE(snow.buildable_to);
  // The selection box is 0.6 wide, narrower than a block, but has the full height.
  EXPECT_EQ(def("default:papyrus").selection_box.fixed.at(0), (Box{-0.3, -0.5, -0.3, 0.3, 0.5, 0.3}));
  // A plate 0.0625 thick against the wall, 0.625 high and 0.875 wide.
  EXPECT_EQ(def("default:sign_wall").node_box.wall_side, (Box{-0.5, -0.3125, -0.4375, -0.4375, 0.3125, 0.4375}));
  // For a torch standing on the floor: 0.2 wide and 0.6 high.
  EXPECT_EQ(def("default:torch").selection_box.wall_bottom, (Box{-0.1, -0.5, -0.1, 0.1, 0.1, 0.1}));
  EXPECT_EQ(def("default:rainbowcat_trail").tiles.size(), 3u);
  // The first tile is the same picture as the last with a 90 degree rotation added to its name.
  EXPECT_EQ(def("default:rainbowcat_trail").tiles[0].name, "default_nc_rb.png^[transformR90");
  EXPECT_EQ(def("default:rainbowcat_trail").tiles[2].name, "default_nc_rb.png");
  // Three different flags, each checked on one block that carries it.
  EXPECT_TRUE(def("default:stone").legacy_mineral);
  EXPECT_TRUE(def("default:chest").legacy_facedir_simple);
  EXPECT_TRUE(def("default:ladder").legacy_wallmounted);
  for (const char* trunk : {"default:tree", "default:jungletree", "default:pinetree", "default:cactus"})
    EXPECT_TRUE(def(trunk).on_place) << trunk;  // the rotating placement
}

// The sound functions take a partly filled set, keep what it has and fill the rest from their
// defaults.
TEST_F(BaseWorld, SoundSetsMergeAPartialSetWhoseEntriesWin) {
  SoundSet partial;
  // Only the footstep is given, with a sound that is not dirt's own, so it is clear which side
  // won.
  partial.footstep = SimpleSound{"default_gravel_footstep", 0.5};
  SoundSet merged = table.node_sound_dirt_defaults(partial);
  // An empty set gives the pure defaults, used here as the measure for the fields that were not
  // given.
  SoundSet plain = table.node_sound_dirt_defaults({});
  EXPECT_EQ(merged.footstep, partial.footstep);
  EXPECT_EQ(merged.dug, plain.dug);
  EXPECT_EQ(merged.dig, plain.dig);

  // The same merge seen in a real block: grass has its own footstep and takes the dug sound from
  // dirt.
  EXPECT_EQ(def("default:dirt_with_grass").sounds.footstep, (SimpleSound{"default_grass_footstep", 0.25}));
  EXPECT_EQ(def("default:dirt_with_grass").sounds.dug, plain.dug);
  // Gravel and snow set their own dug sound, so the dirt default must not show through.
  EXPECT_EQ(def("default:gravel").sounds.dug, (SimpleSound{"default_gravel_footstep", 1.0}));
  EXPECT_EQ(def("default:snowblock").sounds.dug, (SimpleSound{"default_snow_footstep", 0.75}));
  // Stone overrides nothing, so the whole set must equal the defaults.
  EXPECT_EQ(def("default:stone").sounds, table.node_sound_stone_defaults({}));
  // A block without sounds stays silent; no default set is put in for it.
  EXPECT_EQ(def("default:rail").sounds, SoundSet{});
}
