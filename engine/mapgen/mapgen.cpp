// Provisional: registration only. The chunk pipeline replaces this.
#include "engine/mapgen/mapgen.h"

#include <algorithm>

#include "engine/api/api.h"

namespace engine {

bool MapgenParams::has_flag(const std::string& f) const {
  return std::find(flags.begin(), flags.end(), f) != flags.end();
}

Mapgen::Mapgen(Api& api) : api_(api) {
  params_.mg_name = api.world_folder().mg_name;
  params_.seed = api.world_folder().seed;
  params_.chunksize = api.world_folder().chunksize;
}
Mapgen::~Mapgen() = default;

void Mapgen::register_ore(OreDef def) { ores_.push_back(std::move(def)); }
void Mapgen::clear_ores() { ores_.clear(); }
void Mapgen::register_biome(BiomeDef def) { biomes_.push_back(std::move(def)); }
void Mapgen::clear_biomes() { biomes_.clear(); }
void Mapgen::register_decoration(DecorationDef def) { decorations_.push_back(std::move(def)); }
void Mapgen::clear_decorations() { decorations_.clear(); }

void Mapgen::register_on_generated(GeneratedHandler h, bool at_head) {
  if (at_head) handlers_.insert(handlers_.begin(), std::move(h));
  else handlers_.push_back(std::move(h));
}

void Mapgen::register_on_mapgen_init(std::function<void(MapgenParams&)> h) { init_handlers_.push_back(std::move(h)); }

void Mapgen::on_loaded() {
  for (auto& h : init_handlers_) h(params_);
}

VoxelManip* Mapgen::chunk_buffer() { return current_; }

Pos Mapgen::chunk_of(Pos n, int cs) {
  int side = cs * 16, off = -32;  // chunks of cs blocks aligned at -32 + side * k
  (void)off;
  return {floor_div(n.x + 32, side), floor_div(n.y + 32, side), floor_div(n.z + 32, side)};
}

Pos Mapgen::chunk_min(Pos c, int cs) {
  int side = cs * 16;
  return {c.x * side - 32, c.y * side - 32, c.z * side - 32};
}

}  // namespace engine
