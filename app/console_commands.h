#pragma once
// What the console's command files share: the command object with its argument readers, and the
// JSON shapes more than one family answers with. Included by app/console*.cpp only.
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/console.h"
#include "engine/core/numtext.h"
#include "engine/entities/entities.h"
#include "engine/mapgen/mapgen.h"
#include "engine/players/players.h"
#include "engine/world/world.h"

namespace app {

using nlohmann::ordered_json;
using engine::InvLocation;
using engine::ItemStack;
using engine::PlayerPtr;
using engine::Pos;
using engine::Vec3;

inline constexpr int kMapLimit = 31000;
inline constexpr double kMaxStepSeconds = 3600;
inline constexpr int kMaxGenerateSpan = 400;

// A refused command: the console answers {"ok":false,"error":...} and goes on.
struct Refusal {
  std::string text;
};

inline ordered_json pos_json(Pos p) { return ordered_json::array({p.x, p.y, p.z}); }
inline ordered_json vec_json(Vec3 v) { return ordered_json::array({v.x, v.y, v.z}); }

inline ordered_json list_json(const engine::InventoryList& l) {
  ordered_json items = ordered_json::array();
  for (const ItemStack& s : l.slots) items.push_back(s.to_string());
  return ordered_json{{"width", l.width}, {"size", l.slots.size()}, {"items", items}};
}

inline ordered_json inventory_json(const engine::Inventory& inv, const std::string& only = "") {
  ordered_json lists = ordered_json::object();
  for (const auto& l : inv.lists())
    if (only.empty() || l.name == only) lists[l.name] = list_json(l);
  return lists;
}

// The commands, one function each, defined in the file of their family; `w` are the words after
// the command name.
struct ConsoleCommands {
  Console& c;
  engine::Api& api;

  using Words = std::vector<std::string>;

  [[noreturn]] static void refuse(const std::string& text) { throw Refusal{text}; }

  static void need(const Words& w, size_t min, size_t max, const char* usage) {
    if (w.size() < min || w.size() > max) refuse(std::string("usage: ") + usage);
  }

  std::string player_name(const std::string& s) {
    if (!engine::valid_player_name(s)) refuse("invalid player name \"" + s.substr(0, 40) + "\"");
    return s;
  }

  PlayerPtr player(const std::string& s) {
    PlayerPtr p = api.players().get(player_name(s));
    if (!p) refuse("player " + s + " is not connected");
    return p;
  }

  static Pos position(const std::string& s) {
    auto p = engine::parse_pos(s);
    if (!p) refuse("invalid position \"" + s.substr(0, 60) + "\", expected X,Y,Z");
    if (std::abs(p->x) > kMapLimit || std::abs(p->y) > kMapLimit || std::abs(p->z) > kMapLimit)
      refuse("position " + engine::pos_to_string(*p) + " is outside the map");
    return *p;
  }

  static long long whole(const std::string& s, long long lo, long long hi, const char* what) {
    auto v = engine::parse_int(s);
    if (!v || *v < lo || *v > hi)
      refuse(std::string("invalid ") + what + " \"" + s.substr(0, 40) + "\", expected " + std::to_string(lo) +
             ".." + std::to_string(hi));
    return *v;
  }

  static double number(const std::string& s, const char* what) {
    auto v = engine::parse_number(s);
    if (!v) refuse(std::string("invalid ") + what + " \"" + s.substr(0, 40) + "\"");
    return *v;
  }

  // Generates the position's chunk when nothing has been generated there yet.
  Pos ready(Pos p) {
    engine::MapBlock* b = api.map().get_block(engine::block_of(p));
    if (!b || !b->generated) api.mapgen().ensure_generated(p, p);
    return p;
  }

  // A position a command is about to change: a damaged stored block is kept as it is.
  Pos writable(Pos p) {
    if (api.map().is_damaged(engine::block_of(p)))
      refuse("position " + engine::pos_to_string(p) + " lies in a damaged stored block, which is kept as it is "
             "(quarnish check lists it)");
    return p;
  }

  // The player named by w[0] and the node position w[1], generated when needed.
  std::pair<PlayerPtr, Pos> player_at(const Words& w) { return {player(w[0]), ready(position(w[1]))}; }

  std::string name_at(Pos p) { return api.registry().node_name(api.map().get_node(p).content); }

  InvLocation location(const std::string& s, const std::string& current) {
    auto loc = InvLocation::parse(s, current);
    if (!loc) refuse("invalid inventory location \"" + s.substr(0, 60) + "\"");
    if (loc->type == InvLocation::Type::node) ready(position(s.substr(s.find(':') + 1)));
    return *loc;
  }

  static ordered_json ok() { return ordered_json{{"ok", true}}; }

  ordered_json wielded_answer(ordered_json j, const PlayerPtr& p) {
    j["wielded"] = p->valid() ? p->wielded_item().to_string() : "";
    return j;
  }

  static bool is_object_arg(const Words& w) { return w.size() == 2 && w[1].rfind("object:", 0) == 0; }

  // Players (console_players.cpp).
  ordered_json join(const Words& w);
  ordered_json leave(const Words& w);
  ordered_json die(const Words& w);
  ordered_json respawn(const Words& w);
  ordered_json give(const Words& w);
  ordered_json wield(const Words& w);
  ordered_json look(const Words& w);
  ordered_json tp(const Words& w);
  ordered_json control(const Words& w);
  ordered_json player_state(const Words& w);

  // What players do to nodes and objects (console_actions.cpp).
  ordered_json place(const Words& w);
  ordered_json dig(const Words& w);
  ordered_json punch(const Words& w);
  ordered_json punch_player(const PlayerPtr& puncher, const PlayerPtr& target);
  ordered_json rightclick(const Words& w);
  ordered_json use(const Words& w);
  engine::EntityPtr object_arg(const std::string& s);
  template <class Act>
  ordered_json to_object(const Words& w, Act act);

  // Forms and inventories (console_inventory.cpp).
  ordered_json fields(const Words& w);
  ordered_json move(const Words& w);
  ordered_json inv(const Words& w);
  ordered_json form(const Words& w);
  void slot_in_range(const InvLocation& loc, const std::string& list, int index);

  // Nodes (console_nodes.cpp).
  ordered_json set(const Words& w);
  ordered_json node(const Words& w);
  ordered_json meta(const Words& w);

  // What the world tells (console_world.cpp).
  ordered_json chat(const Words& w);
  ordered_json log(const Words& w);
  ordered_json sounds(const Words& w);
  ordered_json objects(const Words& w);

  // Time, generation, storage (console_time.cpp).
  ordered_json step(const Words& w);
  ordered_json generate(const Words& w);
  ordered_json save(const Words& w);
  ordered_json quit(const Words& w);

  // Lists the commands with their arguments, or one command's (console.cpp).
  ordered_json help(const Words& w);
};

}  // namespace app
