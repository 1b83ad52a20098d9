// Entry script of the armor package: runs the armor module, then defines the armor pieces of
// each material and their recipes from ARMOR_MATERIALS.
#include <cctype>

#include "engine/api/api.h"
#include "mods/tarvick/armor.h"

namespace tarvick {

using namespace engine;

namespace {

struct Material {
  const char* key;
  const char* label;
  int level, heal, use;  // armor level of each piece, armor_heal, armor_use
};
constexpr Material kMaterials[] = {
    {"wood", "Wood", 3, 0, 2000},         {"cactus", "Cactus", 4, 0, 1000}, {"steel", "Steel", 10, 0, 500},
    {"bronze", "Bronze", 10, 0, 500},     {"gold", "Gold", 8, 0, 500},      {"diamond", "Diamond", 15, 12, 200},
    {"mithril", "Mithril", 20, 15, 100},  // only with the extra-ores package
};

struct Piece {
  const char* name;
  const char* label;
  const char* element;
  std::vector<const char*> shape;  // 'm' the material, '_' empty
};
const Piece kPieces[] = {
    {"helmet", "Helmet", "head", {"mmm", "m_m"}},
    {"chestplate", "Chestplate", "torso", {"m_m", "mmm", "mmm"}},
    {"leggings", "Leggings", "legs", {"mmm", "m_m", "m_m"}},
    {"boots", "Boots", "feet", {"m_m", "m_m"}},
};

}  // namespace

void load(Api& api) {
  load_armor(api);
  bool mithril = api.package("dravenholt") != nullptr;
  for (const Material& m : kMaterials) {
    if (std::string(m.key) == "mithril" && !mithril) continue;
    for (const Piece& p : kPieces) {
      ItemDef def;
      def.description = std::string(m.label) + " " + p.label;
      def.inventory_image = std::string("tarvick_inv_") + p.name + "_" + m.key + ".png";
      def.groups = {{std::string("armor_") + p.element, m.level}, {"armor_heal", m.heal}, {"armor_use", m.use}};
      api.register_tool(std::string("tarvick:") + p.name + "_" + m.key, std::move(def));
    }
  }
  const ArmorSettings* s = api.tables().find<ArmorSettings>("armor_settings");
  if (!s) return;
  for (const auto& [key, ingredient] : s->ARMOR_MATERIALS)
    for (const Piece& p : kPieces) {
      std::string output = std::string("tarvick:") + p.name + "_" + key;
      if (!api.registry().registered(output)) continue;  // a material without pieces
      CraftDef c;
      c.output = output;
      for (const char* row : p.shape) {
        std::vector<std::string> cells;
        for (const char* ch = row; *ch; ++ch) cells.push_back(*ch == 'm' ? ingredient : "");
        c.recipe.push_back(std::move(cells));
      }
      api.register_craft(std::move(c));
    }
}

}  // namespace tarvick
