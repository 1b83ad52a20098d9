// The console's commands for what players do to nodes and objects: place, dig, punch, right-click, use.
#include <set>

#include "app/console_commands.h"

namespace app {

namespace {

// The name of a form shown to the player while a command ran, or null.
struct FormWatch {
  // Holds a reference, not a copy, so the PlayerPtr given to the constructor must outlive the
  // watch.
  const PlayerPtr& p;
  size_t count;
  std::string last;
  explicit FormWatch(const PlayerPtr& pl)
      : p(pl), count(pl->shown_forms.size()), last(count ? pl->shown_forms.front().formname : "") {}
  // Compares the player's shown forms with the count and front name noted at construction, so the
  // watch must be built before the world call and read after it. A different count or a different
  // front name counts as a change, and the front form is then reported. A change that leaves no
  // form open answers null.
  ordered_json shown() const {
    bool any = p->shown_forms.size() != count || (count && p->shown_forms.front().formname != last);
    return any && !p->shown_forms.empty() ? ordered_json(p->shown_forms.front().formname) : ordered_json();
  }
};

}  // namespace

// Every argument is checked before player_place runs, so a refused command places nothing, though
// ready may already have generated the chunks.
ordered_json ConsoleCommands::place(const Words& w) {
  need(w, 3, 3, "place NAME UNDER ABOVE");
  PlayerPtr p = player(w[0]);
  Pos under = writable(ready(position(w[1]))), above = writable(ready(position(w[2])));
  Pos d = above - under;
  // The sum of the three distances is 1 only for the six face neighbours: from 0,0,0 the position
  // 0,1,0 gives 1 and passes, while 1,1,0 gives 2 and the same position gives 0, and both are
  // refused.
  if (std::abs(d.x) + std::abs(d.y) + std::abs(d.z) != 1) refuse("ABOVE must be a face neighbour of UNDER");
  FormWatch forms(p);
  // An item that lets out a creature (or drops anything else as an object) changes no node: the
  // answer names the object it made.
  std::set<int> before;
  // The ids active beforehand are what lets the loop after the placement tell a new object from an
  // old one.
  for (const engine::EntityPtr& e : api.entities().active()) before.insert(e->id);
  bool changed = api.world().player_place(p, under, above);
  ordered_json made = nullptr;
  for (const engine::EntityPtr& e : api.entities().active())
    if (!before.count(e->id) && e->valid()) {
      // Only the first new valid object is named, even when the placement made several; with none
      // the answer keeps null.
      made = e->id;
      break;
    }
  ordered_json j = ok();
  j["changed"] = changed;
  j["under"] = name_at(under);
  j["above"] = name_at(above);
  j["object"] = made;
  j["form"] = forms.shown();
  return wielded_answer(j, p);
}

// Reads the node, the wielded stack, the dig parameters and the pointability before digging,
// because the dig can change the node and the tool. The answer therefore describes what was dug
// and with what, while "now" is the node found afterwards.
ordered_json ConsoleCommands::dig(const Words& w) {
  need(w, 2, 2, "dig NAME X,Y,Z");
  auto [p, at] = player_at(w);
  writable(at);
  engine::Node n = api.map().get_node(at);
  const engine::NodeDef& def = api.registry().node(n.content);
  // A copy, so the tool name in a refusal is the one held when the dig began.
  const engine::ItemStack wielded = p->wielded_item();
  engine::DigParams dp = api.world().dig_params(def.groups, wielded);
  const bool pointable = api.world().pointable_at(at);
  bool dug = api.world().player_dig(p, at);
  ordered_json j = ok();
  j["node"] = def.name;
  j["dug"] = dug;
  // The time is left out when the tool cannot dig the node, but it is present for a dig refused
  // for another reason, such as protection.
  if (dp.diggable) j["time"] = dp.time;
  j["now"] = name_at(at);
  if (!dug) {
    // Why, in the order the world decides it.
    std::string tool = wielded.empty() ? std::string("the hand") : wielded.name;
    // The first matching cause wins: a protected node that the tool cannot dig either is reported
    // as "not diggable with ...", not as "protected".
    j["reason"] = def.unknown || n.content == engine::CONTENT_UNKNOWN ? "unknown node"
                  : !pointable                                        ? "nothing to dig there"
                  : !dp.diggable                                      ? "not diggable with " + tool
                  : !def.diggable                                     ? "not diggable"
                  : api.world().is_protected(at, p->name())           ? "protected"
                                                                      : "refused by the node";
  }
  return wielded_answer(j, p);
}

// An entity named "object:ID" (ids from `objects`).
engine::EntityPtr ConsoleCommands::object_arg(const std::string& s) {
  // Drops the 7 characters of "object:", so callers test is_object_arg first. Text that is no
  // number and an id that is not found end in the same refusal.
  auto id = engine::parse_int(s.substr(7));
  engine::EntityPtr e = id ? api.entities().get((int)*id) : nullptr;
  if (!e) refuse("no object \"" + s.substr(0, 40) + "\"");
  return e;
}

// What player w[0] does to the entity w[1]; the answer says whether it is gone.
template <class Act>
ordered_json ConsoleCommands::to_object(const Words& w, Act act) {
  // The player is looked up first, so an unconnected player is refused before a bad object id. The
  // template is defined in this file only; a command in another file could not use it without
  // moving the definition to the header.
  PlayerPtr p = player(w[0]);
  engine::EntityPtr e = object_arg(w[1]);
  act(e, p);
  ordered_json j = ok();
  j["object"] = e->id;
  // Read after act, which may have removed the entity; the pointer held here keeps its id and
  // validity readable.
  j["removed"] = !e->valid();
  return wielded_answer(j, p);
}

// The prefix of the second word picks the target: "player:" first, then "object:", and anything
// else is read as a node position.
ordered_json ConsoleCommands::punch(const Words& w) {
  need(w, 2, 2, "punch NAME X,Y,Z|player:OTHER|object:ID");
  if (w[1].rfind("player:", 0) == 0) return punch_player(player(w[0]), player(w[1].substr(7)));
  if (is_object_arg(w)) {
    int hp = 0;
    ordered_json j = to_object(w, [&](const engine::EntityPtr& e, const PlayerPtr& p) {
      api.entities().punch(e, p);
      // Taken inside the callback, right after the punch; to_object runs it before returning, so
      // hp is set when the answer is completed below.
      hp = e->hp;
    });
    j["hp"] = hp;
    return j;
  }
  auto [p, at] = player_at(w);
  ordered_json j = ok();
  // Named before the punch, so the answer tells which node was hit even if the punch changes it.
  j["node"] = name_at(at);
  j["punched"] = api.world().player_punch(p, at);
  return j;
}

ordered_json ConsoleCommands::punch_player(const PlayerPtr& puncher, const PlayerPtr& target) {
  if (puncher == target) refuse("a player cannot punch themselves");
  int damage = api.players().punch(*target, puncher);
  ordered_json j = ok();
  j["punched"] = target->name();
  j["damage"] = damage;
  j["hp"] = target->hp;
  return j;
}

ordered_json ConsoleCommands::rightclick(const Words& w) {
  need(w, 2, 2, "rightclick NAME X,Y,Z|object:ID");
  if (is_object_arg(w))
    return to_object(w, [&](const engine::EntityPtr& e, const PlayerPtr& p) { api.entities().rightclick(e, p); });
  // Only the node branch watches for forms; the answer for an object has "object" and "removed"
  // instead of "handled" and "form".
  auto [p, at] = player_at(w);
  FormWatch forms(p);
  bool handled = api.world().player_rightclick(p, at);
  ordered_json j = ok();
  j["handled"] = handled;
  j["form"] = forms.shown();
  return wielded_answer(j, p);
}

ordered_json ConsoleCommands::use(const Words& w) {
  need(w, 1, 2, "use NAME [X,Y,Z]");
  PlayerPtr p = player(w[0]);
  // Stays empty when no position is given, and player_use is then called without one.
  std::optional<Pos> at;
  if (w.size() == 2) at = ready(position(w[1]));
  ordered_json j = ok();
  j["used"] = api.world().player_use(p, at);
  return wielded_answer(j, p);
}

}  // namespace app
