#pragma once
// Entities: registration, adding at a position, a physics step (gravity, velocity, collision with
// walkable nodes, step height), attaching players, saved data kept with the map.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/entities/object.h"

namespace engine {

class Api;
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
  // The instance's own fields (tamed, driver, v, ...), as packages keep them.
  std::map<std::string, std::string> fields;
  std::shared_ptr<void> state;  // a package's typed state for this instance
  void remove() { invalidate(); }

 private:
  std::string name_;
  const EntityDef* def_;
};

using EntityPtr = std::shared_ptr<Entity>;

class Entities {
 public:
  explicit Entities(Api& api);
  ~Entities();
  void on_loaded();

  void register_entity(const std::string& name, EntityDef def);
  const EntityDef* find(const std::string& name) const;
  EntityPtr add_entity(Vec3 pos, const std::string& name, const std::string& staticdata = "");
  std::vector<EntityPtr> active() const;
  void step(double dtime);

 private:
  Api& api_;
};

}  // namespace engine
