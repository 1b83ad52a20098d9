// The flower terrain script: the six flowers on grass for the engine's "v6" generator.
#include "engine/api/api.h"
#include "engine/mapgen/mapgen.h"
#include "games/quarnish/mods/flowers/flowers.h"

namespace flowers {

namespace {

constexpr const char* kFlowers[] = {"rose", "tulip", "dandelion_yellow", "geranium", "viola", "dandelion_white"};

engine::DecorationDef flower(const char* name) {
  engine::DecorationDef d;
  d.type = engine::DecorationDef::Type::simple;
  d.place_on = {"default:dirt_with_grass"};
  d.sidelen = 16;
  d.noise_params = engine::NoiseParams{
      .offset = 0, .scale = 0.006, .spread = {100, 100, 100}, .seed = 436, .octaves = 3, .persistence = 0.6};
  d.y_min = 1;
  d.y_max = 30;
  d.decoration = {std::string("flowers:") + name};
  return d;
}

}  // namespace

void load_mapgen(engine::Api& api, Flowers& f) {
  f.register_v6_decorations = [&api] {
    for (const char* name : kFlowers) api.mapgen().register_decoration(flower(name));
  };
  // Read once, while loading.
  if (api.mapgen().params().mg_name == "v6") f.register_v6_decorations();
}

}  // namespace flowers
