#pragma once
// The players of the world: joining and leaving, their events, forms, detached inventories and
// the inventory moves between player, node and detached lists.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/defs.h"
#include "engine/players/player.h"

namespace engine {

class Api;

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
  explicit Players(Api& api);
  ~Players();
  void on_loaded();

  // Joining: a new player (first time in this world) gets the new-player handlers, then every
  // player the join handlers. Data kept in the world is restored on rejoin. Null on a bad name.
  PlayerPtr join(const std::string& name);
  void leave(const std::string& name);
  void die(const std::string& name);      // health to 0 and the death handlers
  void respawn(const std::string& name);  // respawn handlers; the engine places the player when none did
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
  void receive_fields(const std::string& player, const std::string& formname, const Fields& fields);

  // Detached inventories (creating one of a name replaces it).
  Inventory& create_detached_inventory(const std::string& name, DetachedCallbacks callbacks = {});
  Inventory* detached_inventory(const std::string& name);
  Inventory* inventory_at(const InvLocation& loc);
  // Moves `count` items (0: all) between two lists, asking the allow callbacks and calling the
  // after callbacks in the engine's order. Returns the number moved.
  int move_item(PlayerPtr player, const InvLocation& from, const std::string& from_list, int from_index,
                const InvLocation& to, const std::string& to_list, int to_index, int count);

  // Where new players appear when no handler placed them.
  Vec3 static_spawn{0, 10, 0};

 private:
  Api& api_;
};

}  // namespace engine
