#pragma once
// Entities: registration, adding at a position, a physics step (gravity, velocity, collision with
// walkable nodes, step height), attaching players, saved data kept with the map.
//
// Physics, once per step for each entity that is not attached: velocity += acceleration * dtime,
// then the entity moves by velocity * dtime. Nothing slows it down (no drag); gravity is the
// acceleration an entity sets (item entities fall with 10 nodes/s^2). A physical entity's
// collision box stops at walkable nodes (and at unloaded space), axis by axis, y first; the
// blocked component of the velocity becomes 0. Walkable nodes count as full cubes. Moving
// sideways into a node whose top lies at most `stepheight` above the box's bottom lifts the
// entity onto it instead. After the physics the entity's own on_step runs.
//
// Saved data: when the world saves, each active entity's get_staticdata text is stored with its
// name and position in the map block it stands in (MapBlock::entities); entities stored in a
// loaded block are activated (on_activate with that text) at the next step. Entries whose name
// nothing registers stay stored as they are.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/content/object.h"
#include "engine/map/mapblock.h"

namespace engine {

struct Services;
class Players;
class Entity;

struct EntityDef {
  std::string name;
  double hp_max = 10;
  bool physical = false;
  bool collide_with_objects = true;
  Box collisionbox{-0.5, -0.5, -0.5, 0.5, 0.5, 0.5};
  std::string visual = "cube";
  std::string mesh;
  std::vector<std::string> textures;
  std::array<double, 2> visual_size{1, 1};
  double stepheight = 0;
  // Callbacks on the instance. get_staticdata returns the saved data text.
  std::function<void(Entity&, const std::string& staticdata, double dtime_s)> on_activate;
  std::function<std::string(Entity&)> get_staticdata;
  std::function<void(Entity&, double dtime)> on_step;
  std::function<void(Entity&, ObjectPtr clicker)> on_rightclick;
  std::function<void(Entity&, ObjectPtr puncher, double time_from_last_punch)> on_punch;
  // Health reached 0 through Entities::set_hp; `killer` is what caused it (may be null). The
  // entity is removed after it returns.
  std::function<void(Entity&, ObjectPtr killer)> on_death;
};

// The frame range an entity's model plays, and at what speed (frames per second).
struct EntityAnimation {
  int start = 0, end = 0;
  double speed = 0;
  bool operator==(const EntityAnimation&) const = default;
};

class Entity : public Object {
 public:
  Entity(std::string name, const EntityDef* def) : name_(std::move(name)), def_(def) {}
  const std::string& name() const { return name_; }
  const EntityDef* def() const { return def_; }

  Vec3 velocity, acceleration;
  double yaw = 0;
  int hp = 10;
  std::map<std::string, int> armor_groups;
  std::vector<std::string> textures;
  std::string mesh;
  EntityAnimation animation;
  // The instance's own fields (tamed, driver, v, ...), as packages keep them.
  std::map<std::string, std::string> fields;
  std::shared_ptr<void> state;  // a package's typed state for this instance
  void remove() { invalidate(); }

  int id = 0;                    // unique among the entities of this run
  ItemStack item;                // what an item entity holds
  bool touching_ground = false;  // the last physics step was stopped from below
  double last_punch_time = -1e9;

 private:
  std::string name_;
  const EntityDef* def_;
};

using EntityPtr = std::shared_ptr<Entity>;

class Entities {
 public:
  // Dropped stacks are entities of this name; their saved data is the item string.
  static constexpr const char* kItemEntity = "__builtin:item";

  Entities(Services& s, Players& players);
  ~Entities();
  void on_loaded();

  // The later registration of a name holds (entities already added see the new definition).
  void register_entity(const std::string& name, EntityDef def);
  const EntityDef* find(const std::string& name) const;
  // Registered names, first registration order.
  const std::vector<std::string>& registered() const { return order_; }
  // Null when nothing of that name is registered or the entity removed itself on activation.
  EntityPtr add_entity(Vec3 pos, const std::string& name, const std::string& staticdata = "");
  EntityPtr add_item_entity(Vec3 pos, ItemStack stack);
  std::vector<EntityPtr> active() const;
  EntityPtr get(int id) const;
  void step(double dtime);

  // What players do to entities.
  void punch(const EntityPtr& e, ObjectPtr puncher);
  void rightclick(const EntityPtr& e, ObjectPtr clicker);
  // Health, at least 0; reaching 0 from above runs on_death with the killer, then removes it.
  void set_hp(Entity& e, int hp, ObjectPtr killer = nullptr);
  // Connected players and active entities whose position lies within `radius` of `center`.
  std::vector<ObjectPtr> objects_inside_radius(Vec3 center, double radius) const;
  // Players and entities attached to `parent`.
  std::vector<ObjectPtr> attached_to(const ObjectPtr& parent) const;
  // Attaches `child` (a player or an entity) to `parent`; false on a loop or a gone object.
  bool attach(ObjectPtr child, ObjectPtr parent, Vec3 offset = {}, Vec3 rotation = {});
  void detach(const ObjectPtr& child);

  // Saved data of every active entity into the map blocks they stand in (before the map saves).
  void store_all();
  // Activates what loaded blocks hold.
  void activate_stored();

 private:
  void physics(Entity& e, double dtime);
  void follow_parents();
  void activate_block(MapBlock& b);

  Services& s_;
  Players& players_;
  std::map<std::string, std::unique_ptr<EntityDef>> defs_;
  std::vector<std::string> order_;
  std::vector<EntityPtr> active_;
  int next_id_ = 1;
  // Blocks whose stored entities are live (activated), blocks whose list store_all wrote, and
  // the stored entries nothing could activate, by block.
  std::unordered_set<Pos, PosHash> seen_;
  std::set<Pos> written_;
  std::map<Pos, std::vector<StoredEntity>> held_;
};

}  // namespace engine
