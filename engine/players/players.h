#pragma once
// The players of the world: joining and leaving, their events, forms, detached inventories and
// the inventory moves between player, node and detached lists.
//
// Player data (position, look, health, breath, wielded slot, inventory) is kept in the world's
// map.sqlite (table players), one record per player in the settings format (the inventory as one
// JSON value). Records go into the map's save points, in the same transaction as the blocks, and
// are read back when the player joins again. An older world's players/<name> file is read once,
// when the player has no record yet, and removed once its data is stored.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/content/defs.h"
#include "engine/players/player.h"

namespace engine {

struct Services;
class Registry;

// What a puncher hits with: a player's wielded tool, else the hand (an entity hits as the hand).
const ToolCaps& punch_caps(const Registry& reg, const ObjectPtr& puncher);

// Fills a player from a stored record (the settings format above); false, with `error` naming
// `where`, the line and the key, when anything is malformed.
bool read_player_record(Player& player, const std::string& text, const std::string& where, std::string* error);

// Names reach files and forms: letters, digits, '_' and '-', 1 to 20 characters.
bool valid_player_name(std::string_view name);

// An inventory location as forms name them: "current_player", "player:NAME", "nodemeta:X,Y,Z",
// "detached:NAME", "context"/"current_name" (the node a form belongs to).
struct InvLocation {
  enum class Type { undefined, player, node, detached } type = Type::undefined;
  std::string name;  // player or detached inventory name
  Pos pos;
  static std::optional<InvLocation> parse(std::string_view text, const std::string& current_player = "",
                                          std::optional<Pos> context = std::nullopt);
  std::string to_string() const;
};

struct DetachedCallbacks {
  std::function<int(const std::string& from_list, int from_index, const std::string& to_list, int to_index, int count,
                    ObjectPtr player)>
      allow_move;
  // For allow_take, -1 means "give the items but leave the source unchanged" (an endless source).
  std::function<int(const std::string& list, int index, const ItemStack&, ObjectPtr player)> allow_put, allow_take;
  std::function<void(const std::string& from_list, int from_index, const std::string& to_list, int to_index, int count,
                     ObjectPtr player)>
      on_move;
  std::function<void(const std::string& list, int index, const ItemStack&, ObjectPtr player)> on_put, on_take;
};

class Players {
 public:
  explicit Players(Services& s);
  ~Players();
  void on_loaded();

  // Joining: a new player (first time in this world) gets the new-player handlers, then every
  // player the join handlers. Data kept in the world is restored on rejoin. Null on a bad name.
  PlayerPtr join(const std::string& name);
  // As join; on failure `error` says why (bad name, unreadable player data).
  PlayerPtr join(const std::string& name, std::string* error);
  void leave(const std::string& name);
  void die(const std::string& name);      // health to 0 and the death handlers
  void respawn(const std::string& name);  // respawn handlers; the engine places the player when none did
  // As respawn; nothing when the player is not connected, else whether a handler placed them.
  std::optional<bool> respawn_player(const std::string& name);
  // Health, clamped to 0 .. hp_max; reaching 0 from above runs the death handlers.
  void set_hp(Player& player, int hp);
  // A punch of `target` by `puncher` (a player's wielded tool, else the hand): the damage of
  // punch_damage goes through set_hp. Returns the damage dealt.
  int punch(Player& target, ObjectPtr puncher);
  PlayerPtr get(const std::string& name) const;  // null when not connected
  std::vector<PlayerPtr> connected() const;

  void register_on_newplayer(std::function<void(PlayerPtr)> f);
  void register_on_joinplayer(std::function<void(PlayerPtr)> f);
  void register_on_leaveplayer(std::function<void(PlayerPtr)> f);
  void register_on_dieplayer(std::function<void(PlayerPtr)> f);
  // Returns true when it placed the player.
  void register_on_respawnplayer(std::function<bool(PlayerPtr)> f);
  // Every handler gets every submission.
  void register_on_player_receive_fields(
      std::function<void(PlayerPtr, const std::string& formname, const Fields& fields)> f);

  void show_formspec(const std::string& player, const std::string& formname, const std::string& formspec);
  // A submission from a player's form (the console's "fields"). Forms named "" are the inventory.
  // Only the inventory form and forms shown to the player are accepted; a field "quit" closes
  // the form. A node form ("nodemeta:X,Y,Z") goes to that node's on_receive_fields first; then
  // every handler gets the submission.
  void receive_fields(const std::string& player, const std::string& formname, const Fields& fields);
  // As receive_fields; false (and nothing called) when the form is not open for the player.
  bool submit_fields(const std::string& player, const std::string& formname, const Fields& fields);
  bool form_open(const std::string& player, const std::string& formname) const;

  // Detached inventories (creating one of a name replaces it).
  Inventory& create_detached_inventory(const std::string& name, DetachedCallbacks callbacks = {});
  Inventory* detached_inventory(const std::string& name);
  Inventory* inventory_at(const InvLocation& loc);
  // Moves `count` items (0: all) between two lists, asking the allow callbacks and calling the
  // after callbacks in the engine's order. Returns the number moved. Indexes count from 0.
  //
  // A player may reach only its own player inventory. Within one node or detached inventory
  // allow_move decides; between two, the target's allow_put and then the source's allow_take
  // (-1 from allow_take: the source stays as it was, an endless source; -1 from allow_put: the
  // target stays as it was). The stack moved merges into the target slot, or, when the whole
  // stack moves onto a different item that may go the other way, the two swap. Then on_move, or
  // the target's on_put and then the source's on_take. Taking from "craftpreview" crafts: each
  // craft takes the result and decrements the craft grid, until `count` items were made.
  int move_item(PlayerPtr player, const InvLocation& from, const std::string& from_list, int from_index,
                const InvLocation& to, const std::string& to_list, int to_index, int count);
  // Fills "craftpreview" with what the craft grid makes.
  void update_craft_preview(Player& player);

  // Stores the data of every connected player; false when one could not be written.
  bool save_all();
  // Keeps the player's record for the map's next save point.
  bool save_player(const Player& player);
  std::string data_path(const std::string& name) const;
  // The records a save point writes (of players who left since the last one, and of every
  // connected player), and the news that they were written.
  std::vector<std::pair<std::string, std::string>> records_for_save_point() const;
  void records_saved(const std::vector<std::pair<std::string, std::string>>& records);

  // Where new players appear when no handler placed them.
  Vec3 static_spawn{0, 10, 0};
  // Where the engine puts a player that no handler placed: standing on the highest walkable node
  // of the static spawn's column (generated first), or the static spawn itself over a void.
  Vec3 engine_spawn_pos();
  // Moves a player who was placed inside something (a trunk, leaves) up their column to the first
  // cell with two free nodes, so that they stand with feet and head in the open.
  void lift_to_free_cell(Player& p);
  // Heard after a join and a respawn placed a player (the world brings its active area up to date).
  void set_area_hook(std::function<void()> f) { area_changed_ = std::move(f); }

 private:
  struct Detached {
    std::unique_ptr<Inventory> inv;
    DetachedCallbacks cb;
  };
  // Access to an inventory for a move by `player`; null when it may not reach it.
  Inventory* reachable(const InvLocation& loc, const Player& player);
  int craft_move(Player& player, Inventory& dst, const std::string& to_list, int to_index, int count);
  bool load_player(Player& player, bool* is_new, std::string* error);
  void ensure_area(Vec3 pos);

  Services& s_;
  std::vector<PlayerPtr> connected_;  // in join order
  std::deque<std::function<void(PlayerPtr)>> on_new_, on_join_, on_leave_, on_die_;
  std::deque<std::function<bool(PlayerPtr)>> on_respawn_;
  std::deque<std::function<void(PlayerPtr, const std::string&, const Fields&)>> on_fields_;
  std::map<std::string, Detached> detached_;
  std::map<std::string, std::vector<ItemStack>> craft_seen_;  // the grid each preview was made for
  std::map<std::string, std::set<std::string>> open_forms_;   // per player, closed by "quit"
  std::map<std::string, std::string> unsaved_;                // records of players who left
  std::map<std::string, std::string> old_files_;              // players/<name> files read, by name
  std::function<void()> area_changed_;
};

}  // namespace engine
