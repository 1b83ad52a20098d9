/*
 * Registers dry and wet farm soil, two hoes that till ground into the dry kind, and a periodic
 * action that moves soil between wet, dry and dirt. The soil group rating ties them together: a
 * hoe accepts only rating 1, while the soils registered here carry 2 and 3. The action asks a
 * water search whose table of water ids is kept between runs and rebuilt when the registry's
 * generation changes. The handlers keep a pointer to the Api, so it must outlive them.
 */
#include "games/quarnish/mods/farming/soil.h"

#include <memory>

#include "engine/api/api.h"
#include "engine/entities/object.h"
#include "engine/map/nodequery.h"
#include "engine/world/world.h"
#include "games/quarnish/mods/default/default.h"

namespace farming {

using namespace engine;

namespace {

constexpr int kWaterReach = 3;  // soil this near water gets wet

// Whether a node of group "water" lies within kWaterReach of p. The ids are taken again whenever
// a definition changed since the last look.
struct WaterNear {
  uint64_t generation = UINT64_MAX;
  std::vector<bool> water;
  bool operator()(Api& api, Pos p) {
    const Registry& reg = api.registry();
    if (generation != reg.generation()) {
      water.assign(reg.content_count(), false);
      for (size_t id = 0; id < water.size(); ++id) {
        const NodeDef& d = reg.node((content_t)id);
        water[id] = !d.unknown && get_group(d.groups, "water") != 0;
      }
      generation = reg.generation();
    }
    // A cube of 7 x 7 x 7 cells, up to 343 lookups, with height counted like the sides: water 3
    // below and 3 across still wets the soil. Cells that give no node count as dry.
    for (int z = -kWaterReach; z <= kWaterReach; ++z)
      for (int y = -kWaterReach; y <= kWaterReach; ++y)
        for (int x = -kWaterReach; x <= kWaterReach; ++x) {
          auto n = api.map().get_node_or_nothing(p + Pos{x, y, z});
          if (n && n->content < water.size() && water[n->content]) return true;
        }
    return false;
  }
};

// Tilling: plain soil (dirt, grass-topped dirt) with air above becomes farming:soil.
std::optional<ItemStack> till(Api& api, ItemStack stack, const ObjectPtr& user, const PointedThing& pt, int uses) {
  if (pt.type != PointedThing::Type::node) return std::nullopt;
  Map& map = api.map();
  const Pos under = pt.under;
  const NodeDef* def = node_def_at(map, under);
  // Exactly 1, not merely non-zero: farming:soil (2) and farming:soil_wet (3) would otherwise be
  // tilled again, which would dry wet soil and wear the hoe for nothing.
  if (!def || get_group(def->groups, "soil") != 1) return std::nullopt;
  auto above = map.get_node_or_nothing(under + Pos{0, 1, 0});
  if (!above || above->content != CONTENT_AIR) return std::nullopt;
  const std::string name = player_name_of(user);
  // Asked after the ground and air checks, so a violation is recorded only for a use that would
  // otherwise have tilled.
  if (api.world().is_protected(under, name)) {
    api.world().record_protection_violation(under, name);
    return std::nullopt;
  }
  if (!map.set_node(under, "farming:soil")) return std::nullopt;
  SoundParams sp;
  sp.pos = Vec3{(double)under.x, (double)under.y, (double)under.z};
  sp.gain = 0.5;
  api.world().sound_play("default_dig_crumbly", sp);
  // The wooden hoe, with 30 uses, gains 65535 / 30 = 2184 wear and the stone one, with 90, gains
  // 728; the division drops the remainder. A failed set_node has already returned, so only a real
  // change wears the tool.
  if (!api.settings().get_bool_or("creative_mode", false)) stack.add_wear(65535 / uses);
  return stack;
}

}  // namespace

void register_soil(Api& api) {
  const default_::Default* base = api.tables().find<default_::Default>("default");
  struct Soil {
    const char* name;
    const char* description;
    const char* top;
    const char* side;
    Groups groups;
  };
  const Soil soils[] = {
      {"farming:soil", "Soil", "farming_soil.png", "default_dirt.png",
       {{"crumbly", 3}, {"soil", 2}, {"not_in_creative_inventory", 1}}},
      {"farming:soil_wet", "Wet Soil", "farming_soil_wet.png", "default_dirt.png^farming_soil_wet_side.png",
       {{"crumbly", 3}, {"soil", 3}, {"wet", 1}, {"not_in_creative_inventory", 1}}},
  };
  for (const Soil& s : soils) {
    NodeDef d;
    d.description = s.description;
    d.tiles = {s.top, "default_dirt.png", s.side};
    d.groups = s.groups;
    d.drop = Drops::of("default:dirt");
    if (base) d.sounds = base->node_sound_dirt_defaults({});
    api.register_node(s.name, std::move(d));
  }

  struct Hoe {
    const char* material;
    const char* description;
    const char* head;  // what the two cells over the sticks hold
    int uses;
  };
  Api* a = &api;
  for (Hoe h : {Hoe{"wood", "Wooden Hoe", "group:wood", 30}, Hoe{"stone", "Stone Hoe", "group:stone", 90}}) {
    const std::string name = std::string("farming:hoe_") + h.material;
    ItemDef d;
    d.description = h.description;
    d.inventory_image = std::string("farming_tool_") + h.material + "hoe.png";
    d.stack_max = 1;
    int uses = h.uses;
    d.on_use = [a, uses](ItemStack stack, ObjectPtr user, const PointedThing& pt) {
      return till(*a, std::move(stack), user, pt, uses);
    };
    api.register_tool(name, std::move(d));
    CraftDef c;
    c.output = name;
    c.recipe = {{h.head, h.head}, {"", "group:stick"}, {"", "group:stick"}};
    api.register_craft(std::move(c));
  }

  // Soil near water gets wet; away from water wet soil dries, and dry soil with nothing planted
  // on it goes back to dirt.
  auto near = std::make_shared<WaterNear>();
  AbmDef wet;
  wet.label = "soil wets and dries";
  wet.nodenames = {"farming:soil", "farming:soil_wet"};
  wet.interval = 15;
  wet.chance = 4;
  // Copies of this action share one WaterNear through the pointer, so the id table is not built
  // again for each copy.
  wet.action = [a, near](Pos p, Node n, int, int) {
    const bool is_wet = a->registry().node_name(n.content) == "farming:soil_wet";
    if ((*near)(*a, p)) {
      if (!is_wet) a->map().set_node(p, "farming:soil_wet");
      return;
    }
    // Drying takes two runs: wet soil first becomes farming:soil whatever stands above it, and
    // only a later run may turn that to dirt.
    if (is_wet) {
      a->map().set_node(p, "farming:soil");
      return;
    }
    // Something planted keeps the soil (so does a part of the map not loaded).
    const NodeDef* above = node_def_at(a->map(), p + Pos{0, 1, 0});
    if (!above || get_group(above->groups, "plant") != 0) return;
    a->map().set_node(p, "default:dirt");
  };
  api.world().register_abm(std::move(wet));
}

}  // namespace farming
