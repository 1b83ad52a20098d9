// The generation script: the pack's biomes (and decorations) in place of every one registered
// before it. Ores stay.
#include "engine/mapgen/mapgen.h"
#include "mods/solvenna/common.h"
#include "mods/solvenna/solvenna.h"

namespace solvenna {

using namespace engine;

namespace {

struct BiomeRow {
  const char* name;
  const char* top;
  int depth_top;
  const char* filler;
  int depth_filler;
  int y_min, y_max;
  double heat, humidity;
};
constexpr BiomeRow kBiomes[] = {
    {"bamboo", "solvenna:bamboo_dirt", 1, "default:dirt", 5, 1, 71, 45, 75},
    {"mesa", "ornasse:red", 1, "ornasse:orange", 5, 2, 71, 25, 28},
    {"alpine", "default:dirt_with_snow", 1, "default:dirt", 2, 40, 90, 10, 40},
    {"healing", "default:dirt_with_snow", 1, "default:dirt", 2, 75, 140, 10, 40},
    {"snowy", "solvenna:cold_dirt", 1, "default:dirt", 2, 5, 40, 10, 40},
    {"frost", "solvenna:crystal_dirt", 1, "default:dirt", 5, 1, 71, 10, 40},
    {"grassy", "solvenna:green_dirt", 1, "default:dirt", 5, 1, 91, 13, 40},
    {"caves", "default:desert_stone", 3, "air", 8, 4, 41, 15, 25},
    {"grayness", "solvenna:gray_dirt", 1, "default:dirt", 5, 1, 41, 15, 30},
    {"grassytwo", "solvenna:green_dirt", 1, "default:dirt", 5, 1, 91, 15, 40},
    {"prairie", "solvenna:prairie_dirt", 1, "default:dirt", 5, 3, 26, 20, 40},
    {"jumble", "solvenna:green_dirt", 1, "default:dirt", 5, 1, 71, 25, 50},
    {"junglee", "solvenna:jungle_dirt", 1, "default:dirt", 5, 1, 71, 30, 60},
    {"desert", "default:desert_sand", 5, "default:desert_stone", 70, 3, 23, 35, 20},
    {"grove", "solvenna:grove_dirt", 1, "default:dirt", 5, 3, 23, 40, 60},
    {"mushroom", "solvenna:mushroom_dirt", 1, "default:dirt", 5, 1, 50, 45, 65},
    {"desertstone", "default:sandstone", 7, "default:desert_stone", 70, 3, 23, 50, 20},
    {"quicksand", "solvenna:quicksand2", 3, "default:gravel", 1, 1, 1, 50, 38},
    {"lake", "default:sand", 2, "default:gravel", 1, -31000, 3, 50, 40},
    {"plains", "solvenna:dry_dirt", 1, "default:dirt", 5, 3, 61, 55, 25},
    {"fiery", "solvenna:fiery_dirt", 1, "default:dirt", 5, 5, 65, 80, 10},
    {"sandclay", "default:sand", 3, "default:clay", 2, 1, 11, 65, 2},
};

}  // namespace

void load_mapgen_v7n(Api& api, Solvenna& s) {
  Mapgen& mg = api.mapgen();
  mg.clear_biomes();
  mg.clear_decorations();
  for (const BiomeRow& r : kBiomes) {
    if (s.biome_switch(r.name) != 1) continue;
    BiomeDef b;
    b.name = r.name;
    b.node_top = r.top;
    b.depth_top = r.depth_top;
    b.node_filler = r.filler;
    b.depth_filler = r.depth_filler;
    b.y_min = r.y_min;
    b.y_max = r.y_max;
    b.heat_point = r.heat;
    b.humidity_point = r.humidity;
    if (b.name == "lake") b.node_water = b.node_dust = "default:water_source";
    mg.register_biome(std::move(b));
  }
}

}  // namespace solvenna
