#pragma once
// The runtime: server steps, time of day, global steps, delayed calls, periodic block actions,
// node timers, the shutdown event; what players do to nodes (place, dig, punch, right-click,
// use) with its callbacks and global handlers; falling and attached nodes; protection; sounds;
// chat. Handlers of one event run in registration order.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/defs.h"
#include "engine/core/pos.h"

namespace engine {

class Api;

// A periodic block action: every `interval` seconds each loaded node named in `nodenames`
// (names or "group:<g>") with a neighbour in `neighbors` (when given) runs `action` with chance
// 1 in `chance`.
struct AbmDef {
  std::string label;
  std::vector<std::string> nodenames;
  std::vector<std::string> neighbors;  // empty: no condition; names nothing registers are accepted
  double interval = 10;
  int chance = 50;
  std::function<void(Pos, Node, int active_objects, int active_objects_wider)> action;
};

struct SoundParams {
  double gain = 1.0;
  double max_hear_distance = 32;
  std::optional<Vec3> pos;
  ObjectPtr object;
  std::string to_player;
  bool loop = false;
};

// Every sound played, kept for tests and the console.
struct SoundEvent {
  std::string name;
  SoundParams params;
  double time = 0;
};

class World {
 public:
  explicit World(Api& api);
  ~World();
  void on_loaded();

  // Time.
  static constexpr double kDefaultStep = 0.1;
  void step(double dtime = kDefaultStep);
  double game_time() const { return game_time_; }
  double time_of_day() const { return time_of_day_; }  // 0 .. 1, 0.5 is noon
  void set_time_of_day(double t);
  double time_speed = 72;  // in-game seconds per real second

  void register_globalstep(std::function<void(double dtime)> f);
  // Calls due at the same time run in the order they were arranged; a call of 0 s arranged
  // while loading runs at the first step after loading.
  void after(double seconds, std::function<void()> f);
  void register_abm(AbmDef def);
  const std::vector<AbmDef>& abms() const { return abms_; }
  void register_on_shutdown(std::function<void()> f);
  void shutdown();  // runs the shutdown handlers once, then stores everything

  // Node timers (kept with the map).
  void start_timer(Pos p, double timeout, double elapsed = 0);  // restarts a running one
  void stop_timer(Pos p);
  bool timer_started(Pos p);

  // Global handlers.
  // Place: returning true means the placed item is not to be taken from the stack.
  using PlaceHandler = std::function<bool(Pos, Node newnode, ObjectPtr placer, Node oldnode, const ItemStack& stack,
                                          const PointedThing&)>;
  void register_on_placenode(PlaceHandler h);
  using DigHandler = std::function<void(Pos, Node oldnode, ObjectPtr digger)>;
  void register_on_dignode(DigHandler h);
  using PunchHandler = std::function<void(Pos, Node, ObjectPtr puncher, const PointedThing&)>;
  void register_on_punchnode(PunchHandler h);
  // Where a dug node's drops go; the default puts them into the digger's "main" list (and drops
  // what does not fit). A package may replace it.
  std::function<void(Pos, const std::vector<ItemStack>& drops, ObjectPtr digger)> handle_node_drops;

  // The engine's helpers that callbacks call.
  // Ordinary placement of the stack's node at the pointed place; returns the stack left and
  // where the node went (nothing when it was not placed). param2 < 0: from the definition.
  std::pair<ItemStack, std::optional<Pos>> item_place_node(ItemStack stack, ObjectPtr placer,
                                                          const PointedThing& pt, int param2 = -1);
  // On a node with a right-click callback (unless the placer sneaks) that callback; else placement.
  std::pair<ItemStack, std::optional<Pos>> item_place(ItemStack stack, ObjectPtr placer, const PointedThing& pt,
                                                     int param2 = -1);
  // Placement that turns a facing node's axis to the face pointed at (trunks).
  ItemStack rotate_and_place(ItemStack stack, ObjectPtr placer, const PointedThing& pt);
  // The eating handler: takes one item, changes the eater's health, leaves `replace_with`.
  ItemStack item_eat(double hp_change, const std::string& replace_with, ItemStack stack, ObjectPtr user);
  // An on_use callback that eats (for definitions).
  std::function<std::optional<ItemStack>(ItemStack, ObjectPtr, const PointedThing&)> eat_callback(
      double hp_change, std::string replace_with = "");
  // The ordinary dig of a node by a digger: may-be-dug, drops, tool wear, after-dig, handlers.
  bool node_dig(Pos p, Node n, ObjectPtr digger);
  std::vector<ItemStack> node_drops(const std::string& nodename, const std::string& toolname);
  // Drops an item into the world (an item entity); nothing when it cannot.
  ObjectPtr add_item(Vec3 pos, ItemStack stack);

  // What a player does (the console drives these).
  bool player_place(ObjectPtr player, Pos under, Pos above);
  bool player_dig(ObjectPtr player, Pos p);
  bool player_punch(ObjectPtr player, Pos p);
  bool player_rightclick(ObjectPtr player, Pos p);
  bool player_use(ObjectPtr player, std::optional<Pos> p);

  // Falling and attached nodes around a changed position.
  void check_for_falling(Pos p);

  // Protection: nothing is protected unless a package says so.
  std::function<bool(Pos, const std::string& name)> is_protected = [](Pos, const std::string&) { return false; };
  void record_protection_violation(Pos p, const std::string& name);
  std::vector<std::pair<Pos, std::string>> protection_violations;

  // Light at a node for a time of day (the current one when not given); nothing when not loaded.
  std::optional<int> get_node_light(Pos p, std::optional<double> time_of_day = std::nullopt);

  // Sounds and chat.
  int sound_play(const SimpleSound& spec, const SoundParams& params);
  int sound_play(const std::string& name, const SoundParams& params) { return sound_play(SimpleSound{name, 1.0}, params); }
  const std::vector<SoundEvent>& sounds() const { return sounds_; }
  void chat_send_player(const std::string& name, const std::string& text);
  void chat_send_all(const std::string& text);

 private:
  Api& api_;
  double game_time_ = 0;
  double time_of_day_ = 0.5;
  std::vector<std::function<void(double)>> globalsteps_;
  std::vector<AbmDef> abms_;
  std::vector<std::function<void()>> shutdown_handlers_;
  std::vector<PlaceHandler> place_handlers_;
  std::vector<DigHandler> dig_handlers_;
  std::vector<PunchHandler> punch_handlers_;
  std::vector<SoundEvent> sounds_;
  bool shut_down_ = false;
};

}  // namespace engine
