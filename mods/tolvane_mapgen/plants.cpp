// The plant registry of the current version: registration while loading, the sort and name
// conversion at the first chunk, and the chooser that the chunk generator asks for every soil
// surface.
#include <algorithm>
#include <cmath>

#include "engine/api/api.h"
#include "engine/mapgen/mapgen.h"
#include "mods/tolvane_mapgen/tlm.h"

namespace tlm {

PlantNodes PlantNodes::one(std::string name) {
  PlantNodes p;
  p.names = {std::move(name)};
  return p;
}

PlantNodes PlantNodes::list(std::vector<std::string> entries, int n) {
  PlantNodes p;
  p.kind = Kind::list;
  p.names = std::move(entries);
  p.n = n;
  return p;
}

PlantNodes PlantNodes::of_roles(std::vector<std::pair<std::string, std::vector<std::string>>> roles) {
  PlantNodes p;
  p.kind = Kind::roles;
  p.roles = std::move(roles);
  return p;
}

std::span<const engine::content_t> PlantNodes::role(std::string_view name) const {
  for (size_t i = 0; i < roles.size() && i < role_ids.size(); ++i)
    if (roles[i].first == name) return role_ids[i];
  return {};
}

engine::content_t PlantNodes::first(std::string_view name) const {
  auto ids = role(name);
  return ids.empty() ? engine::CONTENT_IGNORE : ids.front();
}

namespace {

void warn(engine::Api& api, const std::string& s) { api.log().warning("[Tolvane Mapgen] " + s); }

// Turns every name into its block id; the first name that nothing registers, or nothing.
std::optional<std::string> convert(const engine::Registry& reg, PlantNodes& p) {
  auto ids_of = [&](const std::vector<std::string>& names,
                    std::vector<engine::content_t>& out) -> std::optional<std::string> {
    out.clear();
    for (const auto& name : names) {
      auto id = reg.content_id(name);
      if (!id) return name;
      out.push_back(*id);
    }
    return std::nullopt;
  };
  if (auto bad = ids_of(p.names, p.ids)) return bad;
  p.role_ids.assign(p.roles.size(), {});
  for (size_t i = 0; i < p.roles.size(); ++i)
    if (auto bad = ids_of(p.roles[i].second, p.role_ids[i])) return bad;
  return std::nullopt;
}

}  // namespace

bool PlantRegistry::register_plant(PlantDef def) {
  if (plants_sorted) {
    // Such a record would be neither sorted nor converted.
    warn(*api_, "register_plant after the first generated chunk is refused; register plants while loading");
    return false;
  }
  double n = (double)registered_plants.size() + 1;
  def.priority = std::floor(def.priority) + 1 / n;
  registered_plants.push_back(std::move(def));
  return true;
}

void PlantRegistry::sort_plants() {
  if (plants_sorted) return;
  plants_sorted = true;
  // The keys differ, so the order is total: whole priority first, then registration order.
  std::stable_sort(registered_plants.begin(), registered_plants.end(),
                   [](const PlantDef& a, const PlantDef& b) { return a.priority > b.priority; });
  const engine::Registry& reg = api_->registry();
  std::vector<PlantDef> kept;
  kept.reserve(registered_plants.size());
  for (auto& def : registered_plants) {
    // A list with nothing to draw from, or a name nothing registers, must never reach a buffer.
    bool empty_list = def.nodes.kind != PlantNodes::Kind::roles && def.nodes.names.empty() && !def.grow;
    if (empty_list) {
      warn(*api_, "a plant record names no block; it is left out");
      continue;
    }
    if (auto bad = convert(reg, def.nodes)) {
      warn(*api_, "the plant record naming " + *bad + " is left out: no block is registered under that name");
      continue;
    }
    kept.push_back(std::move(def));
  }
  registered_plants = std::move(kept);
}

void PlantRegistry::choose_generate_plant(const Conditions& c, engine::Pos pos, std::span<engine::content_t> data,
                                const engine::IndexArea& area, int64_t index) {
  engine::Random& rng = api_->mapgen().chunk_random();
  double r = rng.real();
  for (const PlantDef& def : registered_plants) {
    if (!def.check || !def.check(c, pos)) continue;
    if (r >= def.cover) {
      // Rescaled, so that the next accepting record meets a fresh uniform number.
      r = (r - def.cover) / (1 - def.cover);
      continue;
    }
    if (r >= def.density) return;
    if (def.grow) {
      def.grow(def.nodes, pos, data, area, index, c);
      return;
    }
    const auto& ids = def.nodes.ids;
    if (ids.empty()) return;
    if (def.nodes.kind == PlantNodes::Kind::name) {
      if (area.contains(index)) data[(size_t)index] = ids.front();
      return;
    }
    engine::content_t id = ids[(size_t)rng.integer(1, (int64_t)ids.size()) - 1];
    const int ystride = area.ystride();
    for (int k = 0; k < std::max(def.nodes.n, 1); ++k, index += ystride)
      if (area.contains(index)) data[(size_t)index] = id;
    return;
  }
}

void load_plants(engine::Api&, Tlm& t) {
  t.registered_plants.clear();
  t.plants_sorted = false;
  t.register_on_first_mapgen([&t] { t.sort_plants(); });
  // The trees' start-up defined leaves_colors first; this finds what it recorded.
  t.params.leaves_colors = t.define("leaves_colors", true);
  t.params.plants = t.define("plants", true);
  t.params.trees = t.define("trees", true);
}

}  // namespace tlm
