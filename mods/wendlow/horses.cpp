// Rideable horses: placed from an item, mounted with a right-click, steered with the rider's
// keys, picked up again with a punch.
#include <cmath>
#include <numbers>

#include "engine/api/api.h"
#include "engine/core/numtext.h"
#include "engine/entities/entities.h"
#include "engine/players/player.h"
#include "mods/wendlow/wendlow.h"

namespace wendlow {

using engine::Entity;
using engine::ObjectPtr;
using engine::Vec3;

namespace {

// Speeds are in nodes per second, but the brake, the friction and most of the turn are added once
// per step, whatever its length.
constexpr double kTopSpeed = 4.5, kBrake = 0.1, kFriction = 0.02, kTurn = std::numbers::pi / 120;

struct Horse {
  ObjectPtr driver;  // not saved: a loaded horse has no rider
  double v = 0;
};

// Creates the state on first use, so whichever callback comes first finds a horse with no rider
// and speed 0.
Horse& horse(Entity& e) {
  if (!e.state) e.state = std::make_shared<Horse>();
  return *static_cast<Horse*>(e.state.get());
}

bool walkable_at(engine::Api& api, Vec3 pos) {
  auto n = api.map().get_node_or_nothing(engine::round_pos(pos));
  if (!n) return false;
  const engine::NodeDef& d = api.registry().node(n->content);
  return !d.unknown && d.name != "ignore" && d.walkable;
}

void step(engine::Api& api, double push, Entity& e, double t) {
  Horse& h = horse(e);
  // A rider who left the game rides no more.
  if (h.driver && !h.driver->valid()) h.driver = nullptr;
  // The speed is read back from the real velocity, so a collision that slowed the horse counts. A
  // length has no direction, so the stored sign says whether it was going backwards.
  h.v = get_v(e.velocity) * get_sign(h.v);
  if (h.driver) {
    const engine::PlayerControls& c = static_cast<engine::Player&>(*h.driver).controls;
    if (c.up) h.v += push;
    // Holding down past a standstill reverses: from 0 the speed goes to -0.1, then friction brings
    // it to -0.08.
    if (c.down) h.v -= kBrake;
    if (c.left) e.yaw += kTurn + t * kTurn;
    if (c.right) e.yaw -= kTurn + t * kTurn;
    if (c.jump && is_ground(api, e.get_pos() - Vec3{0, 0.5, 0})) {
      Vec3 p = e.get_pos();
      // A jump is a move, not a push: from y 0.5 the horse is set to y 4 and then falls.
      p.y = std::floor(p.y) + 4;
      e.set_pos(p);
      e.velocity = get_velocity(h.v, e.yaw, 0);
    }
  }
  int s = get_sign(h.v);
  h.v -= kFriction * s;
  // Friction that crosses or reaches zero means a stop: 0.01 becomes -0.01, the sign flips, and
  // the horse stands still instead of creeping back and forth.
  if (get_sign(h.v) != s) {
    e.velocity = {0, 0, 0};
    h.v = 0;
    return;
  }
  if (std::abs(h.v) > kTopSpeed) h.v = kTopSpeed * get_sign(h.v);
  Vec3 p = e.get_pos() - Vec3{0, 0.5, 0};
  if (!is_ground(api, p)) {
    // Walkable nodes outside the crumbly group, such as stone, halt the horse. Over air or an
    // unloaded node it keeps its speed and falls.
    if (walkable_at(api, p)) h.v = 0;
    e.acceleration = {0, -10, 0};
    e.velocity = get_velocity(h.v, e.yaw, e.velocity.y);
  } else if (is_ground(api, e.get_pos() + Vec3{0, 0.5, 0})) {
    // Sunk into the ground: it rises.
    e.acceleration = {0, 3, 0};
    double vy = std::min(e.velocity.y, 2.0);
    if (vy < 0) e.acceleration = {0, 10, 0};
    e.velocity = get_velocity(h.v, e.yaw, vy);
  } else {
    e.acceleration = {0, 0, 0};
    // A slow vertical speed counts as landed, and the height snaps to the node's top: 0.51 becomes
    // 0.5. A faster one is kept until it dies down.
    if (std::abs(e.velocity.y) < 1) {
      Vec3 q = e.get_pos();
      q.y = std::floor(q.y) + 0.5;
      e.set_pos(q);
      e.velocity = get_velocity(h.v, e.yaw, 0);
    } else {
      e.velocity = get_velocity(h.v, e.yaw, e.velocity.y);
    }
  }
}

}  // namespace

bool is_ground(engine::Api& api, Vec3 pos) {
  auto n = api.map().get_node_or_nothing(engine::round_pos(pos));
  return n && engine::get_group(api.registry().node(n->content).groups, "crumbly") != 0;
}

int get_sign(double v) { return v == 0 ? 0 : v > 0 ? 1 : -1; }

Vec3 get_velocity(double speed, double yaw, double vertical) {
  return {std::cos(yaw) * speed, vertical, std::sin(yaw) * speed};
}

// Leaves out the vertical part, so falling never counts as riding speed. The result is never
// negative, hence the separate get_sign.
double get_v(Vec3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }

engine::EntityDef horse_entity(engine::Api& api, const std::string& name, const std::string& texture, double push) {
  engine::Api* a = &api;
  engine::EntityDef d;
  d.physical = true;
  d.collide_with_objects = true;
  d.collisionbox = {-0.4, -0.01, -0.4, 0.4, 1, 0.4};
  d.visual = "mesh";
  d.mesh = "mobs_horseh1.x";
  d.visual_size = {1, 1};
  d.textures = {texture};
  d.stepheight = 1.1;
  d.on_activate = [](Entity& e, const std::string& data, double) {
    e.armor_groups["immortal"] = 1;
    // Only a finite decimal number counts; anything else leaves the speed at 0.
    auto v = engine::parse_number(data);
    horse(e).v = v && std::isfinite(*v) ? *v : 0;
  };
  d.get_staticdata = [](Entity& e) { return engine::fmt_num(horse(e).v); };
  d.on_step = [a, push](Entity& e, double t) { step(*a, push, e, t); };
  d.on_rightclick = [a](Entity& e, ObjectPtr clicker) {
    if (!engine::is_player(clicker)) return;
    Horse& h = horse(e);
    // Repeated from step, so that a horse whose rider has left can be mounted before its next
    // step.
    if (h.driver && !h.driver->valid()) h.driver = nullptr;
    if (h.driver == clicker) {
      h.driver = nullptr;
      a->entities().detach(clicker);
    } else if (!h.driver) {
      h.driver = clicker;
      a->entities().attach(clicker, e.shared_from_this(), {0, 5, 0}, {0, 0, 0});
      e.yaw = static_cast<engine::Player&>(*clicker).look_yaw();
    }
  };
  // Any punch picks it up; a player without room in "main" leaves it standing.
  d.on_punch = [name](Entity& e, ObjectPtr puncher, double) {
    if (engine::is_player(puncher)) {
      auto& inv = static_cast<engine::Player&>(*puncher).inventory;
      engine::ItemStack item(name);
      if (!inv.room_for_item("main", item)) return;
      inv.add_item("main", item);
    }
    e.remove();
  };
  return d;
}

std::optional<engine::ItemStack> release(engine::Api& api, engine::ItemStack stack, const engine::PointedThing& pt) {
  if (pt.type != engine::PointedThing::Type::node || stack.empty()) return stack;
  // The item's name is also the entity's name, so both must be registered alike. The item is used
  // up only when the entity was really added.
  if (api.entities().add_entity(Vec3(pt.above), stack.name)) stack.take(1);
  return stack;
}

}  // namespace wendlow
