#pragma once
// The creatures framework (a small stand-in): its global table `beasts`.
//
// register_creature(name, record) makes the creature an entity of that name. The record means:
//   - health `hp_max`; `armor` becomes the entity's `fleshy` armor group (100 takes punches in
//     full, 200 double); punches hurt it through the engine's damage rule;
//   - it walks at `walk_velocity` (nodes per second) with gravity and a step height of 1.1,
//     standing or walking in a random direction now and then;
//   - with `follow` and `view_range`, it turns to and walks after the nearest player within view
//     range who wields that item;
//   - with attack style "dogfight" and a `damage`: a "monster" goes for the nearest player within
//     view range, an "animal" for the player who hurt it, at `run_velocity` (or walk velocity
//     when none is given); within 2 nodes it deals `damage` as `fleshy` once a second through the
//     victim's armor groups;
//   - once a second it takes `water_damage` in water, `lava_damage` in lava and `light_damage` where
//     the light is 8 or more; now and then (1 in 30 a second) it plays `sound_random` at itself;
//   - at death each drop entry is given with chance 1 in `chance` and a count in min..max, as item
//     entities where it died;
//   - its animation follows its state: stand, walk, run (at the run speed) and punch ranges;
//   - its saved data keeps its health, its fields (what handlers keep: tamed, naked, ...), its
//     textures and its mesh.
// register_spawn(name, nodes, max_light, min_light, chance, active_object_count, max_height): a
// spawn pass every kSpawnInterval seconds, a block action over the loaded `nodes` with air above,
// 1 in `chance` per block: the creature appears on the block when the light in the cell above is
// within min_light..max_light, the cell's height is at most max_height, and fewer than
// active_object_count of its kind are within kSpawnRadius nodes. A pass never loads or generates
// map.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/defs.h"

namespace engine {
class Api;
class Entity;
}  // namespace engine

namespace beasts {

inline constexpr double kSpawnInterval = 30;
inline constexpr double kSpawnRadius = 32;
inline constexpr double kAttackReach = 2;

struct Drop {
  std::string name;
  int chance = 1, min = 1, max = 1;
};

using Range = std::optional<std::pair<int, int>>;  // first and last frame

struct Animation {
  double speed_normal = 0, speed_run = 0;
  Range stand, walk, run, punch;
};

struct CreatureDef {
  std::string type;  // "animal" or "monster"
  int hp_max = 5;
  engine::Box collisionbox;
  std::string visual = "mesh";
  std::string mesh;
  std::vector<std::string> textures;
  bool makes_footstep_sound = false;
  double walk_velocity = 1;
  std::optional<double> run_velocity;
  std::optional<int> damage;
  std::string attack_type;
  int armor = 100;
  std::vector<Drop> drops;
  std::string drawtype = "front";
  int water_damage = 0, lava_damage = 0, light_damage = 0;
  std::string sound_random;
  std::optional<Animation> animation;
  std::string follow;
  std::optional<int> view_range;
  // Given the creature and the clicking object.
  std::function<void(engine::Entity& self, engine::ObjectPtr clicker)> on_rightclick;
};

struct SpawnRule {
  std::string name;
  std::vector<std::string> nodes;
  int max_light = 15, min_light = 0, chance = 1, active_object_count = 1, max_height = 31000;
};

struct Beasts {
  std::function<void(const std::string& name, CreatureDef def)> register_creature;
  std::function<void(const std::string& name, std::vector<std::string> nodes, int max_light, int min_light,
                     int chance, int active_object_count, int max_height)>
      register_spawn;

  // Creature names in registration order, their records, their spawn rules.
  std::vector<std::string> order;
  std::map<std::string, std::unique_ptr<CreatureDef>> creatures;
  std::map<std::string, SpawnRule> spawns;
  const CreatureDef* find(const std::string& name) const {
    auto it = creatures.find(name);
    return it == creatures.end() ? nullptr : it->second.get();
  }
  const SpawnRule* spawn_of(const std::string& name) const {
    auto it = spawns.find(name);
    return it == spawns.end() ? nullptr : &it->second;
  }
};

void load(engine::Api& api);

}  // namespace beasts
