// The valley's ground: silt, red clay and the clayey, silty and sandy soil families, whose bare
// dirt grows grass, dry grass or snow in daylight and whose cover goes when it is shut off from
// light; and the base package's river water range and clay description.
#include <algorithm>
#include <cmath>

#include "engine/api/api.h"
#include "engine/core/numtext.h"
#include "engine/world/world.h"
#include "mods/tolvane_mapgen/blocks.h"
#include "mods/tolvane_mapgen/tlm.h"

namespace tlm {

namespace {

using engine::Pos;

struct Family {
  const char* word;  // "Clayey"
  const char* part;  // clayey
};
constexpr Family kFamilies[] = {{"Clayey", "clayey"}, {"Silty", "silty"}, {"Sandy", "sandy"}};

// The three covers of a family's dirt: name suffix, description suffix, top image, footstep.
struct Cover {
  const char* suffix;
  const char* words;
  const char* top;
  const char* side;
  const char* footstep;
  double gain;
};
constexpr Cover kCovers[] = {
    {"_with_grass", " with Grass", "default_grass.png", "default_grass_side.png", "default_grass_footstep", 0.25},
    {"_with_dry_grass", " with Dry Grass", "default_dry_grass.png", "default_dry_grass_side.png",
     "default_grass_footstep", 0.4},
    {"_with_snow", " with Snow", "default_snow.png", "default_snow_side.png", "default_snow_footstep", 0.25},
};

constexpr int kDaylight = 13;  // the light at which bare dirt takes a cover

bool lets_light_in(const engine::NodeDef& d) { return d.sunlight_propagates || d.paramtype == engine::ParamType::light; }

// The waterflow setting: a number, recorded as given; one that is not leaves the base range.
void set_river_water_range(engine::Api& api, Tlm& t) {
  std::string text = t.define("waterflow", "3");
  auto v = engine::parse_number(text);
  if (!v || !std::isfinite(*v)) {
    api.log().warning("[Tolvane Mapgen] waterflow = \"" + text +
                      "\" is not a number; river water keeps its base flowing range");
    if (const auto* d = api.registry().find_node("default:river_water_source")) t.waterflow = d->range();
    return;
  }
  t.waterflow = *v;
  // The engine's liquid levels hold ranges of 0 to 8.
  const int range = (int)std::clamp(std::floor(*v), 0.0, 8.0);
  for (const char* name : {"default:river_water_source", "default:river_water_flowing"})
    api.override_node(name, [range](engine::NodeDef& d) { d.liquid_range = range; });
}

void register_family(engine::Api& api, const Family& f) {
  const std::string dirt = std::string("tolvane_mapgen:dirt_") + f.part;
  const std::string image = std::string("tlm_dirt_") + f.part + ".png";
  const engine::Groups soil{{"crumbly", 3}, {"soil", 1}};
  api.register_node(dirt, cube(std::string(f.word) + " Dirt", {image}, soil, sounds(api, Sound::dirt)));
  for (const Cover& c : kCovers) {
    engine::SoundSet step;
    step.footstep = engine::SimpleSound{c.footstep, c.gain};
    auto def = cube(std::string(f.word) + " Dirt" + c.words, {c.top, image, image + "^" + c.side}, soil,
                    sounds(api, Sound::dirt, step));
    def.drop = engine::Drops::of(dirt);
    api.register_node(dirt + c.suffix, std::move(def));
  }

  engine::Api* a = &api;
  engine::AbmDef cover;
  cover.label = "tolvane_mapgen: cover " + dirt;
  cover.nodenames = {dirt};
  cover.interval = 2;
  cover.chance = 200;
  cover.action = [a, dirt](Pos pos, engine::Node, int, int) {
    const Pos up = pos + Pos{0, 1, 0};
    const engine::Node above = a->map().get_node(up);
    const engine::NodeDef& d = a->registry().node(above.content);
    if (d.unknown || !lets_light_in(d) || d.liquidtype != engine::LiquidType::none) return;
    if (a->world().get_node_light(up).value_or(0) < kDaylight) return;
    // The climate queries exist only in worlds of the current version.
    const Tlm* t = find(*a);
    const engine::Vec3 upv(up), here(pos);
    const char* suffix = "_with_grass";
    if (d.name == "default:snow" || (t && t->test_snow && t->test_snow(upv))) suffix = "_with_snow";
    else if (t && t->test_dry && t->test_dry(here)) suffix = "_with_dry_grass";
    a->map().set_node(pos, dirt + suffix);
  };
  api.world().register_abm(std::move(cover));

  engine::AbmDef uncover;
  uncover.label = "tolvane_mapgen: uncover " + dirt;
  uncover.nodenames = {dirt + "_with_grass", dirt + "_with_dry_grass"};
  uncover.interval = 2;
  uncover.chance = 20;
  uncover.action = [a, dirt](Pos pos, engine::Node, int, int) {
    const engine::Node above = a->map().get_node(pos + Pos{0, 1, 0});
    if (above.content == engine::CONTENT_IGNORE) return;
    const engine::NodeDef& d = a->registry().node(above.content);
    if (d.unknown) return;
    if (!lets_light_in(d) || d.liquidtype != engine::LiquidType::none) a->map().set_node(pos, dirt);
  };
  api.world().register_abm(std::move(uncover));
}

}  // namespace

void load_soils(engine::Api& api, Tlm& t) {
  set_river_water_range(api, t);
  for (const char* name : {"silt", "red_clay"}) {
    std::string n(name);
    std::string desc = n == "silt" ? "Silt" : "Red Clay";
    api.register_node("tolvane_mapgen:" + n,
                      cube(desc, {"tlm_" + n + ".png"}, {{"crumbly", 3}}, sounds(api, Sound::dirt)));
  }
  api.override_node("default:clay", [](engine::NodeDef& d) { d.description = "White Clay"; });
  for (const Family& f : kFamilies) register_family(api, f);
}

}  // namespace tlm
