#pragma once
// A world in memory with a handful of terrain blocks registered, for generation tests that must
// not depend on any package.
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/api/api.h"
#include "engine/mapgen/mapgen.h"
#include "engine/mapgen/terrain.h"

namespace gen_test {

struct GenWorld {
  std::unique_ptr<engine::Api> api;

  explicit GenWorld(std::string mg_name = "v7", uint64_t seed = 42) {
    engine::WorldFolder f;
    f.path = "";
    f.mg_name = std::move(mg_name);
    f.seed = seed;
    api = std::make_unique<engine::Api>(std::move(f), engine::Settings());
    for (const char* n : {"default:stone", "default:dirt", "default:dirt_with_grass", "default:sand", "default:gravel",
                          "default:stone_with_coal", "default:clay", "default:desert_stone", "test:flower",
                          "test:papyrus", "test:top", "test:marker"})
      node(n);
    // A liquid pair: the sea's water and what flows from it.
    for (const char* name : {"default:water_source", "default:water_flowing"}) {
      engine::NodeDef water;
      water.drawtype = engine::DrawType::liquid;
      water.paramtype = engine::ParamType::light;
      water.walkable = false;
      water.buildable_to = true;
      water.liquidtype = std::string(name).ends_with("_source") ? engine::LiquidType::source : engine::LiquidType::flowing;
      water.liquid_alternative_source = "default:water_source";
      water.liquid_alternative_flowing = "default:water_flowing";
      api->register_node(name, water);
    }
    engine::NodeDef sea;
    sea.liquidtype = engine::LiquidType::source;
    sea.walkable = false;
    api->register_node("test:sea", sea);
  }

  engine::NodeDef& node(const std::string& name) { return api->register_node(name, engine::NodeDef()); }
  engine::content_t id(const std::string& name) const { return *api->registry().content_id(name); }
  engine::Mapgen& mg() { return api->mapgen(); }
  engine::Map& map() { return api->map(); }
  std::string name_at(engine::Pos p) { return api->registry().node_name(map().get_node(p).content); }
  // Ends loading: the terrain set-up handlers run.
  void loaded() { api->mapgen().on_loaded(); }
  // Generates the chunk that holds `p` and returns its minimum position.
  engine::Pos generate_at(engine::Pos p) {
    mg().ensure_generated(p, p);
    return mg().chunk_min_of(mg().chunk_of_node(p));
  }
};

// The minimum of a chunk of the surface layer near the origin whose columns are a good part dry
// lowland and a good part sea floor.
inline engine::Pos shore_chunk(uint64_t seed) {
  for (int r = 0; r <= 40; ++r)
    for (int cz = -r; cz <= r; ++cz)
      for (int cx = -r; cx <= r; ++cx) {
        if (std::max(std::abs(cx), std::abs(cz)) != r) continue;
        engine::Pos minp = engine::Mapgen::chunk_min({cx, 0, cz});
        int dry = 0, wet = 0;
        for (int x = 0; x < 80; x += 4)
          for (int z = 0; z < 80; z += 4) {
            int s = engine::LandShape::surface_at(seed, minp.x + x, minp.z + z);
            dry += s >= 5 && s <= 20;
            wet += s <= -2 && s >= -15;
          }
        if (dry > 80 && wet > 80) return minp;
      }
  return engine::Mapgen::chunk_min({0, 0, 0});
}

}  // namespace gen_test
