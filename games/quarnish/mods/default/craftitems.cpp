// Craft items that block drops, the bookshelf and the recipes name.
#include "engine/api/api.h"
#include "games/quarnish/mods/default/default.h"

namespace default_ {

using namespace engine;

namespace {

// The name is kept without its prefix because the item name joins it with a colon and the image
// name with an underscore.
struct CraftItem {
  const char* name;  // default:<name>, image default_<name>.png
  const char* description;
  // Recipes match on these: the stick has to be in group "stick" for the "group:stick" cells to
  // accept it.
  Groups groups;
};

}  // namespace

void load_craftitems(Api& api, Default&) {
  static const CraftItem items[] = {
      {"stick", "Stick", {{"stick", 1}}},
      {"paper", "Paper", {}},
      {"book", "Book", {{"book", 1}}},
      {"coal_lump", "Coal Lump", {}},
      {"iron_lump", "Iron Lump", {}},
      {"copper_lump", "Copper Lump", {}},
      {"gold_lump", "Gold Lump", {}},
      {"clay_lump", "Clay Lump", {}},
      {"mese_crystal", "Mese Crystal", {}},
      {"mese_crystal_fragment", "Mese Crystal Fragment", {}},
      {"diamond", "Diamond", {}},
      {"obsidian_shard", "Obsidian Shard", {}},
      {"steel_ingot", "Steel Ingot", {}},
      {"copper_ingot", "Copper Ingot", {}},
      {"bronze_ingot", "Bronze Ingot", {}},
      {"gold_ingot", "Gold Ingot", {}},
      {"clay_brick", "Clay Brick", {}},
  };
  // For coal_lump this registers "default:coal_lump" with the image default_coal_lump.png, so a
  // new row needs a picture named to match. The groups are copied, since the static table is const
  // and keeps its own.
  for (const CraftItem& c : items) {
    ItemDef def;
    def.description = c.description;
    def.inventory_image = std::string("default_") + c.name + ".png";
    def.groups = c.groups;
    api.register_craftitem(std::string("default:") + c.name, std::move(def));
  }
}

}  // namespace default_
