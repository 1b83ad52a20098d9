// The creatures framework: each creature an entity that walks, follows, fights, takes harm,
// dies with its drops and spawns by a block action.
#include <cmath>
#include <numbers>

#include <nlohmann/json.hpp>

#include "engine/api/api.h"
#include "engine/content/damage.h"
#include "engine/entities/entities.h"
#include "engine/players/players.h"
#include "engine/world/world.h"
#include "games/quarnish/mods/beasts/beasts.h"

namespace beasts {

using engine::Entity;
using engine::ObjectPtr;
using engine::Pos;
using engine::Vec3;

namespace {

constexpr double kGravity = -10;

// What a creature is doing, kept for the instance (not saved: it starts again standing).
struct Brain {
  // One of stand, walk, run or punch; step carries it over to the next step and set_animation
  // picks the frame range by it.
  std::string state = "stand";
  double second = 0;      // time toward the next once-a-second check
  double attack = 0;      // time since the last bite
  std::weak_ptr<engine::Object> attacker;  // who hurt it last
};

// Made on first use, because a punch can reach a creature before its first step. The cast is
// unchecked, so a creature's e.state must never hold anything but a Brain.
Brain& brain(Entity& e) {
  if (!e.state) e.state = std::make_shared<Brain>();
  return *static_cast<Brain*>(e.state.get());
}

double distance(Vec3 a, Vec3 b) {
  Vec3 d = a - b;
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// The nearest valid player within `range` for which `wanted` holds, or null.
engine::PlayerPtr nearest_player(engine::Api& api, Vec3 at, double range,
                                 const std::function<bool(const engine::Player&)>& wanted) {
  engine::PlayerPtr best;
  // Starts at the range and shrinks with each player accepted: with range 10 and players at 8 and
  // then 5, both pass and the one at 5 is returned. At equal distances the later one wins.
  double best_d = range;
  for (const engine::PlayerPtr& p : api.players().connected()) {
    double d = distance(p->get_pos(), at);
    if (p->hp > 0 && d <= best_d && wanted(*p)) best = p, best_d = d;
  }
  return best;
}

void set_animation(Entity& e, const CreatureDef& def, const std::string& state) {
  if (!def.animation) return;
  const Animation& a = *def.animation;
  const Range* r = state == "walk" ? &a.walk : state == "run" ? &a.run : state == "punch" ? &a.punch : &a.stand;
  // A missing range falls back: run to walk, anything else to stand; with no stand range either,
  // the animation stays as it was. The run speed goes only with real run frames, so running on
  // walk frames plays at speed_normal.
  if (!*r) r = state == "run" && a.walk ? &a.walk : &a.stand;
  if (!*r) return;
  double speed = state == "run" && a.run ? a.speed_run : a.speed_normal;
  e.animation = {(*r)->first, (*r)->second, speed};
}

void face(Entity& e, Vec3 to) {
  Vec3 d = to - e.get_pos();
  // Straight above or below there is no direction to take, so the old yaw stays; atan2(0, 0) would
  // snap it to 0. Yaw 0 points along +x, which the cos and sin of the velocity in step rely on.
  if (d.x != 0 || d.z != 0) e.yaw = std::atan2(d.z, d.x);
}

// Harm from where it stands, once a second: water, lava and light.
int surroundings_damage(engine::Api& api, const CreatureDef& def, Entity& e) {
  // Half a node up, so that a creature on the ground reads the cell it stands in and not the
  // floor: spawned in the cell at y 10 it is at 9.51, and 10.01 rounds to 10.
  Pos cell = engine::round_pos(e.get_pos() + Vec3{0, 0.5, 0});
  int harm = 0;
  if (auto n = api.map().get_node_or_nothing(cell)) {
    const engine::NodeDef& nd = api.registry().node(n->content);
    if (engine::get_group(nd.groups, "water") != 0) harm += def.water_damage;
    if (engine::get_group(nd.groups, "lava") != 0) harm += def.lava_damage;
  }
  if (def.light_damage > 0)
    if (auto light = api.world().get_node_light(cell); light && *light >= 8) harm += def.light_damage;
  return harm;
}

// Needs def.damage to hold a value; step picks a target only when it does. Player and entity
// health go through different owners, and the entity call also passes the biter along.
void bite(engine::Api& api, const CreatureDef& def, Entity& e, const ObjectPtr& victim) {
  engine::ToolCaps caps;
  caps.full_punch_interval = 1;
  caps.damage_groups = {{"fleshy", *def.damage}};
  set_animation(e, def, "punch");
  if (auto* p = dynamic_cast<engine::Player*>(victim.get()); p && p->valid()) {
    int d = engine::punch_damage(caps, p->armor_groups, 1.0);
    if (d != 0) api.players().set_hp(*p, p->hp - d);
  } else if (auto* t = dynamic_cast<Entity*>(victim.get()); t && t->valid()) {
    api.entities().set_hp(*t, t->hp - engine::punch_damage(caps, t->armor_groups, 1.0), e.shared_from_this());
  }
}

void step(engine::Api& api, const CreatureDef& def, Entity& e, double dtime) {
  Brain& b = brain(e);
  e.acceleration = {0, kGravity, 0};
  b.second += dtime;
  b.attack += dtime;
  bool tick = b.second + 1e-9 >= 1;  // ten steps of 0.1 make 0.9999999999999999
  // Back to zero rather than down by one: a single step of 2.5 s gives one tick, not two.
  if (tick) b.second = 0;
  Vec3 at = e.get_pos();
  double range = def.view_range.value_or(0);

  ObjectPtr target;
  if (def.attack_type == "dogfight" && def.damage) {
    if (def.type == "monster") {
      target = nearest_player(api, at, range, [](const engine::Player&) { return true; });
    } else if (ObjectPtr a = b.attacker.lock(); a && a->valid() && distance(a->get_pos(), at) <= std::max(range, 1.0) * 2) {
      target = a;
    }
  }
  ObjectPtr leader;
  // Following gives way to fighting. The test for an empty follow keeps a creature without one
  // from matching an empty item name.
  if (!target && !def.follow.empty() && range > 0)
    leader = nearest_player(api, at, range, [&](const engine::Player& p) { return p.wielded_item().name == def.follow; });

  double speed = 0;
  std::string state = b.state;
  if (target) {
    face(e, target->get_pos());
    if (distance(target->get_pos(), at) > kAttackReach) {
      speed = def.run_velocity.value_or(def.walk_velocity);
      state = def.run_velocity ? "run" : "walk";
    } else {
      state = "punch";
      // The attack time also runs while the creature chases or wanders, so the first bite usually
      // lands as soon as it is in reach, and later ones a second apart.
      if (b.attack + 1e-9 >= 1) {
        b.attack = 0;
        bite(api, def, e, target);
      }
    }
  } else if (leader) {
    face(e, leader->get_pos());
    bool far = distance(leader->get_pos(), at) > kAttackReach;
    speed = far ? def.walk_velocity : 0;
    state = far ? "walk" : "stand";
  } else {
    // Run and punch are left over from a target now gone. A walk left over from following goes on
    // in the same direction until a draw below ends it.
    if (state != "stand" && state != "walk") state = "stand";
    // Now and then it stops, or sets off in a new direction.
    if (tick && api.random().integer(1, 4) == 1) {
      state = state == "walk" ? "stand" : "walk";
      if (state == "walk") e.yaw = api.random().integer(0, 359) * std::numbers::pi / 180.0;
    }
    speed = state == "walk" ? def.walk_velocity : 0;
  }
  b.state = state;
  // Horizontal speed is rewritten every step, so a push from elsewhere lasts until the next one at
  // most; the vertical part is kept so that gravity can build up.
  e.velocity = {std::cos(e.yaw) * speed, e.velocity.y, std::sin(e.yaw) * speed};
  set_animation(e, def, state);

  if (tick) {
    if (!def.sound_random.empty() && api.random().integer(1, 30) == 1) {
      engine::SoundParams sp;
      sp.object = e.shared_from_this();
      sp.pos = e.get_pos();
      api.world().sound_play(def.sound_random, sp);
    }
    // Kept last because this can kill the creature, and everything above still works on it.
    if (int harm = surroundings_damage(api, def, e); harm > 0) api.entities().set_hp(e, e.hp - harm);
  }
}

// The keys must match those restore reads. The Brain is left out.
std::string staticdata(const Entity& e) {
  nlohmann::json j{{"hp", e.hp}, {"fields", e.fields}, {"textures", e.textures}, {"mesh", e.mesh}};
  return j.dump();
}

void restore(Entity& e, const std::string& data) {
  if (data.empty()) return;
  // With exceptions off, broken text gives a value that is not an object, and the creature keeps
  // its defaults. Below, each entry of the wrong type is skipped by itself.
  nlohmann::json j = nlohmann::json::parse(data, nullptr, false);
  if (!j.is_object()) return;
  // Saved health of 0 or less comes back as 1.
  if (j.contains("hp") && j["hp"].is_number_integer()) e.hp = std::max(1, j["hp"].get<int>());
  if (j.contains("fields") && j["fields"].is_object())
    for (auto& [k, v] : j["fields"].items())
      if (v.is_string()) e.fields[k] = v.get<std::string>();
  // Textures are replaced as a whole, while saved fields are merged over those already there.
  if (j.contains("textures") && j["textures"].is_array()) {
    std::vector<std::string> t;
    for (auto& v : j["textures"])
      if (v.is_string()) t.push_back(v.get<std::string>());
    e.textures = t;
  }
  if (j.contains("mesh") && j["mesh"].is_string()) e.mesh = j["mesh"].get<std::string>();
}

void drop_all(engine::Api& api, const CreatureDef& def, Entity& e) {
  for (const Drop& d : def.drops) {
    if (d.chance > 1 && api.random().integer(1, d.chance) != 1) continue;
    // Without a real span the count is min and no number is drawn. A min of 0 can give nothing
    // even after the chance draw succeeded.
    int count = d.max > d.min ? (int)api.random().integer(d.min, d.max) : d.min;
    if (count > 0) api.world().add_item(e.get_pos(), engine::ItemStack(d.name, count));
  }
}

void spawn_pass(engine::Api& api, const SpawnRule& rule, Pos pos) {
  Pos above = pos + Pos{0, 1, 0};
  if (above.y > rule.max_height) return;
  engine::Map& map = api.map();
  // Only what is in memory: a pass never loads or generates map.
  if (!map.get_block_in_memory(engine::block_of(above))) return;
  if (map.get_node(above).content != engine::CONTENT_AIR) return;
  auto light = api.world().get_node_light(above);
  // Both light limits are inclusive; a cell whose light is unknown spawns nothing.
  if (!light || *light > rule.max_light || *light < rule.min_light) return;
  int kin = 0;
  for (const ObjectPtr& o : api.entities().objects_inside_radius(Vec3(above), kSpawnRadius))
    if (auto* e = dynamic_cast<Entity*>(o.get()); e && e->name() == rule.name) ++kin;
  if (kin >= rule.active_object_count) return;
  // Just above the floor: the cell at y 10 begins at 9.5, and the creature starts at 9.51.
  api.entities().add_entity(Vec3{(double)above.x, above.y - 0.49, (double)above.z}, rule.name);
}

}  // namespace

void load(engine::Api& api) {
  Beasts& t = api.tables().create<Beasts>("beasts");
  engine::Api* a = &api;
  t.register_creature = [a, &t](const std::string& name, CreatureDef record) {
    auto& slot = t.creatures[name];
    // A name registered again replaces its record but keeps its one place in the order.
    if (!slot) t.order.push_back(name);
    slot = std::make_unique<CreatureDef>(std::move(record));
    // The callbacks below hold this raw pointer. The record has its own heap allocation, so adding
    // other creatures does not move it.
    const CreatureDef* def = slot.get();
    engine::EntityDef d;
    d.hp_max = def->hp_max;
    d.physical = true;
    d.collide_with_objects = true;
    d.collisionbox = def->collisionbox;
    d.visual = def->visual;
    d.mesh = def->mesh;
    d.textures = def->textures;
    d.stepheight = 1.1;
    d.on_activate = [def](Entity& e, const std::string& data, double) {
      // Armor is not saved, so it is set from the record at every activation.
      e.armor_groups = {{"fleshy", def->armor}};
      e.acceleration = {0, kGravity, 0};
      restore(e, data);
      set_animation(e, *def, "stand");
    };
    d.get_staticdata = [](Entity& e) { return staticdata(e); };
    d.on_step = [a, def](Entity& e, double dtime) { step(*a, *def, e, dtime); };
    // The engine deals the punch's damage through the armor groups after this handler.
    d.on_punch = [](Entity& e, ObjectPtr puncher, double) {
      // Only players are remembered, so an animal does not fight back against other creatures.
      if (engine::is_player(puncher)) brain(e).attacker = puncher;
    };
    d.on_rightclick = [def](Entity& e, ObjectPtr clicker) {
      if (def->on_rightclick) def->on_rightclick(e, std::move(clicker));
    };
    d.on_death = [a, def](Entity& e, ObjectPtr) { drop_all(*a, *def, e); };
    a->entities().register_entity(name, std::move(d));
  };
  t.register_spawn = [a, &t](const std::string& name, std::vector<std::string> nodes, int max_light, int min_light,
                             int chance, int active_object_count, int max_height) {
    SpawnRule& r = t.spawns[name];
    // nodes is moved away here, which is why the definition below reads r.nodes.
    r = {name, std::move(nodes), max_light, min_light, chance, active_object_count, max_height};
    engine::AbmDef d;
    d.label = "spawn " + name;
    // The air above is the action's own test: the engine's neighbour test could load stored
    // blocks next to a loaded one, and a pass never loads map.
    d.nodenames = r.nodes;
    d.interval = kSpawnInterval;
    d.chance = chance;
    d.sparse = true;  // 1 in thousands over every loaded spawn block: one draw per spawn
    // Addresses in a std::map stay put when other names are added, so the action can keep this
    // pointer.
    const SpawnRule* rule = &r;
    d.action = [a, rule](Pos p, engine::Node, int, int) { spawn_pass(*a, *rule, p); };
    a->world().register_abm(std::move(d));
  };
}

}  // namespace beasts
