/*
 * Registers a fixed set of test nodes when a Content is constructed and keeps their ids as
 * members, so tests can compare ids directly. The constructor fills in each definition, with
 * lamp() and liquid() as helpers, and passes it through add(). Tests call add() themselves for
 * further nodes, which go into the same registry.
 */
#pragma once
// A small registry of nodes with the light and liquid properties the services care about.
#include <string>

#include "engine/content/registry.h"

namespace svc_test {

struct Content {
  engine::Registry reg;
  engine::content_t stone, glass, leaves, torch, lava_src, lava_flow, water_src, water_flow, river_src, river_flow,
      short_src, short_flow, plant;

  // Returns the id looked up by name after registering, so the name must be one the registry then
  // knows.
  engine::content_t add(const std::string& name, engine::NodeDef d) {
    reg.register_node(name, std::move(d));
    return *reg.content_id(name);
  }
  static engine::NodeDef lamp(int level) {
    engine::NodeDef d;
    d.paramtype = engine::ParamType::light;
    d.light_source = level;
    return d;
  }
  // A source and its flowing form; range and renewal unset keep the defaults.
  void liquid(const std::string& name, engine::content_t& src, engine::content_t& flow, std::optional<int> range,
              std::optional<bool> renewable, int viscosity = 1, int light = 0) {
    // Both forms carry both names, so the source can refer to the flowing node before that one is
    // registered in the second pass.
    for (int k = 0; k < 2; ++k) {
      engine::NodeDef d;
      d.drawtype = k == 0 ? engine::DrawType::liquid : engine::DrawType::flowingliquid;
      d.paramtype = engine::ParamType::light;
      d.walkable = false;
      d.buildable_to = true;
      d.liquidtype = k == 0 ? engine::LiquidType::source : engine::LiquidType::flowing;
      d.liquid_alternative_source = name + "_source";
      d.liquid_alternative_flowing = name + "_flowing";
      d.liquid_range = range;
      d.liquid_renewable = renewable;
      d.liquid_viscosity = viscosity;
      d.light_source = light;
      (k == 0 ? src : flow) = add(name + (k == 0 ? "_source" : "_flowing"), d);
    }
  }

  Content() {
    stone = add("t:stone", {});
    engine::NodeDef g;
    g.drawtype = engine::DrawType::glasslike;
    g.paramtype = engine::ParamType::light;
    g.sunlight_propagates = true;
    glass = add("t:glass", g);
    // Takes light like glass, but does not ask for sunlight to propagate.
    engine::NodeDef l;
    l.paramtype = engine::ParamType::light;
    leaves = add("t:leaves", l);
    engine::NodeDef t = lamp(13);
    t.sunlight_propagates = true;
    t.walkable = false;
    torch = add("t:torch", t);
    engine::NodeDef p;
    p.drawtype = engine::DrawType::plantlike;
    p.paramtype = engine::ParamType::light;
    p.sunlight_propagates = true;
    p.walkable = false;
    p.floodable = true;
    plant = add("t:plant", p);
    liquid("t:water", water_src, water_flow, std::nullopt, std::nullopt);
    // Ranges 2 and 1 keep the flows short, and neither liquid renews its sources.
    liquid("t:river", river_src, river_flow, 2, false);
    liquid("t:short", short_src, short_flow, 1, false);
    // Thick and glowing: viscosity 7, light 13 like the torch.
    liquid("t:lava", lava_src, lava_flow, std::nullopt, false, 7, 13);
  }
};

}  // namespace svc_test
