// Joining, leaving, death and respawn; player events; forms; detached inventories.
#include "engine/players/players.h"
#include "engine/players/services.h"
#include "engine/core/log.h"

#include <algorithm>

#include "engine/content/damage.h"
#include "engine/core/numtext.h"
#include "engine/mapgen/mapgen.h"

namespace engine {

// Names are appended as they stand to the players folder path and to location strings such as
// "player:NAME", so '/', '.' and ':' must stay excluded. The explicit ASCII ranges keep the answer
// independent of the locale.
bool valid_player_name(std::string_view name) {
  if (name.empty() || name.size() > 20) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
      return false;
  return true;
}

// Turns the text into a concrete location: the keywords are resolved here, so "current_player" for
// bob prints back as "player:bob". Nothing is looked up, so a result only means that the text is
// well formed; inventory_at decides whether the place exists.
std::optional<InvLocation> InvLocation::parse(std::string_view text, const std::string& current_player,
                                              std::optional<Pos> context) {
  InvLocation loc;
  if (text == "current_player") {
    if (!valid_player_name(current_player)) return std::nullopt;
    loc.type = Type::player;
    loc.name = current_player;
    return loc;
  }
  if (text == "context" || text == "current_name") {
    // Without a node context these two words name nothing, and the parse fails instead of falling
    // back to some default position.
    if (!context) return std::nullopt;
    loc.type = Type::node;
    loc.pos = *context;
    return loc;
  }
  auto colon = text.find(':');
  // Only the first colon separates, so "detached:a:b" gives kind "detached" and name "a:b".
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view kind = text.substr(0, colon), rest = text.substr(colon + 1);
  if (kind == "player") {
    if (!valid_player_name(rest)) return std::nullopt;
    loc.type = Type::player;
    loc.name = std::string(rest);
  } else if (kind == "nodemeta") {
    auto p = parse_pos(rest);
    if (!p) return std::nullopt;
    loc.type = Type::node;
    loc.pos = *p;
  } else if (kind == "detached") {
    if (rest.empty()) return std::nullopt;
    loc.type = Type::detached;
    loc.name = std::string(rest);
  } else {
    return std::nullopt;
  }
  return loc;
}

// The text of a player, node or detached location can be read back by parse, for example
// "nodemeta:3,-5,12". "undefined" cannot: it has no colon and is no keyword.
std::string InvLocation::to_string() const {
  switch (type) {
    case Type::player: return "player:" + name;
    case Type::node: return "nodemeta:" + std::to_string(pos.x) + "," + std::to_string(pos.y) + "," + std::to_string(pos.z);
    case Type::detached: return "detached:" + name;
    case Type::undefined: break;
  }
  return "undefined";
}

// Only a reference is kept, so the Services object must outlive this one.
Players::Players(Services& s) : s_(s) {}
Players::~Players() = default;
void Players::on_loaded() {}

// Asks for the column from two nodes below to two above the rounded position, so that the ground
// underfoot and the room overhead exist before the player is there.
void Players::ensure_area(Vec3 pos) {
  Pos p = round_pos(pos);
  s_.mapgen.ensure_generated(p - Pos{0, 2, 0}, p + Pos{0, 2, 0});
}

Vec3 Players::engine_spawn_pos() {
  Pos c = round_pos(static_spawn);
  constexpr int kTop = 207, kBottom = -32;  // the three chunk layers around sea level
  s_.mapgen.ensure_generated({c.x, kBottom, c.z}, {c.x, kTop, c.z});
  const Registry& reg = s_.registry;
  // Scans from the top down, so the first walkable node is the highest. With that node at y = 8
  // the result has y = 9; x and z keep the fractions of static_spawn. Absent and ignore nodes are
  // passed over, not taken for ground.
  for (int y = kTop; y >= kBottom; --y) {
    auto n = s_.map.get_node_or_nothing({c.x, y, c.z});
    if (!n || n->content == CONTENT_IGNORE) continue;
    if (reg.node(n->content).walkable) return {static_spawn.x, (double)y + 1, static_spawn.z};
  }
  return static_spawn;
}

void Players::lift_to_free_cell(Player& p) {
  if (!p.valid()) return;
  Vec3 at = p.get_pos();
  Pos c = round_pos(at);
  const Registry& reg = s_.registry;
  constexpr int kMaxLift = 256;
  // Generates a missing cell on demand and looks again. A cell that is still unknown counts as
  // blocked, so nobody is lifted into it.
  auto free_at = [&](int y) {
    Pos q{c.x, y, c.z};
    auto n = s_.map.get_node_or_nothing(q);
    if (!n || n->content == CONTENT_IGNORE) {
      s_.mapgen.ensure_generated(q, q);
      n = s_.map.get_node_or_nothing(q);
    }
    return n && n->content != CONTENT_IGNORE && !reg.node(n->content).walkable;
  };
  // Looks for two free cells, one above the other, at most 256 cells up. If none turn up, the
  // player stays where they were.
  for (int y = c.y; y < c.y + kMaxLift; ++y) {
    if (!free_at(y)) continue;
    if (!free_at(y + 1)) {
      // The cell above is known to be blocked, so it is skipped as a candidate for the feet: with
      // y = 10 free and 11 blocked, the search goes on at 12.
      ++y;
      continue;
    }
    // A player whose own cell is already free keeps their exact height; y becomes a whole number
    // only on an actual lift.
    if (y != c.y) p.set_pos({at.x, (double)y, at.z});
    return;
  }
}

PlayerPtr Players::join(const std::string& name) { return join(name, nullptr); }

PlayerPtr Players::join(const std::string& name, std::string* error) {
  auto fail = [&](const std::string& msg) -> PlayerPtr {
    log().error("join: " + msg);
    if (error) *error = msg;
    return nullptr;
  };
  if (!valid_player_name(name)) return fail("invalid player name \"" + name.substr(0, 40) + "\"");
  // Joining twice returns the existing handle, with no reload and no handlers run again.
  if (PlayerPtr p = get(name)) return p;
  auto p = std::make_shared<Player>(name, &s_.registry);
  bool is_new = false;
  std::string err;
  // Loading comes before the player enters connected_, so a refused record leaves no half-joined
  // player behind.
  if (!load_player(*p, &is_new, &err)) return fail(err);
  p->new_player = is_new;
  if (is_new) p->set_pos(static_spawn);
  // Must precede the handlers, so that get(name) finds the player while they run.
  connected_.push_back(p);
  // A new player's place is decided below (spawn handlers, else the engine): only where they end
  // up is generated, not the static spawn a handler moves them away from.
  if (!is_new) ensure_area(p->get_pos());
  log().action(name + " joins game");
  if (is_new) {
    // Handlers are called by index and the size is read anew each round: one that registers
    // another extends the deque without moving the function being run, and the newcomer is called
    // in the same pass.
    for (size_t i = 0; i < on_new_.size(); ++i) on_new_[i](p);
    // A position still exactly equal to static_spawn is taken to mean that no handler placed the
    // player.
    if (p->valid() && p->get_pos() == static_spawn) p->set_pos(engine_spawn_pos());
    lift_to_free_cell(*p);
  }
  for (size_t i = 0; i < on_join_.size(); ++i) on_join_[i](p);
  if (p->valid()) ensure_area(p->get_pos());
  if (area_changed_) area_changed_();
  update_craft_preview(*p);
  return p;
}

void Players::leave(const std::string& name) {
  PlayerPtr p = get(name);
  if (!p) return;
  // The leave handlers run while the player is still connected and valid, and before the save, so
  // what they change goes into the record.
  for (size_t i = 0; i < on_leave_.size(); ++i) on_leave_[i](p);
  // The record waits in unsaved_, where load_player looks first; a rejoin before the next save
  // point therefore gets the latest data.
  save_player(*p);
  log().action(name + " leaves game");
  connected_.erase(std::remove(connected_.begin(), connected_.end(), p), connected_.end());
  open_forms_.erase(name);
  craft_seen_.erase(name);
  p->attached_to.reset();  // a player who left rides nothing
  p->controls = {};        // and a handle kept to them reads no keys held
  p->invalidate();
}

void Players::set_hp(Player& player, int hp) {
  if (!player.valid()) return;
  // The inner max keeps the upper bound from dropping below 0, since std::clamp needs ordered
  // bounds.
  hp = std::clamp(hp, 0, std::max(0, player.hp_max));
  int old = player.hp;
  player.hp = hp;
  // Only the step from above 0 to 0 counts as a death. Health is stored before the handlers run,
  // so a handler that sets it to 0 again does not start a second round.
  if (old > 0 && hp == 0) {
    auto self = std::static_pointer_cast<Player>(player.shared_from_this());
    for (size_t i = 0; i < on_die_.size(); ++i) on_die_[i](self);
  }
}

// The reference returned points into the registry's definitions or to the static empty set, never
// into the local stack. An empty slot, an unknown item and an item without capabilities all fall
// through to the hand.
const ToolCaps& punch_caps(const Registry& reg, const ObjectPtr& puncher) {
  static const ToolCaps none;
  if (is_player(puncher)) {
    ItemStack w = static_cast<Player&>(*puncher).wielded_item();
    if (const ItemDef* d = w.empty() ? nullptr : reg.find_item(w.name); d && d->tool_capabilities)
      return *d->tool_capabilities;
  }
  const ItemDef& hand = reg.hand();
  return hand.tool_capabilities ? *hand.tool_capabilities : none;
}

int Players::punch(Player& target, ObjectPtr puncher) {
  if (!target.valid()) return 0;
  double now = s_.game_time();
  double since = now - target.last_punch_time;
  // Stamped even when the punch does no damage, so each punch restarts the interval. The initial
  // -1e9 makes the first punch see a very long one.
  target.last_punch_time = now;
  int damage = punch_damage(punch_caps(s_.registry, puncher), target.armor_groups, since);
  // The return value is not cut to the health left: with hp 3 and damage 5, set_hp receives -2 and
  // stores 0, while the caller gets 5.
  if (damage != 0 && target.hp > 0) set_hp(target, target.hp - damage);
  return damage;
}

void Players::die(const std::string& name) {
  PlayerPtr p = get(name);
  if (!p) return;
  log().action(name + " dies at " + pos_to_string(round_pos(p->get_pos())));
  if (p->hp > 0) {
    set_hp(*p, 0);
  } else {
    // At 0 health set_hp would see no fall from above 0, so the handlers are called directly.
    for (size_t i = 0; i < on_die_.size(); ++i) on_die_[i](p);
  }
}

void Players::respawn(const std::string& name) { respawn_player(name); }

std::optional<bool> Players::respawn_player(const std::string& name) {
  PlayerPtr p = get(name);
  if (!p) return std::nullopt;
  // Health and breath are restored first, so the respawn handlers already see a living player.
  p->hp = p->hp_max;
  p->breath = p->breath_max;
  bool handled = false;
  // Every handler runs; the last one to place the player decides where they are.
  for (size_t i = 0; i < on_respawn_.size(); ++i)
    if (on_respawn_[i](p)) handled = true;
  // Where a handler put the player is final (a set respawn point may lie inside blocks); only a
  // player the engine places is lifted out of what they were put into.
  if (!handled) {
    p->set_pos(engine_spawn_pos());
    lift_to_free_cell(*p);
  }
  // A handler may have made the player leave, which invalidates the handle.
  if (p->valid()) ensure_area(p->get_pos());
  if (area_changed_) area_changed_();
  return handled;
}

PlayerPtr Players::get(const std::string& name) const {
  for (const PlayerPtr& p : connected_)
    if (p->name() == name) return p;
  return nullptr;
}

// Returns a copy, so a caller can loop over it while players join or leave.
std::vector<PlayerPtr> Players::connected() const { return connected_; }

void Players::register_on_newplayer(std::function<void(PlayerPtr)> f) { on_new_.push_back(std::move(f)); }
void Players::register_on_joinplayer(std::function<void(PlayerPtr)> f) { on_join_.push_back(std::move(f)); }
void Players::register_on_leaveplayer(std::function<void(PlayerPtr)> f) { on_leave_.push_back(std::move(f)); }
void Players::register_on_dieplayer(std::function<void(PlayerPtr)> f) { on_die_.push_back(std::move(f)); }
void Players::register_on_respawnplayer(std::function<bool(PlayerPtr)> f) { on_respawn_.push_back(std::move(f)); }
void Players::register_on_player_receive_fields(
    std::function<void(PlayerPtr, const std::string&, const Fields&)> f) {
  on_fields_.push_back(std::move(f));
}

// ---- forms ----

void Players::show_formspec(const std::string& player, const std::string& formname, const std::string& formspec) {
  PlayerPtr p = get(player);
  if (!p) return;
  constexpr size_t kKeepForms = 16;
  p->shown_forms.insert(p->shown_forms.begin(), Player::ShownForm{formname, formspec});
  // Trims only the history, dropping the oldest entries at the back; open_forms_ is untouched.
  // Showing one form twice gives two history entries but a single open name, so one "quit" closes
  // it.
  if (p->shown_forms.size() > kKeepForms) p->shown_forms.resize(kKeepForms);
  open_forms_[player].insert(formname);
}

bool Players::form_open(const std::string& player, const std::string& formname) const {
  if (!get(player)) return false;
  if (formname.empty()) return true;  // the inventory form is always there
  auto it = open_forms_.find(player);
  return it != open_forms_.end() && it->second.count(formname) != 0;
}

void Players::receive_fields(const std::string& player, const std::string& formname, const Fields& fields) {
  submit_fields(player, formname, fields);
}

bool Players::submit_fields(const std::string& player, const std::string& formname, const Fields& fields) {
  PlayerPtr p = get(player);
  if (!p) return false;
  // A client can send anything: only a form this player has open may answer.
  if (!form_open(player, formname)) {
    log().warning("fields from " + player + " for form \"" + formname.substr(0, 80) +
                       "\" that is not open for them; ignored");
    return false;
  }
  if (formname.rfind("nodemeta:", 0) == 0) {
    // A malformed position or an absent node skips only the node's callback; the general handlers
    // below still get the fields.
    if (auto loc = InvLocation::parse(formname); loc && loc->type == InvLocation::Type::node) {
      if (auto n = s_.map.get_node_or_nothing(loc->pos)) {
        auto cb = s_.registry.node(n->content).on_receive_fields;
        if (cb) cb(loc->pos, formname, fields, p);
      }
    }
  }
  for (size_t i = 0; i < on_fields_.size(); ++i) on_fields_[i](p, formname, fields);
  if (!formname.empty() && fields.count("quit")) {
    // Looked up only now, after the handlers: one of them may have made the player leave, which
    // erases the whole entry. Until this point the form still counts as open.
    auto it = open_forms_.find(player);
    if (it != open_forms_.end()) it->second.erase(formname);
  }
  return true;
}

// ---- detached inventories ----

Inventory& Players::create_detached_inventory(const std::string& name, DetachedCallbacks callbacks) {
  Detached& d = detached_[name];
  // Replaced in place: a reference kept to the earlier inventory of this name stays usable.
  if (!d.inv) d.inv = std::make_unique<Inventory>(&s_.registry);
  else *d.inv = Inventory(&s_.registry);
  // The callbacks are replaced together with the contents, so none from the earlier inventory of
  // this name remain.
  d.cb = std::move(callbacks);
  return *d.inv;
}

Inventory* Players::detached_inventory(const std::string& name) {
  auto it = detached_.find(name);
  return it == detached_.end() ? nullptr : it->second.inv.get();
}

// The pointer is borrowed: the player, the node's metadata or detached_ owns the inventory. No
// access rule is applied here, so any connected player's inventory can be reached by name.
Inventory* Players::inventory_at(const InvLocation& loc) {
  switch (loc.type) {
    case InvLocation::Type::player: {
      PlayerPtr p = get(loc.name);
      return p ? &p->inventory : nullptr;
    }
    case InvLocation::Type::node:
      // A node without metadata has no inventory to offer, and the answer is null.
      if (!s_.map.find_meta(loc.pos)) return nullptr;
      return &s_.map.get_meta(loc.pos)->inventory();
    case InvLocation::Type::detached: return detached_inventory(loc.name);
    case InvLocation::Type::undefined: break;
  }
  return nullptr;
}

}  // namespace engine
