#include "app/console.h"

#include <cmath>
#include <functional>
#include <istream>
#include <map>
#include <numbers>
#include <ostream>

#include "app/autosave.h"
#include "engine/core/numtext.h"
#include "engine/core/stop.h"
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

namespace {

constexpr int kMapLimit = 31000;
constexpr double kMaxStepSeconds = 3600;
constexpr int kMaxGenerateSpan = 400;

// A refused command: the console answers {"ok":false,"error":...} and goes on.
struct Refusal {
  std::string text;
};

ordered_json pos_json(Pos p) { return ordered_json::array({p.x, p.y, p.z}); }
ordered_json vec_json(Vec3 v) { return ordered_json::array({v.x, v.y, v.z}); }

std::vector<std::string> split_words(std::string_view line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
    if (j > i) out.emplace_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

std::optional<std::string> percent_decode(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out.push_back(s[i]);
      continue;
    }
    if (i + 2 >= s.size()) return std::nullopt;
    auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    int a = hex(s[i + 1]), b = hex(s[i + 2]);
    if (a < 0 || b < 0) return std::nullopt;
    out.push_back((char)(a * 16 + b));
    i += 2;
  }
  return out;
}

ordered_json list_json(const engine::InventoryList& l) {
  ordered_json items = ordered_json::array();
  for (const ItemStack& s : l.slots) items.push_back(s.to_string());
  return ordered_json{{"width", l.width}, {"size", l.slots.size()}, {"items", items}};
}

ordered_json inventory_json(const engine::Inventory& inv, const std::string& only = "") {
  ordered_json lists = ordered_json::object();
  for (const auto& l : inv.lists())
    if (only.empty() || l.name == only) lists[l.name] = list_json(l);
  return lists;
}

}  // namespace

// The commands, one function each; `w` are the words after the command name.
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

  // ---- players ----

  ordered_json join(const Words& w) {
    need(w, 1, 1, "join NAME");
    std::string err;
    if (api.players().get(player_name(w[0]))) refuse("player " + w[0] + " is already connected");
    PlayerPtr p = api.players().join(w[0], &err);
    if (!p) refuse(err);
    ordered_json j = ok();
    j["name"] = p->name();
    j["new"] = p->new_player;
    j["pos"] = vec_json(p->get_pos());
    j["hp"] = p->hp;
    return j;
  }

  ordered_json leave(const Words& w) {
    need(w, 1, 1, "leave NAME");
    api.players().leave(player(w[0])->name());
    return ok();
  }

  ordered_json die(const Words& w) {
    need(w, 1, 1, "die NAME");
    PlayerPtr p = player(w[0]);
    api.players().die(p->name());
    ordered_json j = ok();
    j["hp"] = p->hp;
    return j;
  }

  ordered_json respawn(const Words& w) {
    need(w, 1, 1, "respawn NAME");
    PlayerPtr p = player(w[0]);
    bool handled = api.players().respawn_player(p->name()).value_or(false);
    ordered_json j = ok();
    j["handled"] = handled;
    j["pos"] = vec_json(p->get_pos());
    j["hp"] = p->hp;
    return j;
  }

  ordered_json give(const Words& w) {
    if (w.size() < 2) refuse("usage: give NAME ITEMSTRING");
    PlayerPtr p = player(w[0]);
    std::string text;
    for (size_t i = 1; i < w.size(); ++i) text += (i > 1 ? " " : "") + w[i];
    ItemStack s = ItemStack::from_string(text);
    if (s.empty()) refuse("invalid item string \"" + text.substr(0, 80) + "\"");
    if (!api.registry().registered(s.name)) refuse("unknown item \"" + s.name.substr(0, 80) + "\"");
    s.name = api.registry().resolve(s.name);
    ItemStack left = p->inventory.add_item("main", s);
    ordered_json j = ok();
    ItemStack added = s;
    added.count -= left.count;
    added.normalize();
    j["added"] = added.to_string();
    j["leftover"] = left.to_string();
    return j;
  }

  ordered_json wield(const Words& w) {
    need(w, 2, 2, "wield NAME SLOT");
    PlayerPtr p = player(w[0]);
    int max = std::min(p->hotbar_itemcount, p->inventory.get_size("main")) - 1;
    if (max < 0) refuse("player " + p->name() + " has no hotbar");
    p->wield_index = (int)whole(w[1], 0, max, "slot");
    ordered_json j = ok();
    j["slot"] = p->wield_index;
    return wielded_answer(j, p);
  }

  ordered_json look(const Words& w) {
    need(w, 3, 3, "look NAME YAW PITCH");
    PlayerPtr p = player(w[0]);
    double yaw = number(w[1], "yaw"), pitch = number(w[2], "pitch");
    if (pitch < -90 || pitch > 90) refuse("pitch must lie within -90..90 degrees");
    p->yaw = yaw * std::numbers::pi / 180.0;
    p->pitch = pitch * std::numbers::pi / 180.0;
    ordered_json j = ok();
    j["yaw"] = yaw;
    j["pitch"] = pitch;
    j["dir"] = vec_json(p->look_dir());
    return j;
  }

  ordered_json tp(const Words& w) {
    need(w, 2, 2, "tp NAME X,Y,Z");
    PlayerPtr p = player(w[0]);
    auto v = engine::parse_vec(w[1]);
    if (!v || std::abs(v->x) > kMapLimit || std::abs(v->y) > kMapLimit || std::abs(v->z) > kMapLimit)
      refuse("invalid position \"" + w[1].substr(0, 60) + "\"");
    ready(engine::round_pos(*v));
    p->set_pos(*v);
    api.world().update_active_area();
    ordered_json j = ok();
    j["pos"] = vec_json(p->get_pos());
    return j;
  }

  ordered_json control(const Words& w) {
    if (w.size() < 2) refuse("usage: control NAME KEY=0|1 ...");
    PlayerPtr p = player(w[0]);
    engine::PlayerControls ctl = p->controls;
    const std::map<std::string, bool engine::PlayerControls::*> keys = {
        {"up", &engine::PlayerControls::up},       {"forward", &engine::PlayerControls::up},
        {"down", &engine::PlayerControls::down},   {"backward", &engine::PlayerControls::down},
        {"left", &engine::PlayerControls::left},   {"right", &engine::PlayerControls::right},
        {"jump", &engine::PlayerControls::jump},   {"aux1", &engine::PlayerControls::aux1},
        {"sneak", &engine::PlayerControls::sneak}, {"dig", &engine::PlayerControls::dig},
        {"place", &engine::PlayerControls::place}};
    for (size_t i = 1; i < w.size(); ++i) {
      auto eq = w[i].find('=');
      std::string key = w[i].substr(0, eq);
      auto it = keys.find(key);
      if (eq == std::string::npos || it == keys.end() || (w[i].substr(eq + 1) != "0" && w[i].substr(eq + 1) != "1"))
        refuse("invalid control \"" + w[i].substr(0, 40) + "\", expected KEY=0 or KEY=1 with KEY one of up, down, "
               "left, right, jump, aux1, sneak, dig, place");
      ctl.*(it->second) = w[i].substr(eq + 1) == "1";
    }
    p->controls = ctl;
    ordered_json j = ok();
    ordered_json held = ordered_json::object();
    for (const char* k : {"up", "down", "left", "right", "jump", "aux1", "sneak", "dig", "place"})
      held[k] = ctl.*(keys.at(k));
    j["controls"] = held;
    return j;
  }

  // ---- what players do to nodes ----

  // The name of a form shown to the player while a command ran, or null.
  struct FormWatch {
    const PlayerPtr& p;
    size_t count;
    std::string last;
    explicit FormWatch(const PlayerPtr& pl)
        : p(pl), count(pl->shown_forms.size()), last(count ? pl->shown_forms.front().formname : "") {}
    ordered_json shown() const {
      bool any = p->shown_forms.size() != count || (count && p->shown_forms.front().formname != last);
      return any && !p->shown_forms.empty() ? ordered_json(p->shown_forms.front().formname) : ordered_json();
    }
  };

  ordered_json place(const Words& w) {
    need(w, 3, 3, "place NAME UNDER ABOVE");
    PlayerPtr p = player(w[0]);
    Pos under = writable(ready(position(w[1]))), above = writable(ready(position(w[2])));
    Pos d = above - under;
    if (std::abs(d.x) + std::abs(d.y) + std::abs(d.z) != 1) refuse("ABOVE must be a face neighbour of UNDER");
    FormWatch forms(p);
    bool changed = api.world().player_place(p, under, above);
    ordered_json j = ok();
    j["changed"] = changed;
    j["under"] = name_at(under);
    j["above"] = name_at(above);
    j["form"] = forms.shown();
    return wielded_answer(j, p);
  }

  ordered_json dig(const Words& w) {
    need(w, 2, 2, "dig NAME X,Y,Z");
    auto [p, at] = player_at(w);
    writable(at);
    engine::Node n = api.map().get_node(at);
    const engine::NodeDef& def = api.registry().node(n.content);
    engine::DigParams dp = api.world().dig_params(def.groups, p->wielded_item());
    bool dug = api.world().player_dig(p, at);
    ordered_json j = ok();
    j["node"] = def.name;
    j["dug"] = dug;
    if (dp.diggable) j["time"] = dp.time;
    j["now"] = name_at(at);
    return wielded_answer(j, p);
  }

  // An entity named "object:ID" (ids from `objects`).
  engine::EntityPtr object_arg(const std::string& s) {
    auto id = engine::parse_int(s.substr(7));
    engine::EntityPtr e = id ? api.entities().get((int)*id) : nullptr;
    if (!e) refuse("no object \"" + s.substr(0, 40) + "\"");
    return e;
  }
  static bool is_object_arg(const Words& w) { return w.size() == 2 && w[1].rfind("object:", 0) == 0; }

  // What player w[0] does to the entity w[1]; the answer says whether it is gone.
  template <class Act>
  ordered_json to_object(const Words& w, Act act) {
    PlayerPtr p = player(w[0]);
    engine::EntityPtr e = object_arg(w[1]);
    act(e, p);
    ordered_json j = ok();
    j["object"] = e->id;
    j["removed"] = !e->valid();
    return wielded_answer(j, p);
  }

  ordered_json punch(const Words& w) {
    need(w, 2, 2, "punch NAME X,Y,Z|player:OTHER|object:ID");
    if (w[1].rfind("player:", 0) == 0) return punch_player(player(w[0]), player(w[1].substr(7)));
    if (is_object_arg(w)) {
      int hp = 0;
      ordered_json j = to_object(w, [&](const engine::EntityPtr& e, const PlayerPtr& p) {
        api.entities().punch(e, p);
        hp = e->hp;
      });
      j["hp"] = hp;
      return j;
    }
    auto [p, at] = player_at(w);
    ordered_json j = ok();
    j["node"] = name_at(at);
    j["punched"] = api.world().player_punch(p, at);
    return j;
  }

  ordered_json punch_player(const PlayerPtr& puncher, const PlayerPtr& target) {
    if (puncher == target) refuse("a player cannot punch themselves");
    int damage = api.players().punch(*target, puncher);
    ordered_json j = ok();
    j["punched"] = target->name();
    j["damage"] = damage;
    j["hp"] = target->hp;
    return j;
  }

  ordered_json rightclick(const Words& w) {
    need(w, 2, 2, "rightclick NAME X,Y,Z|object:ID");
    if (is_object_arg(w))
      return to_object(w, [&](const engine::EntityPtr& e, const PlayerPtr& p) { api.entities().rightclick(e, p); });
    auto [p, at] = player_at(w);
    FormWatch forms(p);
    bool handled = api.world().player_rightclick(p, at);
    ordered_json j = ok();
    j["handled"] = handled;
    j["form"] = forms.shown();
    return wielded_answer(j, p);
  }

  ordered_json use(const Words& w) {
    need(w, 1, 2, "use NAME [X,Y,Z]");
    PlayerPtr p = player(w[0]);
    std::optional<Pos> at;
    if (w.size() == 2) at = ready(position(w[1]));
    ordered_json j = ok();
    j["used"] = api.world().player_use(p, at);
    return wielded_answer(j, p);
  }

  // ---- forms and inventories ----

  ordered_json fields(const Words& w) {
    if (w.size() < 2) refuse("usage: fields NAME FORMNAME key=value ...");
    PlayerPtr p = player(w[0]);
    std::string formname;
    if (w[1] != "-") {
      auto f = percent_decode(w[1]);
      if (!f) refuse("invalid percent-encoding in \"" + w[1].substr(0, 60) + "\"");
      formname = *f;
    }
    engine::Fields fs;
    for (size_t i = 2; i < w.size(); ++i) {
      auto eq = w[i].find('=');
      if (eq == std::string::npos || eq == 0) refuse("invalid field \"" + w[i].substr(0, 60) + "\", expected key=value");
      auto k = percent_decode(w[i].substr(0, eq));
      auto v = percent_decode(w[i].substr(eq + 1));
      if (!k || !v) refuse("invalid percent-encoding in \"" + w[i].substr(0, 60) + "\"");
      fs[*k] = *v;
    }
    if (!api.players().submit_fields(p->name(), formname, fs))
      refuse("form \"" + formname.substr(0, 60) + "\" is not open for " + p->name());
    return ok();
  }

  // A slot the list does not have is the operator's mistake, not an empty move.
  void slot_in_range(const InvLocation& loc, const std::string& list, int index) {
    engine::Inventory* in = api.players().inventory_at(loc);
    if (!in) refuse("no inventory at " + loc.to_string());
    if (!in->has_list(list)) refuse("no list \"" + list.substr(0, 60) + "\" at " + loc.to_string());
    int size = in->get_size(list);
    if (index >= size)
      refuse("slot " + std::to_string(index) + " is out of range: list \"" + list.substr(0, 60) + "\" at " +
             loc.to_string() + " has " + std::to_string(size) + " slots");
  }

  ordered_json move(const Words& w) {
    need(w, 8, 8, "move NAME FROM_LOCATION FROM_LIST FROM_INDEX TO_LOCATION TO_LIST TO_INDEX COUNT");
    PlayerPtr p = player(w[0]);
    InvLocation from = location(w[1], p->name()), to = location(w[4], p->name());
    int fi = (int)whole(w[3], 0, 65535, "index"), ti = (int)whole(w[6], 0, 65535, "index");
    int count = (int)whole(w[7], 0, 65535, "count");
    slot_in_range(from, w[2], fi);
    slot_in_range(to, w[5], ti);
    ordered_json j = ok();
    j["moved"] = api.players().move_item(p, from, w[2], fi, to, w[5], ti, count);
    return j;
  }

  ordered_json inv(const Words& w) {
    need(w, 1, 2, "inv LOCATION [LIST]");
    InvLocation loc = location(w[0], "");
    if (loc.type == InvLocation::Type::player)
      if (PlayerPtr p = api.players().get(loc.name)) api.players().update_craft_preview(*p);
    engine::Inventory* in = api.players().inventory_at(loc);
    if (!in) refuse("no inventory at " + loc.to_string());
    std::string only = w.size() == 2 ? w[1] : "";
    if (!only.empty() && !in->has_list(only)) refuse("no list \"" + only.substr(0, 60) + "\" at " + loc.to_string());
    ordered_json j = ok();
    j["location"] = loc.to_string();
    j["lists"] = inventory_json(*in, only);
    return j;
  }

  ordered_json form(const Words& w) {
    need(w, 1, 1, "form NAME");
    PlayerPtr p = player(w[0]);
    ordered_json j = ok();
    if (p->shown_forms.empty()) {
      j["formname"] = nullptr;
      j["formspec"] = nullptr;
    } else {
      j["formname"] = p->shown_forms.front().formname;
      j["formspec"] = p->shown_forms.front().formspec;
    }
    j["inventory_formspec"] = p->inventory_formspec;
    return j;
  }

  ordered_json player_state(const Words& w) {
    need(w, 1, 1, "player NAME");
    PlayerPtr p = player(w[0]);
    auto anim = [](const engine::Animation& a) {
      return ordered_json{{"start", a.start}, {"end", a.end}, {"speed", a.speed}, {"blend", a.blend}};
    };
    ordered_json j = ok();
    j["hp"] = p->hp;
    j["breath"] = p->breath;
    j["pos"] = vec_json(p->get_pos());
    j["yaw"] = p->yaw * 180.0 / std::numbers::pi;
    j["armor_groups"] = p->armor_groups;
    j["physics"] = ordered_json{{"speed", p->physics.speed}, {"jump", p->physics.jump}, {"gravity", p->physics.gravity}};
    j["visual"] = p->appearance.visual;
    j["mesh"] = p->appearance.mesh;
    j["textures"] = p->appearance.textures;
    j["animation"] = anim(p->animation);
    ordered_json local = ordered_json::object();
    for (const auto& [name, a] : p->local_animation) local[name] = anim(a);
    j["local_animation"] = local;
    j["eye_offsets"] = ordered_json{{"first", vec_json(p->eye_offset_first)}, {"third", vec_json(p->eye_offset_third)}};
    j["hotbar"] = ordered_json{{"itemcount", p->hotbar_itemcount}, {"image", p->hotbar_image},
                               {"selected_image", p->hotbar_selected_image}};
    ordered_json attached = nullptr;
    if (engine::ObjectPtr parent = p->parent()) {
      if (parent->is_player()) attached = "player:" + parent->get_player_name();
      else if (auto* e = dynamic_cast<engine::Entity*>(parent.get())) attached = e->id;
    }
    j["attached_to"] = attached;
    return j;
  }

  // ---- nodes ----

  ordered_json set(const Words& w) {
    need(w, 2, 3, "set X,Y,Z NODENAME [PARAM2]");
    Pos at = writable(ready(position(w[0])));
    auto id = api.registry().content_id(w[1]);
    if (!id) refuse("unknown node \"" + w[1].substr(0, 80) + "\"");
    int param2 = w.size() == 3 ? (int)whole(w[2], 0, 255, "param2") : 0;
    if (!api.map().set_node(at, engine::Node(*id, 0, (uint8_t)param2))) refuse("position is not loaded");
    ordered_json j = ok();
    j["pos"] = pos_json(at);
    j["name"] = api.registry().node_name(*id);
    return j;
  }

  ordered_json node(const Words& w) {
    need(w, 1, 1, "node X,Y,Z");
    Pos at = ready(position(w[0]));
    ordered_json j = ok();
    j["pos"] = pos_json(at);
    auto n = api.map().get_node_or_nothing(at);
    j["loaded"] = n.has_value();
    engine::Node nn = n.value_or(engine::Node(engine::CONTENT_IGNORE));
    j["name"] = api.registry().node_name(nn.content);
    j["param1"] = nn.param1;
    j["param2"] = nn.param2;
    return j;
  }

  ordered_json meta(const Words& w) {
    need(w, 1, 1, "meta X,Y,Z");
    Pos at = ready(position(w[0]));
    ordered_json j = ok();
    j["pos"] = pos_json(at);
    ordered_json fields = ordered_json::object();
    const engine::NodeMeta* m = api.map().find_meta(at);
    if (m)
      for (const auto& [k, v] : m->fields()) fields[k] = v;
    j["fields"] = fields;
    j["lists"] = m ? inventory_json(m->inventory()) : ordered_json::object();
    ordered_json timer = nullptr;
    if (auto t = api.map().get_timer(at)) timer = ordered_json{{"timeout", t->timeout}, {"elapsed", t->elapsed}};
    j["timer"] = timer;
    return j;
  }

  // ---- what the world tells ----

  ordered_json chat(const Words& w) {
    need(w, 1, 1, "chat NAME");
    ordered_json j = ok();
    j["messages"] = api.world().take_chat(player_name(w[0]));
    return j;
  }

  ordered_json log(const Words& w) {
    need(w, 0, 0, "log");
    ordered_json j = ok();
    j["lines"] = c.log_lines_;
    c.log_lines_.clear();
    return j;
  }

  ordered_json sounds(const Words& w) {
    need(w, 0, 0, "sounds");
    const auto& all = api.world().sounds();
    if (c.sounds_seen_ > all.size()) c.sounds_seen_ = 0;  // the record was trimmed
    ordered_json list = ordered_json::array();
    for (size_t i = c.sounds_seen_; i < all.size(); ++i) {
      const engine::SoundEvent& s = all[i];
      ordered_json e{{"name", s.name}, {"gain", s.params.gain}, {"max_hear_distance", s.params.max_hear_distance}};
      e["pos"] = s.params.pos ? vec_json(*s.params.pos) : ordered_json();
      if (!s.params.to_player.empty()) e["to_player"] = s.params.to_player;
      e["loop"] = s.params.loop;
      list.push_back(e);
    }
    c.sounds_seen_ = all.size();
    ordered_json j = ok();
    j["sounds"] = list;
    return j;
  }

  ordered_json objects(const Words& w) {
    need(w, 0, 0, "objects");
    ordered_json list = ordered_json::array();
    for (const engine::EntityPtr& e : api.entities().active()) {
      ordered_json o{{"id", e->id}, {"name", e->name()}, {"pos", vec_json(e->get_pos())},
                     {"velocity", vec_json(e->velocity)}};
      if (e->name() == engine::Entities::kItemEntity) o["item"] = e->item.to_string();
      o["yaw"] = e->yaw;
      o["hp"] = e->hp;
      o["mesh"] = e->mesh;
      o["textures"] = e->textures;
      o["animation"] = ordered_json{{"start", e->animation.start}, {"end", e->animation.end},
                                    {"speed", e->animation.speed}};
      o["staticdata"] = e->def()->get_staticdata ? e->def()->get_staticdata(*e) : "";
      ordered_json attached = ordered_json::array();
      for (const engine::ObjectPtr& a : api.entities().attached_to(e)) {
        if (a->is_player()) attached.push_back(a->get_player_name());
        else attached.push_back(static_cast<engine::Entity&>(*a).id);
      }
      o["attached"] = attached;
      list.push_back(o);
    }
    ordered_json j = ok();
    j["objects"] = list;
    return j;
  }

  // ---- time, generation, storage ----

  ordered_json step(const Words& w) {
    need(w, 1, 1, "step SECONDS");
    double s = number(w[0], "duration");
    if (!(s > 0) || s > kMaxStepSeconds) refuse("SECONDS must lie within 0..3600 (and above 0)");
    double d = engine::World::kDefaultStep;
    // Whole steps of 0.1 s, the rest as one shorter step; counted, not summed, so 1 gives 10.
    long long whole_steps = (long long)std::floor(s / d + 1e-9);
    double rest = s - whole_steps * d;
    int steps = 0;
    for (long long i = 0; i < whole_steps; ++i, ++steps) api.world().step(d);
    if (rest > 1e-9) api.world().step(rest), ++steps;
    ordered_json j = ok();
    j["steps"] = steps;
    j["game_time"] = api.world().game_time();
    j["time_of_day"] = api.world().time_of_day();
    j["active_blocks"] = api.world().active_block_count();
    return j;
  }

  ordered_json generate(const Words& w) {
    need(w, 2, 2, "generate FROM TO");
    Pos a = position(w[0]), b = position(w[1]);
    if (std::abs(a.x - b.x) > kMaxGenerateSpan || std::abs(a.y - b.y) > kMaxGenerateSpan ||
        std::abs(a.z - b.z) > kMaxGenerateSpan)
      refuse("at most " + std::to_string(kMaxGenerateSpan) + " nodes along each axis at a time");
    api.mapgen().ensure_generated(a, b);
    ordered_json j = ok();
    j["from"] = pos_json(a);
    j["to"] = pos_json(b);
    return j;
  }

  ordered_json save(const Words& w) {
    need(w, 0, 0, "save");
    if (!api.world().save()) refuse("the world could not be stored completely (see the log)");
    return ok();
  }

  // Lists the commands with their arguments, or one command's.
  ordered_json help(const Words& w);

  ordered_json quit(const Words& w) {
    need(w, 0, 0, "quit");
    c.quit_ = true;
    return ok();
  }
};

namespace {

using Handler = ordered_json (ConsoleCommands::*)(const std::vector<std::string>&);

const std::map<std::string, Handler>& command_table() {
  static const std::map<std::string, Handler> table = {
      {"join", &ConsoleCommands::join},         {"leave", &ConsoleCommands::leave},
      {"die", &ConsoleCommands::die},           {"respawn", &ConsoleCommands::respawn},
      {"give", &ConsoleCommands::give},         {"wield", &ConsoleCommands::wield},
      {"look", &ConsoleCommands::look},         {"tp", &ConsoleCommands::tp},
      {"control", &ConsoleCommands::control},   {"place", &ConsoleCommands::place},
      {"dig", &ConsoleCommands::dig},           {"punch", &ConsoleCommands::punch},
      {"rightclick", &ConsoleCommands::rightclick}, {"use", &ConsoleCommands::use},
      {"fields", &ConsoleCommands::fields},     {"move", &ConsoleCommands::move},
      {"inv", &ConsoleCommands::inv},           {"form", &ConsoleCommands::form},
      {"set", &ConsoleCommands::set},           {"node", &ConsoleCommands::node},
      {"meta", &ConsoleCommands::meta},         {"chat", &ConsoleCommands::chat},
      {"log", &ConsoleCommands::log},           {"sounds", &ConsoleCommands::sounds},
      {"objects", &ConsoleCommands::objects},   {"step", &ConsoleCommands::step},
      {"generate", &ConsoleCommands::generate}, {"save", &ConsoleCommands::save},
      {"quit", &ConsoleCommands::quit},         {"player", &ConsoleCommands::player_state},
      {"help", &ConsoleCommands::help},
  };
  return table;
}

// What each command takes, for `help`.
const std::map<std::string, const char*>& usage_table() {
  static const std::map<std::string, const char*> table = {
      {"join", "join NAME"},
      {"leave", "leave NAME"},
      {"die", "die NAME"},
      {"respawn", "respawn NAME"},
      {"give", "give NAME ITEMSTRING"},
      {"wield", "wield NAME SLOT"},
      {"look", "look NAME YAW PITCH"},
      {"tp", "tp NAME X,Y,Z"},
      {"control", "control NAME KEY=0|1 ..."},
      {"place", "place NAME UNDER ABOVE"},
      {"dig", "dig NAME X,Y,Z"},
      {"punch", "punch NAME X,Y,Z|player:OTHER|object:ID"},
      {"rightclick", "rightclick NAME X,Y,Z|object:ID"},
      {"use", "use NAME [X,Y,Z]"},
      {"fields", "fields NAME FORMNAME key=value ..."},
      {"move", "move NAME FROM_LOCATION FROM_LIST FROM_INDEX TO_LOCATION TO_LIST TO_INDEX COUNT"},
      {"inv", "inv LOCATION [LIST]"},
      {"form", "form NAME"},
      {"set", "set X,Y,Z NODENAME [PARAM2]"},
      {"node", "node X,Y,Z"},
      {"meta", "meta X,Y,Z"},
      {"chat", "chat NAME"},
      {"log", "log"},
      {"sounds", "sounds"},
      {"objects", "objects"},
      {"step", "step SECONDS"},
      {"generate", "generate FROM TO"},
      {"save", "save"},
      {"quit", "quit"},
      {"player", "player NAME"},
      {"help", "help [COMMAND]"},
  };
  return table;
}

std::string usage_of(const std::string& name) {
  auto it = usage_table().find(name);
  return it == usage_table().end() ? name : it->second;
}

ordered_json error_answer(const std::string& text) { return ordered_json{{"ok", false}, {"error", text}}; }

}  // namespace

ordered_json ConsoleCommands::help(const Words& w) {
  need(w, 0, 1, "help [COMMAND]");
  ordered_json j = ok();
  if (w.size() == 1) {
    if (!command_table().count(w[0])) refuse("unknown command \"" + w[0].substr(0, 40) + "\"");
    j["usage"] = usage_of(w[0]);
    return j;
  }
  ordered_json list = ordered_json::array();
  for (const auto& [name, handler] : command_table()) list.push_back(usage_of(name));
  j["commands"] = list;
  return j;
}

Console::Console(engine::Api& api) : api_(api) {
  log_sink_ = engine::log().add_sink([this](engine::LogLevel level, const std::string& s) {
    if (level == engine::LogLevel::action && log_lines_.size() < 100000) log_lines_.push_back(s);
  });
}

Console::~Console() { engine::log().remove_sink(log_sink_); }

ordered_json Console::execute(std::string_view line) {
  std::vector<std::string> words = split_words(line);
  if (words.empty()) return error_answer("empty command");
  auto it = command_table().find(words[0]);
  if (it == command_table().end()) return error_answer("unknown command \"" + words[0].substr(0, 40) + "\"");
  std::vector<std::string> args(words.begin() + 1, words.end());
  ConsoleCommands cmds{*this, api_};
  try {
    return (cmds.*(it->second))(args);
  } catch (const Refusal& r) {
    return error_answer(r.text);
  } catch (const std::exception& e) {
    engine::log().error(std::string("console: ") + words[0] + ": " + e.what());
    return error_answer(std::string("internal error: ") + e.what());
  }
}

std::string answer_text(const ordered_json& answer) {
  return answer.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

namespace {

constexpr size_t kMaxLine = 64 * 1024;

// One line of at most kMaxLine bytes; the rest of a longer one is read past, never kept.
enum class Line { read, too_long, end };
Line read_line(std::istream& in, std::string& line) {
  line.clear();
  std::streambuf* sb = in.rdbuf();
  bool too_long = false, any = false;
  for (;;) {
    int c = sb->sbumpc();
    if (c == std::char_traits<char>::eof()) break;
    any = true;
    if (c == '\n') break;
    if (line.size() < kMaxLine) line.push_back((char)c);
    else too_long = true;
  }
  if (!any) return Line::end;
  return too_long ? Line::too_long : Line::read;
}

}  // namespace

int run_console(engine::Api& api, std::istream& in, std::ostream& out) {
  Console console(api);
  Autosave autosave(api);
  std::string line;
  Line got;
  while (!console.quit_requested() && !engine::stop_requested() && (got = read_line(in, line)) != Line::end) {
    if (got == Line::too_long) {
      out << answer_text(error_answer("line longer than " + std::to_string(kMaxLine) + " bytes; not run")) << '\n';
      out.flush();
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out << answer_text(console.execute(line)) << '\n';
    out.flush();
    if (!autosave.tick()) api.log().error("console: the autosave could not store everything");
  }
  api.world().shutdown();
  return api.world().save() ? 0 : 1;
}

}  // namespace app
