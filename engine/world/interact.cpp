// What players and packages do to nodes: placing, digging, punching, right-clicking, using and
// eating items; drops; falling and attached nodes.
#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <set>

#include "engine/core/numtext.h"
#include "engine/players/services.h"
#include "engine/core/log.h"
#include "engine/players/players.h"
#include "engine/entities/entities.h"
#include "engine/entities/entities.h"
#include "engine/players/players.h"
#include "engine/world/world.h"

#include "engine/core/formtext.h"

namespace engine {

namespace {

// Changes nodes in the map on behalf of players, entities and package callbacks, and settles what
// becomes of the items involved. The player_ methods are the entry points: they resolve the player
// and its wielded stack, then run the callback of the node or item, or a default such as
// item_place or node_dig. Those defaults check protection before they touch the map, change it,
// run callbacks and handlers, and look for nodes that now fall or lose their support. Stacks
// travel by value, so a change counts only once the returned stack is written back to the wield
// slot. Callbacks may re-register definitions or move the selection, which is why definitions are
// copied and the wield index is compared around many calls.
std::string who(const ObjectPtr& o) {
  std::string n = player_name_of(o);
  return n.empty() ? "(something)" : n;
}

Player* as_player(const ObjectPtr& o) { return is_player(o) ? static_cast<Player*>(o.get()) : nullptr; }

bool sneaking(const ObjectPtr& o) {
  Player* p = as_player(o);
  return p && p->controls.sneak;
}

// The neighbour of `p` on the face that looks toward `from`.
Pos face_toward(Pos p, Vec3 from) {
  // The axis with the largest distance decides, and ties go to y, then x. An offset of (0.5, 1.6,
  // 2) picks z and gives the neighbour at z + 1; an offset of zero gives the one above.
  Vec3 d = from - Vec3(p);
  if (std::abs(d.y) >= std::abs(d.x) && std::abs(d.y) >= std::abs(d.z)) return p + Pos{0, d.y < 0 ? -1 : 1, 0};
  if (std::abs(d.x) >= std::abs(d.z)) return p + Pos{d.x < 0 ? -1 : 1, 0, 0};
  return p + Pos{0, 0, d.z < 0 ? -1 : 1};
}

Vec3 eye_of(const ObjectPtr& o) {
  Vec3 p = o->get_pos();
  // Only players look from above their position; other objects aim from the position itself.
  if (o->is_player()) p.y += 1.625;
  return p;
}

}  // namespace

bool World::creative() const { return s_.settings.get_bool_or("creative_mode", false); }

ObjectPtr World::player_object(const ObjectPtr& o) const { return is_player(o) ? o : nullptr; }

// Handlers of each kind run in the order they were added, after the node's own callback for the
// same event.
void World::register_on_placenode(PlaceHandler h) { place_handlers_.push_back(std::move(h)); }
void World::register_on_dignode(DigHandler h) { dig_handlers_.push_back(std::move(h)); }
void World::register_on_punchnode(PunchHandler h) { punch_handlers_.push_back(std::move(h)); }

// ---- placing ----

std::pair<ItemStack, std::optional<Pos>> World::item_place_node(ItemStack stack, ObjectPtr placer,
                                                                const PointedThing& pt, int param2) {
  Registry& reg = s_.registry;
  Map& map = s_.map;
  const NodeDef* def = stack.empty() ? nullptr : reg.find_node(stack.name);
  // An empty position in the result tells the caller that nothing was placed, and the stack comes
  // back as it was given.
  if (!def || pt.type != PointedThing::Type::node) return {stack, std::nullopt};
  std::string name = player_name_of(placer);
  // Both cells must be loaded, because which of them receives the node depends on what each holds
  // now.
  auto under_node = map.get_node_or_nothing(pt.under);
  auto above_node = map.get_node_or_nothing(pt.above);
  if (!under_node || !above_node) {
    log().info(who(placer) + " tried to place " + def->name + " at an unloaded position");
    return {stack, std::nullopt};
  }
  // A node without a definition counts as not buildable over.
  auto buildable = [&](Node n) {
    const NodeDef& d = reg.node(n.content);
    return !d.unknown && d.buildable_to;
  };
  // A pointed node that can be built over is replaced itself; otherwise the node goes to the cell
  // on the pointed face, if that one can be built over. Pointing down at (0,0,0) from (0,1,0) thus
  // fills (0,0,0) or (0,1,0).
  Pos place_to = pt.above;
  if (buildable(*under_node)) {
    place_to = pt.under;
  } else if (!buildable(*above_node)) {
    log().info(who(placer) + " tried to place " + def->name + " on non-buildable " +
                    reg.node_name(above_node->content) + " at " + pos_to_string(pt.above));
    return {stack, std::nullopt};
  }
  // Protection is asked for the cell finally chosen, which need not be the one pointed at.
  if (is_protected(place_to, name)) {
    log().action(who(placer) + " tried to place " + def->name + " at protected position " +
                      pos_to_string(place_to));
    record_protection_violation(place_to, name);
    return {stack, std::nullopt};
  }
  Node oldnode = map.get_node(place_to);
  content_t id = *reg.content_id(def->name);
  Node newnode(id, 0, 0);
  // A param2 of zero or more is used as given; a negative one asks for it to be derived. A
  // wallmounted node stores the direction to the node it was placed against: with under (0,0,0)
  // and above (0,1,0) that is (0,-1,0). A facedir node follows the look of a player, and stays at
  // 0 when anything else places it.
  if (param2 >= 0) {
    newnode.param2 = (uint8_t)param2;
  } else if (def->paramtype2 == ParamType2::wallmounted) {
    newnode.param2 = (uint8_t)dir_to_wallmounted(Vec3(pt.under - pt.above));
  } else if (def->paramtype2 == ParamType2::facedir && is_player(placer)) {
    newnode.param2 = (uint8_t)dir_to_facedir(static_cast<Player*>(placer.get())->look_dir());
  }
  // This comes after param2 is settled, since the side a wallmounted node hangs from is read out
  // of it, and before the map is changed, so a refusal leaves no trace.
  if (get_group(def->groups, "attached_node") != 0 && !check_attached_node(place_to, newnode)) {
    log().info(who(placer) + " could not place " + def->name + " at " + pos_to_string(place_to) +
                    ": nothing to attach it to");
    return {stack, std::nullopt};
  }
  // Copies: a callback may re-register the node.
  std::string placed_name = def->name;
  auto after_place = def->after_place_node;
  auto place_sound = def->sounds.place;
  map.set_node(place_to, newnode);
  bool take = true;
  if (after_place) {
    // The callback works on a copy, so what it does to the stack is lost; only its result counts,
    // where true means the item is not used up.
    ItemStack copy = stack;
    if (after_place(place_to, placer, copy, pt)) take = false;
  }
  // A node its own callback took back again, keeping the item (a bed that does not fit), was not
  // placed.
  if (!take && map.get_node(place_to).content != id) {
    log().info(who(placer) + " could not place " + placed_name + " at " + pos_to_string(place_to));
    return {stack, std::nullopt};
  }
  log().action(who(placer) + " places node " + placed_name + " at " + pos_to_string(place_to));
  if (place_sound) {
    SoundParams sp;
    sp.pos = Vec3(place_to);
    sound_play(*place_sound, sp);
  }
  // Handlers see the stack before the item is taken from it. One that returns true keeps the item,
  // but the handlers after it still run.
  for (size_t i = 0; i < place_handlers_.size(); ++i)
    if (place_handlers_[i](place_to, newnode, placer, oldnode, stack, pt)) take = false;
  if (take) stack.take(1);
  // A node that falls may leave its cell here, so the returned position is where it was placed,
  // not necessarily where it is now.
  check_for_falling(place_to);
  return {stack, place_to};
}

World::MergeResult World::place_merged(Pos at, const std::string& result, ObjectPtr placer, const PointedThing& pt) {
  Map& map = s_.map;
  auto old = map.get_node_or_nothing(at);
  auto id = s_.registry.content_id(result);
  // Nothing has been changed yet when the cell is not loaded or the result has no content id.
  if (!old || !id) return {};
  // The old node has to go first, or item_place_node would refuse a cell that cannot be built
  // over.
  map.remove_node(at);
  // Both ends of the aim at the cell, so the result can land nowhere else.
  PointedThing here = pt;
  here.under = here.above = at;
  // The stack holds exactly one item, so an empty remainder means that the placement used it up,
  // and a full one that a callback kept it.
  auto [left, where] = item_place_node(ItemStack(result, 1), std::move(placer), here);
  MergeResult r;
  // The map is read again because a callback may have changed the node or it may have fallen. If
  // the result is not in the cell, the old node is put back.
  r.placed = where && *where == at && map.get_node(at).content == *id;
  r.taken = r.placed && left.empty();
  if (!r.placed) map.set_node(at, *old);
  return r;
}

std::pair<ItemStack, std::optional<Pos>> World::item_place(ItemStack stack, ObjectPtr placer, const PointedThing& pt,
                                                          int param2) {
  Registry& reg = s_.registry;
  // Sneaking skips both the node's right-click and its form, so a player can build against a node
  // that would otherwise react.
  if (pt.type == PointedThing::Type::node && placer && !sneaking(placer)) {
    if (auto n = s_.map.get_node_or_nothing(pt.under)) {
      const NodeDef& d = reg.node(n->content);
      if (!d.unknown && d.on_rightclick) {
        auto r = d.on_rightclick(pt.under, *n, placer, stack, pt);
        // A callback that returns nothing leaves the stack as it was. Either way no position is
        // reported, as this call placed nothing itself.
        return {r ? *r : stack, std::nullopt};
      }
    }
    // A node that keeps its form in its metadata shows it, as a client does on right-click.
    if (show_node_form(placer, pt.under)) return {stack, std::nullopt};
  }
  // Items that are not nodes have no default placement and come back untouched.
  if (!stack.empty() && reg.find_node(stack.name)) return item_place_node(std::move(stack), placer, pt, param2);
  return {stack, std::nullopt};
}

ItemStack World::rotate_and_place(ItemStack stack, ObjectPtr placer, const PointedThing& pt) {
  if (pt.type != PointedThing::Type::node) return stack;
  Registry& reg = s_.registry;
  auto un = s_.map.get_node_or_nothing(pt.under);
  if (!un) return stack;
  const NodeDef& udef = reg.node(un->content);
  // A node that reacts to right-clicks gets its turn through item_place, without a rotation being
  // worked out.
  if (!udef.unknown && udef.on_rightclick && !sneaking(placer)) return item_place(std::move(stack), placer, pt).first;
  int fdir = 0;
  if (Player* p = as_player(placer)) fdir = dir_to_facedir(p->look_dir());
  // Equal heights mean a side face was pointed at, and a lower cell above means the underside of a
  // node. A target that can be built over counts as floor.
  bool iswall = pt.above.y == pt.under.y;
  bool isceiling = !iswall && pt.above.y < pt.under.y;
  if (!udef.unknown && udef.buildable_to) iswall = false, isceiling = false;
  // Sneaking turns a wall placement into a floor one, and a floor or ceiling placement into a wall
  // one; for a ceiling this works because the wall is tested first below.
  if (sneaking(placer)) iswall = !iswall;
  static constexpr int wall[4] = {9, 18, 7, 12};
  static constexpr int ceiling[4] = {20, 23, 22, 21};
  // The facing, 0 to 3, indexes the tables: facing 2 gives 7 against a wall and 22 under a
  // ceiling. The floor's 0 is passed on explicitly, so item_place_node does not derive a facing
  // from the player's look.
  int param2 = iswall ? wall[fdir] : isceiling ? ceiling[fdir] : 0;
  return item_place_node(std::move(stack), placer, pt, param2).first;
}

// ---- eating ----

ItemStack World::item_eat(double hp_change, const std::string& replace_with, ItemStack stack, ObjectPtr user) {
  if (!user || !user->valid() || stack.empty()) return stack;
  stack.take(1);
  if (Player* p = as_player(user)) {
    // Whole points toward zero; the fraction left waits for the next change. The slack keeps
    // sums of decimal fractions (ten times 0.1) from falling short by the last bit.
    double total = p->hp_remainder + hp_change;
    // Eating 0.5 twice first gives a total of 0.5, which changes no health and leaves 0.5 over,
    // then a total of 1.0, which adds one point and leaves nothing. Negative changes add up the
    // same way, with a negative remainder.
    double whole = std::trunc(total + (total < 0 ? -1e-9 : 1e-9));
    p->hp_remainder = std::abs(total - whole) < 1e-9 ? 0 : total - whole;
    players_.set_hp(*p, p->hp + (int)whole);
  } else if (auto* e = dynamic_cast<Entity*>(user.get())) {
    // Entities keep no fraction, so each change is rounded at once and health stops at zero: 5
    // with a change of -1.5 becomes 4.
    e->hp = std::max(0, (int)std::floor(e->hp + hp_change + 0.5));
  }
  if (!replace_with.empty()) {
    ItemStack rep = ItemStack::from_string(replace_with);
    // The replacement takes the hand when the last item was eaten, since the returned stack is
    // what the caller puts there. Otherwise it goes to a player's main list if there is room, and
    // failing that into the world at the eater's position.
    if (stack.empty()) {
      stack = rep;
    } else if (Player* p = as_player(user); p && p->inventory.room_for_item("main", rep)) {
      p->inventory.add_item("main", rep);
    } else {
      Vec3 pos = user->get_pos();
      pos.y = std::floor(pos.y + 0.5);
      add_item(pos, rep);
    }
  }
  return stack;
}

std::function<std::optional<ItemStack>(ItemStack, ObjectPtr, const PointedThing&)> World::eat_callback(
    double hp, std::string replace) {
  // The callback holds on to this world and must not be called after it is gone; the health change
  // and the replacement are its own copies.
  return [this, hp, replace](ItemStack s, ObjectPtr user, const PointedThing&) -> std::optional<ItemStack> {
    return item_eat(hp, replace, std::move(s), std::move(user));
  };
}

// ---- digging ----

DigParams World::dig_params(const Groups& groups, const ToolCaps& caps) {
  DigParams r;
  int level = get_group(groups, "level");
  // Among the groups that the tool and the node share, the shortest time wins, and its wear is
  // taken with it. A group is passed over if it has no time for the node's rating or the node's
  // level is above the tool's highest.
  for (const auto& [gname, cap] : caps.groupcaps) {
    int rating = get_group(groups, gname);
    if (rating == 0) continue;
    auto t = cap.times.find(rating);
    if (t == cap.times.end()) continue;
    // Wide, so that no level a package gives can overflow the difference.
    int64_t leveldiff = (int64_t)cap.maxlevel - level;
    if (leveldiff < 0) continue;
    if (r.diggable && t->second >= r.time) continue;
    r.diggable = true;
    r.time = t->second;
    r.group = gname;
    // A tool lasts `uses` digs at its highest level and three times as many per level below.
    double real_uses = cap.uses * std::pow(3.0, (double)std::min<int64_t>(leveldiff, 12));
    r.wear = cap.uses <= 0 ? 0 : wear_per_use(real_uses >= kWearMax ? kWearMax : (int)real_uses);
  }
  int imm = get_group(groups, "dig_immediate");
  // A rating of 2 caps the digging time at half a second without wear, but a tool that is already
  // that fast keeps its own time and wear. A rating of 3 replaces whatever was found, even for a
  // tool that could not dig the node.
  if (imm == 2 && (!r.diggable || r.time > 0.5)) r = {true, 0.5, 0, "dig_immediate"};
  if (imm == 3) r = {true, 0, 0, "dig_immediate"};
  return r;
}

DigParams World::dig_params(const Groups& groups, const ItemStack& tool) const {
  const Registry& reg = s_.registry;
  const ItemDef& hand = reg.hand();
  DigParams by_hand = dig_params(groups, hand.tool_capabilities ? *hand.tool_capabilities : ToolCaps{});
  const ItemDef* def = tool.empty() ? nullptr : reg.find_item(tool.name);
  if (!def || !def->tool_capabilities) return by_hand;
  DigParams by_tool = dig_params(groups, *def->tool_capabilities);
  // A tool that cannot dig a node, or digs it slower than the hand, leaves it to the hand, as an
  // empty hand would dig it; the tool is not used then and takes no wear.
  if (by_hand.diggable && (!by_tool.diggable || by_hand.time < by_tool.time)) {
    by_hand.wear = 0;
    return by_hand;
  }
  return by_tool;
}

std::vector<ItemStack> World::node_drops(const std::string& nodename, const std::string&) {
  std::vector<ItemStack> out;
  const NodeDef* def = s_.registry.find_node(nodename);
  if (!def) return out;
  auto add = [&](const std::string& s) {
    ItemStack st = ItemStack::from_string(s);
    if (!st.empty()) out.push_back(st);
  };
  switch (def->drop.kind) {
    case Drops::Kind::self: out.emplace_back(def->name, 1); break;
    case Drops::Kind::none: break;
    case Drops::Kind::item: add(def->drop.item); break;
    case Drops::Kind::table: {
      int given = 0;
      for (const DropItem& e : def->drop.table) {
        // A rarity of 5 lets the entry through one time in five; 1 or less lets it through every
        // time.
        if (e.rarity > 1 && shared_random().integer(1, e.rarity) != 1) continue;
        for (const auto& s : e.items) add(s);
        // The limit counts entries that passed their roll, not the items they hold, and entries
        // early in the table are favoured. A limit of zero or less gives no bound.
        if (def->drop.max_items > 0 && ++given >= def->drop.max_items) break;
      }
      break;
    }
  }
  return out;
}

bool World::node_dig(Pos p, Node n, ObjectPtr digger) {
  Registry& reg = s_.registry;
  Map& map = s_.map;
  const NodeDef& def = reg.node(n.content);
  std::string name = player_name_of(digger);
  // The node's own refusal comes first, so a dig it rejects is not recorded as a protection
  // violation.
  if (!def.diggable || (def.can_dig && !def.can_dig(p, digger))) {
    log().info(who(digger) + " tried to dig " + def.name + " which is not diggable " + pos_to_string(p));
    return false;
  }
  if (is_protected(p, name)) {
    log().action(who(digger) + " tried to dig " + def.name + " at protected position " + pos_to_string(p));
    record_protection_violation(p, name);
    return false;
  }
  log().action(who(digger) + " digs " + def.name + " at " + pos_to_string(p));
  Player* pl = as_player(digger);
  ItemStack wielded = pl ? pl->wielded_item() : ItemStack();
  // The drops are worked out while the tool's name is still known, because the wear below may
  // empty the stack.
  std::vector<ItemStack> drops = node_drops(def.name, wielded.name);
  if (pl) {
    const ItemDef* wdef = wielded.empty() ? nullptr : reg.find_item(wielded.name);
    if (wdef && wdef->kind == ItemKind::tool && !creative()) {
      // The dig that takes the last of a tool's uses breaks it (add_wear empties the stack).
      DigParams dp = dig_params(def.groups, wielded);
      if (dp.wear > 0) wielded.add_wear(dp.wear);
    }
    // The tool goes back before the drops are handed out; written later, it could overwrite a drop
    // that landed in the slot of a broken tool.
    pl->set_wielded_item(wielded);
  }
  // A set handler takes over the drops entirely. Otherwise they go to the player's main list, and
  // what does not fit, or all of it when no player digs, is dropped at the node.
  if (handle_node_drops) {
    handle_node_drops(p, drops, digger);
  } else {
    for (const ItemStack& d : drops) {
      ItemStack left = d;
      if (pl) left = pl->inventory.add_item("main", left);
      if (!left.empty()) add_item(Vec3(p), left);
    }
  }
  // The metadata is copied while the node still stands, since the callback that wants it runs
  // after the removal.
  std::optional<NodeMeta> oldmeta;
  if (def.after_dig_node)
    if (const NodeMeta* m = map.find_meta(p)) oldmeta = *m;
  // Keep what the callbacks need: the definition may be replaced by a callback.
  auto after_dig = def.after_dig_node;
  map.remove_node(p);
  // Falling is settled before the callbacks, so they may already find another node in the dug
  // cell.
  check_for_falling(p);
  if (after_dig) after_dig(p, n, oldmeta ? &*oldmeta : nullptr, digger);
  for (size_t i = 0; i < dig_handlers_.size(); ++i) dig_handlers_[i](p, n, digger);
  return true;
}

ObjectPtr World::add_item(Vec3 pos, ItemStack stack) {
  if (stack.empty()) return nullptr;
  return entities_.add_item_entity(pos, std::move(stack));
}

// ---- what players do ----

bool World::player_place(ObjectPtr player, Pos under, Pos above) {
  Player* pl = as_player(player);
  if (!pl) return false;
  Registry& reg = s_.registry;
  Map& map = s_.map;
  PointedThing pt = PointedThing::node(under, above);
  ItemStack held = pl->wielded_item();
  // An empty hand acts with the hand's definition. An item that is not registered has none, so it
  // cannot point at liquids and places nothing.
  const ItemDef* held_def = held.empty() ? &reg.hand() : reg.find_item(held.name);
  if (!pointable_at(under, held_def && held_def->liquids_pointable)) return false;
  // Every node the placement changes, with what it was before; a node changed and changed back
  // (a bed taken back) counts as unchanged.
  std::map<Pos, Node> before_nodes;
  // Inserting does not replace an entry, so a cell changed several times keeps its first state.
  // The observer refers to a local map and has to be removed before this function returns.
  int watch = map.add_observer([&before_nodes](Pos p, Node old_node, Node) { before_nodes.emplace(p, old_node); });
  int index = pl->wield_index;
  ItemStack before = pl->wielded_item();
  const ItemDef* def = before.empty() ? &reg.hand() : reg.find_item(before.name);
  ItemStack after = before;
  if (def && def->on_place) {
    if (auto r = def->on_place(before, player, pt)) after = *r;
  } else if (def) {
    after = item_place(before, player, pt).first;
  }
  map.remove_observer(watch);
  // An unchanged stack is not written back, which preserves anything the callback itself put in
  // the slot. A changed one is dropped if the player has gone or selected another slot meanwhile.
  if (pl->valid() && pl->wield_index == index && !(after == before)) pl->set_wielded_item(after);
  for (const auto& [p, old_node] : before_nodes) {
    Node now = map.get_node(p);
    // Success means a node now differs in content or param2; a callback that only used up the item
    // or edited metadata reports false.
    if (now.content != old_node.content || now.param2 != old_node.param2) return true;
  }
  return false;
}

bool World::pointable_at(Pos p, bool liquids) {
  auto n = s_.map.get_node_or_nothing(p);
  if (!n) return false;
  const NodeDef& def = s_.registry.node(n->content);
  // The liquids flag admits a liquid that is otherwise not pointable, but its selection box is
  // still examined below.
  if (!def.pointable && !(liquids && def.liquidtype != LiquidType::none)) return false;
  // A selection made only of boxes without size (a bed's upper block) cannot be pointed at.
  if (def.selection_box.type != NodeBox::Type::fixed || def.selection_box.fixed.empty()) return true;
  for (const Box& b : def.selection_box.fixed)
    if (b.x1 != b.x2 && b.y1 != b.y2 && b.z1 != b.z2) return true;
  return false;
}

// The player and the node it points at, when both are there and the node can be pointed at.
std::optional<std::pair<Player*, Node>> World::pointed_node(const ObjectPtr& player, Pos p) {
  Player* pl = as_player(player);
  if (!pl) return std::nullopt;
  if (!pointable_at(p)) return std::nullopt;
  return std::pair{pl, s_.map.get_node(p)};
}

bool World::player_dig(ObjectPtr player, Pos p) {
  auto pointed = pointed_node(player, p);
  if (!pointed) return false;
  auto [pl, node] = *pointed;
  const NodeDef& def = s_.registry.node(node.content);
  DigParams dp = dig_params(def.groups, pl->wielded_item());
  // The digging ability is checked even for nodes with their own on_dig.
  if (!dp.diggable) {
    log().info(pl->name() + " cannot dig " + def.name + " with " +
                    (pl->wielded_item().empty() ? std::string("the hand") : pl->wielded_item().name));
    return false;
  }
  if (def.on_dig) {
    auto on_dig = def.on_dig;
    // This callback replaces node_dig and decides the result, so the protection check, drops and
    // wear of node_dig happen only if the callback brings them about.
    return on_dig(p, node, player);
  }
  return node_dig(p, node, player);
}

bool World::player_punch(ObjectPtr player, Pos p) {
  auto pointed = pointed_node(player, p);
  if (!pointed) return false;
  Node node = pointed->second;
  const NodeDef& def = s_.registry.node(node.content);
  // The face is estimated from the player's eye, as the caller gives only the node.
  PointedThing pt = PointedThing::node(p, face_toward(p, eye_of(player)));
  if (def.on_punch) {
    auto on_punch = def.on_punch;
    on_punch(p, node, player, pt);
  }
  for (size_t i = 0; i < punch_handlers_.size(); ++i) punch_handlers_[i](p, node, player, pt);
  // A falling node that was left hanging gets another chance to drop when it is punched, after the
  // callbacks have run.
  if (get_group(def.groups, "falling_node") != 0) check_for_falling(p);
  return true;
}

std::string World::node_formspec(Pos p) {
  const NodeMeta* m = s_.map.find_meta(p);
  if (!m) return "";
  std::string spec = m->get_string("formspec");
  std::string out;
  out.reserve(spec.size());
  for (size_t i = 0; i < spec.size();) {
    // Each ${name} becomes the metadata string of that name, escaped so that its text cannot act
    // as form syntax. With owner set to ann, "label[0,0;${owner}]" gives "label[0,0;ann]".
    // Inserted text is not scanned again, and an opening without a closing brace is copied as it
    // stands.
    if (spec.compare(i, 2, "${") == 0) {
      size_t end = spec.find('}', i + 2);
      if (end != std::string::npos) {
        out += form_escape(m->get_string(std::string_view(spec).substr(i + 2, end - i - 2)));
        i = end + 1;
        continue;
      }
    }
    out.push_back(spec[i++]);
  }
  return out;
}

bool World::player_rightclick(ObjectPtr player, Pos p) {
  auto pointed = pointed_node(player, p);
  if (!pointed) return false;
  auto [pl, node] = *pointed;
  const NodeDef& def = s_.registry.node(node.content);
  if (def.on_rightclick) {
    PointedThing pt = PointedThing::node(p, face_toward(p, eye_of(player)));
    int index = pl->wield_index;
    auto on_rightclick = def.on_rightclick;
    auto r = on_rightclick(p, node, player, pl->wielded_item(), pt);
    // The returned stack belongs to the slot that was selected before the call, so it is discarded
    // if the callback or player changed the selection.
    if (r && pl->valid() && pl->wield_index == index) pl->set_wielded_item(*r);
    return true;
  }
  // The metadata form is a fallback: a node with its own right-click callback has to show a form
  // itself.
  return show_node_form(player, p);
}

bool World::show_node_form(const ObjectPtr& player, Pos p) {
  Player* pl = as_player(player);
  if (!pl) return false;
  std::string spec = node_formspec(p);
  if (spec.empty()) return false;
  // The form is named after the node's location, which ties it to this position.
  players_.show_formspec(pl->name(), InvLocation{InvLocation::Type::node, "", p}.to_string(), spec);
  return true;
}

bool World::player_use(ObjectPtr player, std::optional<Pos> p) {
  Player* pl = as_player(player);
  if (!pl) return false;
  ItemStack stack = pl->wielded_item();
  const ItemDef* def = stack.empty() ? &s_.registry.hand() : s_.registry.find_item(stack.name);
  // Using has no default action, so an item without a callback reports false.
  if (!def || !def->on_use) return false;
  PointedThing pt;
  // An item can be used without a target; the callback then gets a PointedThing as it is
  // constructed by default.
  if (p) pt = PointedThing::node(*p, face_toward(*p, eye_of(player)));
  int index = pl->wield_index;
  auto on_use = def->on_use;
  auto r = on_use(stack, player, pt);
  if (r && pl->valid() && pl->wield_index == index) pl->set_wielded_item(*r);
  return true;
}

// ---- falling and attached nodes ----

bool World::check_attached_node(Pos p, Node n) {
  const Registry& reg = s_.registry;
  const NodeDef& def = reg.node(n.content);
  // A wallmounted node leans on the neighbour its param2 names; other attached nodes need the one
  // below.
  Pos d = def.paramtype2 == ParamType2::wallmounted ? wallmounted_to_dir(n.param2) : Pos{0, -1, 0};
  auto support = s_.map.get_node_or_nothing(p + d);
  if (!support) return true;  // not loaded: nothing is known to be missing
  const NodeDef& sd = reg.node(support->content);
  // A node without a definition, or not generated yet, holds it.
  if (sd.unknown || sd.name == "ignore") return true;
  return sd.walkable;
}

bool World::check_falling_single(Pos p) {
  Map& map = s_.map;
  const Registry& reg = s_.registry;
  auto n = map.get_node_or_nothing(p);
  if (!n) return false;
  const NodeDef& def = reg.node(n->content);
  if (get_group(def.groups, "falling_node") != 0) {
    // Falls as a node move: to the cell above the first node below that holds it up.
    auto holds_up = [&](Node below) {
      // Nodes that are not walkable, or can be built over, give way and are replaced by the
      // falling node.
      const NodeDef& b = reg.node(below.content);
      return b.name == "ignore" || (b.walkable && !b.buildable_to) || b.unknown;
    };
    Pos to = p;
    // With a solid node at height 1, a node at height 5 comes to rest at 2. A cell that is not
    // loaded also ends the fall, so the node never moves out of the loaded map, and one call moves
    // it 1024 cells at most.
    for (int i = 0; i < 1024; ++i) {
      auto below = map.get_node_or_nothing(to - Pos{0, 1, 0});
      if (!below || holds_up(*below)) break;
      to.y -= 1;
    }
    if (to == p) return false;
    // The metadata is copied out before the removal and written to the new cell after the node is
    // set there, so contents move along with it.
    std::optional<NodeMeta> meta;
    if (const NodeMeta* m = map.find_meta(p)) meta = *m;
    Node moved = *n;
    map.remove_node(p);
    map.set_node(to, moved);
    if (meta)
      if (NodeMeta* m = map.get_meta(to)) *m = *meta;
    return true;
  }
  // A node in both groups never gets here, because the falling branch returns in every case.
  if (get_group(def.groups, "attached_node") != 0 && !check_attached_node(p, *n)) {
    std::vector<ItemStack> drops = node_drops(def.name, "");
    // What its lists hold falls with it (a well's bucket, a campfire's fuel): nothing is lost.
    if (const NodeMeta* m = map.find_meta(p))
      for (const InventoryList& l : m->inventory().lists())
        for (const ItemStack& s : l.slots)
          if (!s.empty()) drops.push_back(s);
    // The list contents have been copied by now, and the items are dropped only once the cell is
    // cleared.
    map.remove_node(p);
    for (const ItemStack& d : drops) add_item(Vec3(p), d);
    return true;
  }
  return false;
}

void World::check_for_falling(Pos p) {
  // A change may let the nodes around it fall or lose their support; each move is a change.
  std::deque<Pos> work{p};
  std::set<Pos> queued;
  // The budget bounds how many centres one change can work through, so a huge collapse stops there
  // instead of holding up the caller.
  int budget = 4096;
  while (!work.empty() && budget-- > 0) {
    Pos c = work.front();
    work.pop_front();
    // Lower cells come first, so a pile falls from the bottom. With the node at height 0 gone, the
    // one at height 1 drops and its old cell is queued; from there the one at height 2 is found
    // and follows.
    for (int dy = -1; dy <= 1; ++dy)
      for (int dz = -1; dz <= 1; ++dz)
        for (int dx = -1; dx <= 1; ++dx) {
          Pos q = c + Pos{dx, dy, dz};
          // A cell is tested each time it is reached, even if it was queued before, but a move
          // adds it to the queue only once.
          if (check_falling_single(q) && queued.insert(q).second) work.push_back(q);
        }
  }
}

}  // namespace engine
