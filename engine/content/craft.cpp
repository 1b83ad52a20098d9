// Provisional: registration only. The indexed matcher replaces this.
#include "engine/content/craft.h"

namespace engine {

struct CraftRegistry::Index {};

std::string craft_type_name(CraftType t) {
  switch (t) {
    case CraftType::shaped: return "shaped";
    case CraftType::shapeless: return "shapeless";
    case CraftType::toolrepair: return "toolrepair";
    case CraftType::cooking: return "cooking";
    case CraftType::fuel: return "fuel";
  }
  return "shaped";
}

CraftRegistry::CraftRegistry(const Registry& reg) : reg_(reg), index_(nullptr) {}
CraftRegistry::~CraftRegistry() = default;

bool CraftRegistry::register_craft(CraftDef def, std::string*) {
  defs_.push_back(std::move(def));
  return true;
}

int CraftRegistry::clear_craft_output(const std::string&) { return 0; }
std::optional<CraftOutput> CraftRegistry::get_craft_result(const CraftInput&) const { return std::nullopt; }
double CraftRegistry::fuel_time(const ItemStack&) const { return 0; }
std::vector<const CraftDef*> CraftRegistry::recipes_for(const std::string&) const { return {}; }

}  // namespace engine
