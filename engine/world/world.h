#pragma once
// The runtime: server steps, time of day, global steps, delayed calls, periodic block actions,
// node timers, the shutdown event; what players do to nodes (place, dig, punch, right-click,
// use) with its callbacks and global handlers; falling and attached nodes; protection; sounds;
// chat. Handlers of one event run in registration order; a handler registered while its event
// runs is called for that event too, after the others.
//
// One step runs, in this order:
//   1. time: game time and time of day advance by dtime;
//   2. delayed calls that are due, earliest first, calls due at the same time in the order they
//      were arranged (a call arranged by one of them runs at the next step at the earliest);
//   3. the global steps, with dtime;
//   4. the periodic block actions whose interval has passed, each over the loaded blocks that
//      hold a node it acts on (blocks in position order z, y, x; nodes in block index order);
//   5. node timers that expired, block by block;
//   6. entity steps (physics, then each entity's own step) and attachments;
//   7. one step of liquid flow on the live map (LiquidFlow);
//   8. player bookkeeping (the craft preview of every connected player), once a second the
//      damage of the nodes players stand in (damage_per_second of the node at the feet or the
//      head, the larger one), and breath (see step_breath).
// Before all of it the active area is brought up to date: the blocks within active_block_range
// (an engine setting, in blocks, default 3) of every connected player are generated where
// missing, read from the store and kept in memory while a player is that near (the map's block
// cap never drops them). Actions, timers and entities run on every loaded block, so the area is
// what keeps them running around players.
// Shutdown (once) runs the shutdown handlers, then saves players, entities and the map.
// The clock (time of day, game time, day count) goes into every save point of the map and is read
// back when the world opens; a world that stored none starts at noon of day 0.
// The world keeps the map's light up to date after every set_node and swap_node (LightUpdater)
// and lets liquids flow from every such change.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_set>
#include <string>
#include <vector>

#include "engine/content/defs.h"
#include "engine/core/pos.h"

namespace engine {

struct Services;
class Players;
class Entities;
class LightUpdater;
class LiquidFlow;
class VoxelBuffer;
class NodeMeta;
class Player;

// A periodic block action: every `interval` seconds each loaded node named in `nodenames`
// (names or "group:<g>") with a neighbour in `neighbors` (when given) runs `action` with chance
// 1 in `chance`.
//
// Per matching node, in block order: when chance > 1 one whole number is drawn from the shared
// random source in [1, chance] and the action runs only on 1; then the neighbour condition is
// tested over the 26 surrounding nodes. active_objects counts the entities in the node's block,
// active_objects_wider those in it and its 26 neighbour blocks.
struct AbmDef {
  std::string label;
  // The package that registered it (the engine sets it while that package loads).
  std::string package;
  std::vector<std::string> nodenames;
  std::vector<std::string> neighbors;  // empty: no condition; names nothing registers are accepted
  double interval = 10;
  int chance = 50;
  // For a rare action over many nodes (chance in the thousands): instead of one draw per
  // matching node, one real number is drawn per node that runs, the count of matching nodes to
  // pass over before the next one (a geometric draw with the same 1-in-chance odds per node).
  bool sparse = false;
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

// How a tool digs a node: whether it can, in how many seconds, and the wear one dig adds.
struct DigParams {
  bool diggable = false;
  double time = 0;
  int wear = 0;
  std::string group;  // the group that decided
};

// What the last step did (tests and the benchmark read it).
struct StepStats {
  int abms_run = 0;               // actions whose interval passed in this step
  int64_t abm_blocks_scanned = 0; // blocks whose nodes were walked for them
  int64_t abm_actions = 0;        // action calls
  int timers_expired = 0;
  int delayed_calls = 0;
};

class World {
 public:
  World(Services& s, Players& players, Entities& entities);
  ~World();
  void on_loaded();

  // Time.
  static constexpr double kDefaultStep = 0.1;
  void step(double dtime = kDefaultStep);
  double game_time() const { return game_time_; }
  double time_of_day() const { return time_of_day_; }  // 0 .. 1, 0.5 is noon
  void set_time_of_day(double t);
  // Midnights passed since the world began.
  int64_t day_count() const { return day_count_; }
  // The clock's records in the map's save points (decimal text).
  static constexpr const char* kClockTimeOfDay = "time_of_day";
  static constexpr const char* kClockGameTime = "game_time";
  static constexpr const char* kClockDayCount = "day_count";
  double time_speed = 72;  // in-game seconds per real second
  const StepStats& last_step() const { return stats_; }

  // The active area (see above). Called at each step, and by what moves or places players (join,
  // respawn, teleport) so that the blocks are there at once. Boxes stop at the world's limits.
  void update_active_area();
  size_t active_block_count() const { return active_.size(); }
  bool in_active_area(Pos bpos) const { return active_.count(bpos) != 0; }
  int active_block_range() const { return active_range_; }
  static constexpr int kDefaultActiveBlockRange = 3, kMaxActiveBlockRange = 8;

  // Breath, each step: every 0.5 s a player whose head (the node one above the feet) is in a
  // node with drowning > 0 loses one breath, and at 0 breath takes that node's drowning damage
  // every 2 s through Players::set_hp; elsewhere breath comes back one per 0.5 s up to the maximum.
  static constexpr double kBreathInterval = 0.5, kDrowningInterval = 2.0;

  void register_globalstep(std::function<void(double dtime)> f);
  // Calls due at the same time run in the order they were arranged; a call of 0 s arranged
  // while loading runs at the first step after loading.
  void after(double seconds, std::function<void()> f);
  size_t pending_calls() const { return delayed_.size(); }
  void register_abm(AbmDef def);
  const std::vector<AbmDef>& abms() const { return abms_; }
  void register_on_shutdown(std::function<void()> f);
  bool shutdown();  // runs the shutdown handlers once, then stores everything (false: not all stored)
  // Stores players, entities and the map. False when something could not be stored.
  bool save();

  // Node timers (kept with the map). When one expires the node's on_timer runs with the time
  // elapsed; returning true starts it again from 0 with the same timeout.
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
  // where the node went (nothing when it was not placed). param2 < 0: from the definition
  // (facedir: the horizontal facing nearest to the placer's look direction; wallmounted: the
  // side of the pointed face).
  std::pair<ItemStack, std::optional<Pos>> item_place_node(ItemStack stack, ObjectPtr placer,
                                                          const PointedThing& pt, int param2 = -1);
  // Merging placement: one `result` placed by item_place_node into the cell `at`, in place of the
  // node there, which is removed first and set back exactly (name, param1, param2) when the
  // placement is refused. `placed`: `result` now stands at `at`; `taken`: the placement used up
  // the one item (not so where place handlers keep placed items, as in creative mode).
  struct MergeResult {
    bool placed = false, taken = false;
  };
  MergeResult place_merged(Pos at, const std::string& result, ObjectPtr placer, const PointedThing& pt);
  // On a node with a right-click callback (unless the placer sneaks) that callback; else placement.
  std::pair<ItemStack, std::optional<Pos>> item_place(ItemStack stack, ObjectPtr placer, const PointedThing& pt,
                                                     int param2 = -1);
  // Placement that turns a facing node's axis to the face pointed at (trunks): on a wall the
  // axis lies horizontal along the look direction, on a ceiling the node hangs upside down, on a
  // floor it stands upright. Sneaking swaps wall and floor. Otherwise as item_place.
  ItemStack rotate_and_place(ItemStack stack, ObjectPtr placer, const PointedThing& pt);
  // The eating handler: takes one item, changes the eater's health (rounded to whole points),
  // leaves `replace_with` (in the hand when it is empty, else in "main", else dropped).
  ItemStack item_eat(double hp_change, const std::string& replace_with, ItemStack stack, ObjectPtr user);
  // An on_use callback that eats (for definitions).
  std::function<std::optional<ItemStack>(ItemStack, ObjectPtr, const PointedThing&)> eat_callback(
      double hp_change, std::string replace_with = "");
  // The ordinary dig of a node by a digger: may-be-dug, protection, drops, tool wear (none in
  // creative mode), the wielded item written back, drops handled, the node removed, falling and
  // attached nodes updated, after-dig, the global dig handlers. False when refused.
  bool node_dig(Pos p, Node n, ObjectPtr digger);
  // Drop table entries are tried in order, each with its own rarity draw (only rarity > 1 draws).
  std::vector<ItemStack> node_drops(const std::string& nodename, const std::string& toolname);
  // Drops an item into the world (an item entity); nothing when it cannot.
  ObjectPtr add_item(Vec3 pos, ItemStack stack);

  // How a tool digs a node of these groups: by its capabilities, or by the hand's where it has
  // none, cannot dig the node or digs it slower than the hand (no wear then).
  // dig_immediate 2 and 3 dig in 0.5 s and at once with anything, without wear.
  DigParams dig_params(const Groups& groups, const ItemStack& tool) const;
  static DigParams dig_params(const Groups& groups, const ToolCaps& caps);

  // What a player does (the console drives these). Each returns whether anything happened;
  // placing returns whether a node changed (a form shown is not a change). The wielded item's
  // own placement decides what a node with a form does; the ordinary placement opens that form
  // unless the player sneaks, as a client would.
  bool player_place(ObjectPtr player, Pos under, Pos above);
  // Whether a player can point at the node at p: loaded, pointable (a liquid too with `liquids`,
  // for an item that points at liquids), and a selection box with size.
  bool pointable_at(Pos p, bool liquids = false);
  // Shows the form kept in the node's "formspec" metadata to a player; false when there is none.
  bool show_node_form(const ObjectPtr& player, Pos p);
  bool player_dig(ObjectPtr player, Pos p);
  bool player_punch(ObjectPtr player, Pos p);
  // The node's on_rightclick, else the form in its "formspec" metadata (each ${key} replaced by
  // that metadata value, escaped for the form language), shown as "nodemeta:X,Y,Z".
  bool player_rightclick(ObjectPtr player, Pos p);
  bool player_use(ObjectPtr player, std::optional<Pos> p);
  // The form text a node shows: its "formspec" with every ${key} filled in.
  std::string node_formspec(Pos p);

  // Falling and attached nodes around a changed position.
  void check_for_falling(Pos p);
  // Whether an attached_node at p with node n still has its support.
  bool check_attached_node(Pos p, Node n);

  // Protection: nothing is protected unless a package says so.
  std::function<bool(Pos, const std::string& name)> is_protected = [](Pos, const std::string&) { return false; };
  // Records the violation, logs it and tells the handlers.
  void record_protection_violation(Pos p, const std::string& name);
  void register_on_protection_violation(std::function<void(Pos, const std::string& name)> h);
  std::vector<std::pair<Pos, std::string>> protection_violations;

  // Light at a node for a time of day (the current one when not given); nothing when not loaded.
  std::optional<int> get_node_light(Pos p, std::optional<double> time_of_day = std::nullopt);
  // The live liquid flow: code that writes buffers back into the map tells it what changed
  // (on_change); set_node and swap_node reach it by themselves.
  LiquidFlow& liquid_flow() { return *liquids_; }
  LightUpdater& light_updater() { return *light_; }
  // The one way to write a buffer into the live map (growers, structures, anything outside
  // generation): every node of the buffer that is not "ignore" and differs from the map is set,
  // with metadata and timers cleared where the content changed; the light of what changed is
  // brought up to date, and the liquid flow and the map's observers hear of every changed node.
  // Returns the number of nodes written.
  int64_t write_buffer(VoxelBuffer& vm);

  // Sounds and chat.
  int sound_play(const SimpleSound& spec, const SoundParams& params);
  int sound_play(const std::string& name, const SoundParams& params) { return sound_play(SimpleSound{name, 1.0}, params); }
  const std::vector<SoundEvent>& sounds() const { return sounds_; }
  // Looping sounds play until stopped by the handle sound_play gave; false when not playing.
  bool sound_stop(int handle);
  bool sound_looping(int handle) const { return loops_.count(handle) != 0; }
  void chat_send_player(const std::string& name, const std::string& text);
  void chat_send_all(const std::string& text);
  // Chat a player received, oldest first; take_chat also forgets it.
  const std::vector<std::string>& chat_of(const std::string& name) const;
  std::vector<std::string> take_chat(const std::string& name);

  // Directions. Facing 0..3: +z, +x, -z, -x (24-way values by axis and rotation);
  // wall mounting 0..5: ceiling, floor, +x, -x, +z, -z (the side the support is on).
  static int dir_to_facedir(Vec3 dir);
  static Pos facedir_to_dir(int facedir);
  static int dir_to_wallmounted(Vec3 dir);
  static Pos wallmounted_to_dir(int wallmounted);

 private:
  struct Delayed {
    double due;
    uint64_t seq;
    std::function<void()> f;
  };
  struct AbmState {
    double timer = 0;
    uint64_t generation = UINT64_MAX;  // registry generation the id tables were built for
    std::vector<uint8_t> wanted, neighbor;
    std::vector<bool> wanted_bits;
    bool any_neighbor = false;
  };
  void run_delayed();
  void run_abms(double dtime);
  void run_abm(AbmDef& def, AbmState& st, const std::vector<Pos>& blocks);
  void prepare_abm(const AbmDef& def, AbmState& st);
  void run_timers(double dtime);
  void hurt_players_in_nodes(double dtime);
  void step_breath(double dtime);
  void trim_outside_areas();
  void read_clock();
  bool check_falling_single(Pos p);
  std::optional<std::pair<Player*, Node>> pointed_node(const ObjectPtr& player, Pos p);
  ObjectPtr player_object(const ObjectPtr& o) const;
  bool creative() const;

  Services& s_;
  Players& players_;
  Entities& entities_;
  double game_time_ = 0;
  double time_of_day_ = 0.5;
  StepStats stats_;
  // Handler lists are deques: a handler may register another while the list runs.
  std::deque<std::function<void(double)>> globalsteps_;
  std::vector<AbmDef> abms_;
  std::vector<AbmState> abm_state_;
  std::deque<std::function<void()>> shutdown_handlers_;
  std::deque<PlaceHandler> place_handlers_;
  std::deque<DigHandler> dig_handlers_;
  std::deque<PunchHandler> punch_handlers_;
  std::deque<std::function<void(Pos, const std::string&)>> violation_handlers_;
  std::vector<Delayed> delayed_;
  uint64_t delayed_seq_ = 0;
  std::vector<SoundEvent> sounds_;
  std::set<int> loops_;
  int next_sound_handle_ = 0;  // per world: two worlds in one process hand out their own
  std::map<std::string, std::vector<std::string>> chat_;
  std::unique_ptr<LightUpdater> light_;
  std::unique_ptr<LiquidFlow> liquids_;
  bool shut_down_ = false;
  double node_damage_timer_ = 0;
  int64_t day_count_ = 0;
  int clock_part_ = 0;           // the clock's part of the map's save points
  bool clock_unreadable_ = false;  // the store failed to give it: it is not written over
  int active_range_ = kDefaultActiveBlockRange;
  std::unordered_set<Pos, PosHash> active_;
  std::vector<Pos> active_centers_;  // the players' blocks the area was made for, in join order
};

}  // namespace engine
