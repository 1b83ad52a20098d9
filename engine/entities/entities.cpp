/*
 * Keeps the live entities in one list and carries them to and from the map blocks that store them.
 * A step activates what newly loaded blocks hold, runs physics and on_step for each entity, drops
 * the removed ones and then moves attached objects to their parents. Removing an entity only makes
 * it invalid; it stays in the list until the end of a step, so lookups test valid(). Callbacks may
 * add, remove or re-register entities at any time, which is why loops that run them walk copies.
 * store_all must run before the map saves, since activation takes the entities out of their
 * blocks.
 */
#include "engine/entities/entities.h"
#include "engine/players/services.h"
#include "engine/core/log.h"
#include "engine/players/players.h"

#include <algorithm>
#include <cmath>

#include "engine/content/damage.h"
#include "engine/players/players.h"

namespace engine {

namespace {

// Boxes that only touch do not overlap: a box resting at y 0.5 on a node whose top is 0.5 must
// still slide sideways.
constexpr double kOverlapSlack = 1e-9;

double& axis_of(Vec3& v, int a) { return a == 0 ? v.x : a == 1 ? v.y : v.z; }
double axis_of(const Vec3& v, int a) { return a == 0 ? v.x : a == 1 ? v.y : v.z; }

struct Aabb {
  Vec3 lo, hi;
  Aabb moved(int axis, double d) const {
    Aabb b = *this;
    axis_of(b.lo, axis) += d;
    axis_of(b.hi, axis) += d;
    return b;
  }
  // One axis on which the boxes are apart is enough to rule an overlap out.
  bool overlaps(const Aabb& o) const {
    for (int a = 0; a < 3; ++a)
      if (axis_of(hi, a) <= axis_of(o.lo, a) + kOverlapSlack || axis_of(lo, a) >= axis_of(o.hi, a) - kOverlapSlack)
        return false;
    return true;
  }
};

// Nodes are centred on whole coordinates: cell 3 spans 2.5 to 3.5.
Aabb cell_box(Pos c) { return {Vec3(c) - Vec3{0.5, 0.5, 0.5}, Vec3(c) + Vec3{0.5, 0.5, 0.5}}; }

// The cell that holds v: 2.4 gives 2, 2.5 gives 3, -0.5 gives 0. A box that ends exactly on a
// border also yields the cell beyond it, which the overlap test then discards.
int cell_lo(double v) { return (int)std::floor(v + 0.5); }

}  // namespace

Entities::Entities(Services& s, Players& players) : s_(s), players_(players) {
  EntityDef item;
  item.name = kItemEntity;
  item.physical = true;
  item.collisionbox = {-0.3, -0.3, -0.3, 0.3, 0.3, 0.3};
  item.visual = "wielditem";
  // Text that yields an empty stack removes the entity at once, so add_entity returns null for it.
  item.on_activate = [](Entity& e, const std::string& data, double) {
    e.item = ItemStack::from_string(data);
    e.acceleration = {0, -10, 0};
    if (e.item.empty()) e.remove();
  };
  item.get_staticdata = [](Entity& e) { return e.item.to_string(); };
  item.on_step = [](Entity& e, double) {
    // Resting items stop sliding.
    if (e.touching_ground) e.velocity.x = e.velocity.z = 0;
  };
  // The puncher's "main" list takes what fits; the rest stays on the ground in this entity.
  item.on_punch = [](Entity& e, ObjectPtr puncher, double) {
    if (!is_player(puncher)) return;
    auto& inv = static_cast<Player&>(*puncher).inventory;
    e.item = inv.add_item("main", e.item);
    if (e.item.empty()) e.remove();
  };
  register_entity(kItemEntity, std::move(item));
}

Entities::~Entities() = default;

void Entities::on_loaded() { activate_stored(); }

void Entities::register_entity(const std::string& raw, EntityDef def) {
  std::string name = Registry::strip_colon(raw);
  def.name = name;
  auto& slot = defs_[name];
  // Tested before the slot is filled: a name registered again keeps its first place in the order.
  if (!slot) order_.push_back(name);
  if (slot) *slot = std::move(def);  // in place: entities keep pointing at their definition
  else slot = std::make_unique<EntityDef>(std::move(def));
}

const EntityDef* Entities::find(const std::string& name) const {
  auto it = defs_.find(Registry::strip_colon(name));
  return it == defs_.end() ? nullptr : it->second.get();
}

EntityPtr Entities::add_entity(Vec3 pos, const std::string& name, const std::string& staticdata) {
  const EntityDef* def = find(name);
  if (!def) return nullptr;
  auto e = std::make_shared<Entity>(def->name, def);
  e->id = next_id_++;
  e->set_pos(pos);
  e->hp = (int)def->hp_max;
  e->textures = def->textures;
  e->mesh = def->mesh;
  // Listed before activation, so the callback can already find the entity by its id. One that
  // removes itself there stays listed, invalid, until the next step clears it.
  active_.push_back(e);
  if (def->on_activate) {
    // Called through a copy: a callback that registers its own name again overwrites the
    // definition in place, which would destroy the function while it runs.
    auto on_activate = def->on_activate;
    on_activate(*e, staticdata, 0);
  }
  return e->valid() ? e : nullptr;
}

EntityPtr Entities::add_item_entity(Vec3 pos, ItemStack stack) {
  if (stack.empty()) return nullptr;
  std::string text = stack.to_string();
  EntityPtr e = add_entity(pos, kItemEntity, text);
  if (e) e->item = std::move(stack);  // keeps item metadata the text form leaves out
  return e;
}

std::vector<EntityPtr> Entities::active() const {
  std::vector<EntityPtr> out;
  out.reserve(active_.size());
  for (const EntityPtr& e : active_)
    if (e->valid()) out.push_back(e);
  return out;
}

EntityPtr Entities::get(int id) const {
  for (const EntityPtr& e : active_)
    if (e->id == id && e->valid()) return e;
  return nullptr;
}

// Velocity changes first and the move uses the new value: from rest, with acceleration -10 and
// dtime 0.1, velocity becomes -1 and the entity falls 0.1 in the same step.
void Entities::physics(Entity& e, double dtime) {
  e.velocity = e.velocity + e.acceleration * dtime;
  Vec3 pos = e.get_pos();
  Vec3 d = e.velocity * dtime;
  const EntityDef* def = e.def();
  if (!def->physical) {
    e.set_pos(pos + d);
    return;
  }
  Map& map = s_.map;
  const Registry& reg = s_.registry;
  Box cb = def->collisionbox.normalized();
  auto box_at = [&](Vec3 p) { return Aabb{p + Vec3{cb.x1, cb.y1, cb.z1}, p + Vec3{cb.x2, cb.y2, cb.z2}}; };
  auto solid = [&](Pos c) {
    auto n = map.get_node_or_nothing(c);
    if (!n || n->content == CONTENT_IGNORE) return true;  // unloaded space holds things up
    return reg.node(n->content).walkable;
  };
  // Cells that stop the box between `from` and `to` (the box at each end), skipping cells the
  // box already overlaps where it starts (it may move out of those).
  auto blockers = [&](const Aabb& from, const Aabb& to, auto&& visit) {
    // The box around both ends, so a long move cannot jump over a node in between: going from x 0
    // to x 5 still visits cell 2.
    Vec3 lo{std::min(from.lo.x, to.lo.x), std::min(from.lo.y, to.lo.y), std::min(from.lo.z, to.lo.z)};
    Vec3 hi{std::max(from.hi.x, to.hi.x), std::max(from.hi.y, to.hi.y), std::max(from.hi.z, to.hi.z)};
    for (int z = cell_lo(lo.z); z <= cell_lo(hi.z); ++z)
      for (int y = cell_lo(lo.y); y <= cell_lo(hi.y); ++y)
        for (int x = cell_lo(lo.x); x <= cell_lo(hi.x); ++x) {
          Aabb c = cell_box({x, y, z});
          if (!to.overlaps(c) && !(Aabb{lo, hi}.overlaps(c))) continue;
          if (from.overlaps(c) || !solid({x, y, z})) continue;
          visit(Pos{x, y, z}, c);
        }
  };
  // Set anew in each step; only a downward move that gets blocked turns it on, so an entity
  // without downward velocity does not count as standing.
  e.touching_ground = false;
  // Each axis starts where the one before ended: after the y move the box stands on the floor, and
  // x and z slide along it.
  for (int axis : {1, 0, 2}) {
    double delta = axis_of(d, axis);
    if (delta == 0) continue;
    Aabb from = box_at(pos);
    Aabb to = from.moved(axis, delta);
    double allowed = delta;
    double step_top = -1e300;
    blockers(from, to, [&](Pos, const Aabb& c) {
      // The gap up to the node's near face. With the box's side at 0.3 and a node starting at 0.5,
      // a move of 0.5 is cut to 0.2. Clamping at 0 keeps a box that is a rounding error past the
      // face from being pushed back.
      double lim = delta > 0 ? axis_of(c.lo, axis) - axis_of(from.hi, axis) : axis_of(c.hi, axis) - axis_of(from.lo, axis);
      if (delta > 0) lim = std::max(0.0, lim), allowed = std::min(allowed, lim);
      else lim = std::min(0.0, lim), allowed = std::max(allowed, lim);
      step_top = std::max(step_top, c.hi.y);
    });
    // An exact comparison works here, as `allowed` keeps the very value of `delta` unless a nearer
    // face replaced it.
    if (allowed == delta) {
      axis_of(pos, axis) += delta;
      continue;
    }
    if (axis != 1 && def->stepheight > 0) {
      // From the box's bottom to the highest blocking top: bottom 0.5 and top 1.5 need a
      // stepheight of 1.
      double lift = step_top - from.lo.y;
      if (lift > 0 && lift <= def->stepheight + kOverlapSlack) {
        // Both the rise and the sideways move at the new height must be free, so a low ceiling or
        // a second node on top prevents the step.
        Aabb up = from.moved(1, lift);
        bool free = true;
        blockers(from, up, [&](Pos, const Aabb&) { free = false; });
        Aabb upto = up.moved(axis, delta);
        if (free) blockers(up, upto, [&](Pos, const Aabb&) { free = false; });
        if (free) {
          // Velocity is left alone, so the entity keeps its speed up a flight of steps.
          pos.y += lift;
          axis_of(pos, axis) += delta;
          continue;
        }
      }
    }
    axis_of(pos, axis) += allowed;
    axis_of(e.velocity, axis) = 0;
    if (axis == 1 && delta < 0) e.touching_ground = true;
  }
  e.set_pos(pos);
}

void Entities::step(double dtime) {
  activate_stored();
  // A snapshot: steps may add entities, which start moving at the next step.
  std::vector<EntityPtr> list = active_;
  for (const EntityPtr& e : list) {
    // An earlier entity's on_step may have removed this one.
    if (!e->valid()) continue;
    if (!e->parent()) physics(*e, dtime);
    if (e->valid() && e->def()->on_step) {
      auto on_step = e->def()->on_step;
      on_step(*e, dtime);
    }
  }
  active_.erase(std::remove_if(active_.begin(), active_.end(), [](const EntityPtr& e) { return !e->valid(); }),
                active_.end());
  // Last, so children take the positions their parents reached in this step.
  follow_parents();
}

void Entities::follow_parents() {
  auto follow = [](Object& o) {
    if (o.attached_to.expired()) return;
    ObjectPtr p = o.parent();
    if (!p || !p->valid()) {
      o.attached_to.reset();  // the parent is gone
      return;
    }
    // Offsets count tenths of a node, along the world axes: {0, 10, 0} is one node above the
    // parent.
    o.set_pos(p->get_pos() + o.attach_offset * 0.1);
  };
  for (const EntityPtr& e : active_) follow(*e);
  for (const PlayerPtr& p : players_.connected()) follow(*p);
}

void Entities::punch(const EntityPtr& e, ObjectPtr puncher) {
  if (!e || !e->valid()) return;
  double now = s_.game_time();
  // The initial last_punch_time lies far in the past, so a first punch counts as fully rested.
  double since = now - e->last_punch_time;
  e->last_punch_time = now;
  // Worked out before on_punch runs, so armor groups changed by the handler count only from the
  // next punch.
  int damage = punch_damage(punch_caps(s_.registry, puncher), e->armor_groups, since);
  if (auto f = e->def()->on_punch) f(*e, puncher, since);
  // Health changes after the entity's own handler; at 0 its death handler hears of the killer and
  // the entity is gone.
  if (damage > 0 && e->valid()) set_hp(*e, e->hp - damage, puncher);
}

void Entities::set_hp(Entity& e, int hp, ObjectPtr killer) {
  if (!e.valid()) return;
  int old = e.hp;
  e.hp = std::max(0, hp);
  // hp is already 0 when on_death runs, so a set_hp call from inside the handler cannot start a
  // second death.
  if (old > 0 && e.hp == 0) {
    if (auto f = e.def()->on_death) f(e, std::move(killer));
    e.remove();
  }
}

std::vector<ObjectPtr> Entities::objects_inside_radius(Vec3 center, double radius) const {
  std::vector<ObjectPtr> out;
  double r2 = radius * radius;
  auto near = [&](const Object& o) {
    Vec3 d = o.get_pos() - center;
    // Squares are compared, border included: for radius 5, an offset of (3, 4, 0) gives 25 <= 25
    // and counts.
    return d.x * d.x + d.y * d.y + d.z * d.z <= r2;
  };
  for (const PlayerPtr& p : players_.connected())
    if (near(*p)) out.push_back(p);
  for (const EntityPtr& e : active_)
    if (e->valid() && near(*e)) out.push_back(e);
  return out;
}

std::vector<ObjectPtr> Entities::attached_to(const ObjectPtr& parent) const {
  std::vector<ObjectPtr> out;
  // Without this, a null parent would match every object that is attached to nothing.
  if (!parent) return out;
  for (const PlayerPtr& p : players_.connected())
    if (p->parent() == parent) out.push_back(p);
  for (const EntityPtr& e : active_)
    if (e->valid() && e->parent() == parent) out.push_back(e);
  return out;
}

void Entities::rightclick(const EntityPtr& e, ObjectPtr clicker) {
  if (!e || !e->valid()) return;
  if (auto f = e->def()->on_rightclick) f(*e, std::move(clicker));
}

bool Entities::attach(ObjectPtr child, ObjectPtr parent, Vec3 offset, Vec3 rotation) {
  if (!child || !parent || !child->valid() || !parent->valid() || child == parent) return false;
  // Walks up from the new parent. If A rides B, attaching B to A meets B on the way and is
  // refused; a loop would keep this walk from ending.
  for (ObjectPtr p = parent->parent(); p; p = p->parent())
    if (p == child) return false;
  child->attached_to = parent;
  child->attach_offset = offset;
  child->attach_rotation = rotation;
  child->set_pos(parent->get_pos() + offset * 0.1);
  return true;
}

// The child stays where it was last placed; an entity gets physics again from the next step.
void Entities::detach(const ObjectPtr& child) {
  if (!child) return;
  child->attached_to.reset();
  child->attach_offset = {};
  child->attach_rotation = {};
}

void Entities::activate_block(MapBlock& b) {
  // Marked before any callback runs and never unmarked: a block that loads again is not activated
  // twice while its entities are still live.
  seen_.insert(b.bpos);
  if (b.entities.empty()) return;
  Pos bpos = b.bpos;
  std::vector<StoredEntity> stored = std::move(b.entities);
  std::vector<StoredEntity> keep;
  for (StoredEntity& s : stored)
    if (!find(s.name)) keep.push_back(s);  // nothing registers it now; keep it for a later run
  b.entities = keep;
  // store_all rebuilds a block's list from scratch, so these entries need a copy of their own to
  // survive it.
  if (!keep.empty()) held_[bpos] = keep;
  b.dirty = true;
  // Activation callbacks may change the map: the block is not touched after this.
  for (StoredEntity& s : stored)
    if (find(s.name)) add_entity(s.pos, s.name, s.staticdata);
}

// Positions are gathered first because activation may change the map during the walk. Sorting
// makes the activation order, and so the ids, independent of the walk's order.
void Entities::activate_stored() {
  std::vector<Pos> fresh;
  s_.map.for_each_loaded_block([&](MapBlock& b) {
    if (!seen_.count(b.bpos)) fresh.push_back(b.bpos);
  });
  std::sort(fresh.begin(), fresh.end());
  // Looked up again, as an earlier activation may have changed which blocks are loaded or seen.
  for (Pos bpos : fresh)
    if (MapBlock* b = s_.map.get_block_in_memory(bpos); b && !seen_.count(bpos)) activate_block(*b);
}

void Entities::store_all() {
  activate_stored();
  Map& map = s_.map;
  std::map<Pos, std::vector<StoredEntity>> by_block;
  for (const EntityPtr& e : active_) {
    if (!e->valid()) continue;
    StoredEntity s{e->name(), e->get_pos(), ""};
    if (auto f = e->def()->get_staticdata) s.staticdata = f(*e);
    by_block[block_of(round_pos(s.pos))].push_back(std::move(s));
  }
  // Includes the blocks written last time: when an entity has moved from one block to another, the
  // old block must be rewritten without it, or it would be stored twice.
  std::set<Pos> touched = written_;
  for (auto& [bpos, list] : by_block) touched.insert(bpos);
  for (auto& [bpos, list] : held_) touched.insert(bpos);
  written_.clear();
  for (Pos bpos : touched) {
    MapBlock* b = map.get_block(bpos);
    auto it = by_block.find(bpos);
    if (!b) {
      if (it != by_block.end())
        log().warning("entities: " + std::to_string(it->second.size()) + " entities in block " +
                           std::to_string(bpos.x) + "," + std::to_string(bpos.y) + "," + std::to_string(bpos.z) +
                           " stay in memory only: the block is not in the map");
      continue;
    }
    if (!seen_.count(bpos)) activate_block(*b);  // loaded just now: what it held is live first
    std::vector<StoredEntity> list;
    if (auto h = held_.find(bpos); h != held_.end()) list = h->second;
    if (it != by_block.end()) {
      list.insert(list.end(), it->second.begin(), it->second.end());
      written_.insert(bpos);
    }
    // An unchanged list does not mark the block dirty.
    if (list == b->entities) continue;
    b->entities = std::move(list);
    b->dirty = true;
  }
}

}  // namespace engine
