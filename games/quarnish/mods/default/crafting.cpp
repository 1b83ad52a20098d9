// The base recipes: how players make, cook and burn the base items. The order of registration
// is kept: the recipe dump follows it, and conflicts with later packages are decided by it.
#include <span>
#include <string>
#include <vector>

#include "engine/api/api.h"
#include "games/quarnish/mods/default/default.h"

namespace default_ {

namespace {

using Row = std::vector<std::string>;
using Grid = std::vector<Row>;

// A "group:" entry matches any item that belongs to the group, so one recipe serves all kinds of
// planks, sticks or stones.
const std::string kWood = "group:wood";
const std::string kStick = "group:stick";
const std::string kStone = "group:stone";

// square(2, "group:sand") gives two rows of two cells each, a recipe that needs four items.
Grid square(int n, const std::string& item) { return Grid(n, Row(n, item)); }
Row three(const std::string& item) { return Row(3, item); }

// The output may carry a count after a space, as in "default:wood 4". In the grid an empty string
// is a cell that must stay empty, and the rows of one grid have equal length.
struct Shaped {
  std::string output;
  Grid grid;
};

// The shaped recipes other than the tools. The tools go in after the seventh, the bronze ingot
// after the eleventh.
const std::vector<Shaped>& shaped_table() {
  // Built on the first call and kept from then on, so the spans that load_crafting cuts from it
  // stay valid.
  static const std::vector<Shaped> t = {
      {"default:wood 4", {{"default:tree"}}},
      {"default:junglewood 4", {{"default:jungletree"}}},
      {"default:pinewood 4", {{"default:pinetree"}}},
      {"default:stick 4", {{kWood}}},
      {"default:fence_wood 2", {three(kStick), three(kStick)}},
      {"default:sign_wall", {three(kWood), three(kWood), {"", kStick, ""}}},
      {"default:torch 4", {{"default:coal_lump"}, {kStick}}},
      {"default:rail 15",
       {{"default:steel_ingot", "", "default:steel_ingot"},
        {"default:steel_ingot", kStick, "default:steel_ingot"},
        {"default:steel_ingot", "", "default:steel_ingot"}}},
      {"default:chest", {three(kWood), {kWood, "", kWood}, three(kWood)}},
      {"default:chest_locked", {three(kWood), {kWood, "default:steel_ingot", kWood}, three(kWood)}},
      {"default:furnace", {three(kStone), {kStone, "", kStone}, three(kStone)}},
      {"default:coalblock", square(3, "default:coal_lump")},
      {"default:coal_lump 9", {{"default:coalblock"}}},
      {"default:steelblock", square(3, "default:steel_ingot")},
      {"default:steel_ingot 9", {{"default:steelblock"}}},
      {"default:copperblock", square(3, "default:copper_ingot")},
      {"default:copper_ingot 9", {{"default:copperblock"}}},
      {"default:bronzeblock", square(3, "default:bronze_ingot")},
      {"default:bronze_ingot 9", {{"default:bronzeblock"}}},
      {"default:goldblock", square(3, "default:gold_ingot")},
      {"default:gold_ingot 9", {{"default:goldblock"}}},
      {"default:diamondblock", square(3, "default:diamond")},
      {"default:diamond 9", {{"default:diamondblock"}}},
      {"default:sandstone", square(2, "group:sand")},
      {"default:sand 4", {{"default:sandstone"}}},
      {"default:sandstonebrick 4", square(2, "default:sandstone")},
      {"default:clay", square(2, "default:clay_lump")},
      {"default:brick", square(2, "default:clay_brick")},
      {"default:clay_brick 4", {{"default:brick"}}},
      {"default:paper", {three("default:papyrus")}},
      {"default:book", {{"default:paper"}, {"default:paper"}, {"default:paper"}}},
      {"default:bookshelf", {three(kWood), three("default:book"), three(kWood)}},
      {"default:ladder", {{kStick, "", kStick}, three(kStick), {kStick, "", kStick}}},
      {"default:mese", square(3, "default:mese_crystal")},
      {"default:mese_crystal 9", {{"default:mese"}}},
      {"default:mese_crystal_fragment 9", {{"default:mese_crystal"}}},
      {"default:meselamp",
       {{"", "default:mese_crystal", ""}, {"default:mese_crystal", "default:glass", "default:mese_crystal"}}},
      {"default:obsidian_shard 9", {{"default:obsidian"}}},
      {"default:obsidian", square(3, "default:obsidian_shard")},
      {"default:obsidianbrick 4", square(2, "default:obsidian")},
      {"default:stonebrick 4", square(2, "default:stone")},
      {"default:desert_stonebrick 4", square(2, "default:desert_stone")},
      {"default:snowblock", square(3, "default:snow")},
      {"default:snow 9", {{"default:snowblock"}}},
  };
  return t;
}
// These count rows of the table above: the first seven end with the torch, and the eleventh is the
// furnace. Adding or removing a row before either point means changing the numbers too, or the
// tools and the bronze ingot are registered at another place in the order.
constexpr size_t kBeforeTools = 7, kBeforeBronze = 11;

// name becomes the end of the tool's item name, and head is the recipe entry for the cells made of
// that material. Wood and stone name groups, so their tools accept any member; the others need one
// exact item.
struct Material {
  const char* name;
  const char* head;
};
constexpr Material kMaterials[] = {
    {"wood", "group:wood"},           {"stone", "group:stone"},           {"steel", "default:steel_ingot"},
    {"bronze", "default:bronze_ingot"}, {"mese", "default:mese_crystal"}, {"diamond", "default:diamond"},
};

// grid builds the recipe for a given head material. It is a plain function pointer, which lambdas
// without captures convert to, so the table can be constexpr even though the grids hold strings.
struct ToolShape {
  const char* tool;
  Grid (*grid)(const std::string& m);
};
// Axes have a second, mirrored grid: crafting does not mirror by itself.
constexpr ToolShape kToolShapes[] = {
    {"pick", [](const std::string& m) { return Grid{three(m), {"", kStick, ""}, {"", kStick, ""}}; }},
    {"shovel", [](const std::string& m) { return Grid{{m}, {kStick}, {kStick}}; }},
    {"axe", [](const std::string& m) { return Grid{{m, m}, {m, kStick}, {"", kStick}}; }},
    {"axe", [](const std::string& m) { return Grid{{m, m}, {kStick, m}, {kStick, ""}}; }},
    {"sword", [](const std::string& m) { return Grid{{m}, {m}, {kStick}}; }},
};

// One input item or group and what it turns into. Two inputs may share an output, as cobble and
// mossy cobble both do with stone.
struct Cooking {
  const char* input;
  const char* output;
};
constexpr Cooking kCooking[] = {
    {"group:sand", "default:glass"},
    {"default:obsidian_shard", "default:obsidian_glass"},
    {"default:cobble", "default:stone"},
    {"default:mossycobble", "default:stone"},
    {"default:desert_cobble", "default:desert_stone"},
    {"default:iron_lump", "default:steel_ingot"},
    {"default:copper_lump", "default:copper_ingot"},
    {"default:gold_lump", "default:gold_ingot"},
    {"default:clay_lump", "default:clay_brick"},
};

// burntime is in seconds for one item.
struct Fuel {
  const char* item;
  double burntime;
};
// A block of coal burns 370 seconds, slightly longer than the 360 that its nine lumps give at 40
// each. Entries for a group cover its members, so single kinds of tree, leaves or wood are not
// listed.
constexpr Fuel kFuels[] = {
    {"group:tree", 30},           {"default:junglegrass", 2},   {"group:leaves", 1},
    {"default:cactus", 15},       {"default:papyrus", 1},       {"default:bookshelf", 30},
    {"default:fence_wood", 15},   {"default:ladder", 5},        {"group:wood", 7},
    {"default:lava_source", 60},  {"default:torch", 4},         {"default:sign_wall", 10},
    {"default:chest", 30},        {"default:chest_locked", 30}, {"default:rainbowcat", 1},
    {"default:rainbowcat_trail", 1}, {"default:sapling", 10},   {"default:apple", 3},
    {"default:coal_lump", 40},    {"default:coalblock", 370},   {"default:junglesapling", 10},
    {"default:grass_1", 2},       {"default:pine_sapling", 10},
};

// Takes a span so that a part of the table can be registered without copying it first. Each row's
// strings are copied into the definition, because the table is const and must stay intact.
void register_shaped(engine::Api& api, std::span<const Shaped> rows) {
  for (const Shaped& s : rows) {
    engine::CraftDef d;
    d.output = s.output;
    d.recipe = s.grid;
    api.register_craft(std::move(d));
  }
}

}  // namespace

// Registers seven shaped recipes, then 30 for tools (five shapes times six materials), four more
// shaped ones, the bronze ingot, the remaining shaped ones, the tool repair, cooking and last the
// fuels. Moving a block changes the order that the recipe dump shows.
void load_crafting(engine::Api& api, Default&) {
  const std::vector<Shaped>& shaped = shaped_table();
  register_shaped(api, std::span(shaped).first(kBeforeTools));

  // The shape is the outer loop, so the picks of all materials come first, then the shovels. The
  // axe appears twice among the shapes, which gives each axe two recipes with the same output.
  for (const ToolShape& shape : kToolShapes)
    for (const Material& m : kMaterials) {
      engine::CraftDef d;
      // Gives names such as "default:pick_wood"; tools registered elsewhere must use the same
      // pattern to be craftable.
      d.output = std::string("default:") + shape.tool + "_" + m.name;
      d.recipe = shape.grid(m.head);
      api.register_craft(std::move(d));
    }

  // Takes four rows starting at index 7: rail, chest, locked chest and furnace.
  register_shaped(api, std::span(shaped).subspan(kBeforeTools, kBeforeBronze - kBeforeTools));

  engine::CraftDef bronze;
  // Shapeless, so the two ingots may lie in any cells. One of each gives a single bronze ingot.
  bronze.type = engine::CraftType::shapeless;
  bronze.output = "default:bronze_ingot";
  bronze.items = {"default:steel_ingot", "default:copper_ingot"};
  api.register_craft(std::move(bronze));

  // Without a length the span runs to the end of the table, so rows appended there are registered
  // with no change here.
  register_shaped(api, std::span(shaped).subspan(kBeforeBronze));

  // Joining two worn tools gives back their remaining life together plus 2% of a full life.
  engine::CraftDef repair;
  repair.type = engine::CraftType::toolrepair;
  // Negative because wear counts damage: less wear means more life. Two tools with 30% and 40% of
  // their life left give one with 72%.
  repair.additional_wear = -0.02;
  api.register_craft(std::move(repair));

  for (const Cooking& c : kCooking) {
    engine::CraftDef d;
    d.type = engine::CraftType::cooking;
    d.output = c.output;
    d.items = {c.input};
    api.register_craft(std::move(d));  // no time: the engine's default cooking time
  }

  // Fuels have no output; the item and its burn time are all that is set.
  for (const Fuel& f : kFuels) {
    engine::CraftDef d;
    d.type = engine::CraftType::fuel;
    d.items = {f.item};
    d.burntime = f.burntime;
    api.register_craft(std::move(d));
  }
}

}  // namespace default_
