// The console's commands for players: joining, leaving, items, looking, moving and their state.
#include <map>
#include <numbers>

#include "app/console_commands.h"

namespace app {

ordered_json ConsoleCommands::join(const Words& w) {
  need(w, 1, 1, "join NAME");
  std::string err;
  // player_name checks the spelling before the lookup, and a second join under a connected name is
  // refused before the engine is asked to join.
  if (api.players().get(player_name(w[0]))) refuse("player " + w[0] + " is already connected");
  PlayerPtr p = api.players().join(w[0], &err);
  // A null player means the join was refused; err then carries the engine's reason to the
  // operator.
  if (!p) refuse(err);
  ordered_json j = ok();
  j["name"] = p->name();
  j["new"] = p->new_player;
  j["pos"] = vec_json(p->get_pos());
  j["hp"] = p->hp;
  return j;
}

ordered_json ConsoleCommands::leave(const Words& w) {
  need(w, 1, 1, "leave NAME");
  api.players().leave(player(w[0])->name());
  return ok();
}

ordered_json ConsoleCommands::die(const Words& w) {
  need(w, 1, 1, "die NAME");
  // The pointer is kept across the call so that hp can be read as the death left it.
  PlayerPtr p = player(w[0]);
  api.players().die(p->name());
  ordered_json j = ok();
  j["hp"] = p->hp;
  return j;
}

ordered_json ConsoleCommands::respawn(const Words& w) {
  need(w, 1, 1, "respawn NAME");
  PlayerPtr p = player(w[0]);
  // An empty result and a plain false both answer "handled": false. Position and hp are read
  // afterwards, so they show the state after the respawn.
  bool handled = api.players().respawn_player(p->name()).value_or(false);
  ordered_json j = ok();
  j["handled"] = handled;
  j["pos"] = vec_json(p->get_pos());
  j["hp"] = p->hp;
  return j;
}

ordered_json ConsoleCommands::give(const Words& w) {
  if (w.size() < 2) refuse("usage: give NAME ITEMSTRING");
  PlayerPtr p = player(w[0]);
  std::string text;
  // Item strings may contain spaces, so the remaining words are joined again with single spaces:
  // the words a, b and c become "a b c". This is why the command sets no upper limit on its words.
  for (size_t i = 1; i < w.size(); ++i) text += (i > 1 ? " " : "") + w[i];
  ItemStack s = ItemStack::from_string(text);
  if (s.empty()) refuse("invalid item string \"" + text.substr(0, 80) + "\"");
  if (!api.registry().registered(s.name)) refuse("unknown item \"" + s.name.substr(0, 80) + "\"");
  // The name is resolved after the registration check and before the stack is added, so the
  // inventory and the answer both get the resolved name.
  s.name = api.registry().resolve(s.name);
  ItemStack left = p->inventory.add_item("main", s);
  ordered_json j = ok();
  ItemStack added = s;
  // add_item returns what did not fit, so the difference is what went in: 99 given with 30 left
  // over reports 69. When nothing fitted the count is 0, which normalize gets to see before the
  // stack is printed.
  added.count -= left.count;
  added.normalize();
  j["added"] = added.to_string();
  j["leftover"] = left.to_string();
  return j;
}

ordered_json ConsoleCommands::wield(const Words& w) {
  need(w, 2, 2, "wield NAME SLOT");
  PlayerPtr p = player(w[0]);
  // The highest slot is bounded by both the hotbar and the main list: a hotbar of 8 over 32 slots
  // gives 7, over 4 slots it gives 3. If either is 0 the result is -1 and the command is refused,
  // as no valid slot exists.
  int max = std::min(p->hotbar_itemcount, p->inventory.get_size("main")) - 1;
  if (max < 0) refuse("player " + p->name() + " has no hotbar");
  p->wield_index = (int)whole(w[1], 0, max, "slot");
  ordered_json j = ok();
  j["slot"] = p->wield_index;
  return wielded_answer(j, p);
}

ordered_json ConsoleCommands::look(const Words& w) {
  need(w, 3, 3, "look NAME YAW PITCH");
  PlayerPtr p = player(w[0]);
  // Both numbers are read and the pitch is checked before the player changes, so a refusal keeps
  // the old view.
  double yaw = number(w[1], "yaw"), pitch = number(w[2], "pitch");
  if (pitch < -90 || pitch > 90) refuse("pitch must lie within -90..90 degrees");
  // The command takes degrees while the player stores radians: 90 becomes about 1.5708. The answer
  // repeats the degrees, and its "dir" is computed from the stored angles.
  p->yaw = yaw * std::numbers::pi / 180.0;
  p->pitch = pitch * std::numbers::pi / 180.0;
  ordered_json j = ok();
  j["yaw"] = yaw;
  j["pitch"] = pitch;
  j["dir"] = vec_json(p->look_dir());
  return j;
}

ordered_json ConsoleCommands::tp(const Words& w) {
  need(w, 2, 2, "tp NAME X,Y,Z");
  PlayerPtr p = player(w[0]);
  auto v = engine::parse_vec(w[1]);
  // Unlike node positions, the coordinates may be fractional, so this command parses and limits
  // them itself instead of calling position.
  if (!v || std::abs(v->x) > kMapLimit || std::abs(v->y) > kMapLimit || std::abs(v->z) > kMapLimit)
    refuse("invalid position \"" + w[1].substr(0, 60) + "\"");
  // The chunk around the nearest node is generated before the player is moved, so they do not
  // arrive in ungenerated space.
  ready(engine::round_pos(*v));
  p->set_pos(*v);
  // Brings the active area up to date with the new position at once instead of leaving it to a
  // later step.
  api.world().update_active_area();
  ordered_json j = ok();
  j["pos"] = vec_json(p->get_pos());
  return j;
}

ordered_json ConsoleCommands::control(const Words& w) {
  if (w.size() < 2) refuse("usage: control NAME KEY=0|1 ...");
  PlayerPtr p = player(w[0]);
  // Works on a copy that is stored only after every word was accepted: one invalid word changes no
  // key, and keys not named keep their state.
  engine::PlayerControls ctl = p->controls;
  // Maps each word to the control member it sets; "forward" and "backward" are second names for
  // "up" and "down".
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
    // The test for a missing "=" must come first: it stops the condition before eq + 1 is used,
    // which would wrap round to 0.
    if (eq == std::string::npos || it == keys.end() || (w[i].substr(eq + 1) != "0" && w[i].substr(eq + 1) != "1"))
      refuse("invalid control \"" + w[i].substr(0, 40) + "\", expected KEY=0 or KEY=1 with KEY one of up, down, "
             "left, right, jump, aux1, sneak, dig, place");
    // Words apply from left to right, so "up=1 forward=0" ends with up released.
    ctl.*(it->second) = w[i].substr(eq + 1) == "1";
  }
  p->controls = ctl;
  ordered_json j = ok();
  ordered_json held = ordered_json::object();
  // Lists each control once, under its main name, including those the command did not touch.
  for (const char* k : {"up", "down", "left", "right", "jump", "aux1", "sneak", "dig", "place"})
    held[k] = ctl.*(keys.at(k));
  j["controls"] = held;
  return j;
}

ordered_json ConsoleCommands::player_state(const Words& w) {
  need(w, 1, 1, "player NAME");
  PlayerPtr p = player(w[0]);
  auto anim = [](const engine::Animation& a) {
    return ordered_json{{"start", a.start}, {"end", a.end}, {"speed", a.speed}, {"blend", a.blend}};
  };
  ordered_json j = ok();
  j["hp"] = p->hp;
  j["breath"] = p->breath;
  j["pos"] = vec_json(p->get_pos());
  // Converted from radians back to degrees, the unit the look command takes.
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
  // A parent player is answered as the text "player:NAME", a parent entity as its numeric id, and
  // no parent as null.
  if (engine::ObjectPtr parent = p->parent()) {
    if (parent->is_player()) attached = "player:" + parent->get_player_name();
    else if (auto* e = dynamic_cast<engine::Entity*>(parent.get())) attached = e->id;
  }
  j["attached_to"] = attached;
  return j;
}

}  // namespace app
