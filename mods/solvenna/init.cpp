// Start-up of the biome pack: the table `solvenna`, then its scripts in their fixed order; the
// generation script last, since it replaces the biomes and decorations registered before it.
#include "mods/solvenna/solvenna.h"

#include "engine/api/api.h"

namespace solvenna {

int Solvenna::biome_switch(const std::string& name) const {
  for (const auto& [n, v] : biome_switches)
    if (n == name) return v;
  return 0;
}

bool Solvenna::set_biome_switch(const std::string& name, int value) {
  for (auto& [n, v] : biome_switches)
    if (n == name) {
      v = value;
      return true;
    }
  return false;
}

std::shared_ptr<engine::Schematic> Solvenna::schematic(engine::Api& api, const std::string& name) {
  // The name becomes a file path: only plain names are taken.
  bool plain = !name.empty();
  for (char c : name) plain = plain && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
  if (!plain) {
    api.log().error("solvenna: schematic name \"" + name + "\" refused (only a-z, 0-9 and _)");
    return nullptr;
  }
  return schematics->get(schematic_dir + "/" + name + ".mts");
}

void load(engine::Api& api) {
  Solvenna& s = api.tables().create<Solvenna>("solvenna");
  if (const engine::PackageInfo* me = api.package("solvenna")) s.schematic_dir = me->path + "/schematics";
  load_plantlife(api, s);
  load_mushroom(api, s);
  load_onion(api, s);
  load_crystal(api, s);
  load_papyrus(api, s);
  load_flowers(api, s);
  load_water(api, s);
  load_dirt(api, s);
  load_leaves(api, s);
  load_wood(api, s);
  load_sapling(api, s);
  load_strawberry(api, s);
  load_fishing(api, s);
  load_extra(api, s);
  load_sealife(api, s);
  load_fences(api, s);
  load_gates(api, s);
  load_stairs(api, s);
  load_mapgen_v7n(api, s);
}

}  // namespace solvenna
