// Moving items between player, node and detached inventory lists, and crafting from the
// craft grid's preview.
#include <algorithm>
#include <climits>

#include "engine/players/players.h"
#include "engine/players/services.h"
#include "engine/core/log.h"

namespace engine {

namespace {

// One end of a move: its inventory and whose callbacks answer for it.
struct End {
  InvLocation loc;
  // Null when the location can't be reached; the callbacks below are then left unset.
  Inventory* inv = nullptr;
  // Copies: a callback may re-register the node or re-create the detached inventory.
  std::optional<NodeDef> node;
  std::optional<DetachedCallbacks> detached;

  // False for a player's own inventory, so a move inside it asks nobody.
  bool has_callbacks() const { return node.has_value() || detached.has_value(); }

  // Returns how many of the offered items may go in. The node's callback is asked first, then the
  // detached inventory's; with neither, the whole count is allowed. move_item reads -1 as an
  // endless sink.
  int allow_put(const std::string& list, int index, const ItemStack& s, const ObjectPtr& player) const {
    if (node && node->allow_metadata_inventory_put)
      return node->allow_metadata_inventory_put(loc.pos, list, index, s, player);
    if (detached && detached->allow_put) return detached->allow_put(list, index, s, player);
    return s.count;
  }
  // The counterpart for the source: here -1 means the stack is not used up.
  int allow_take(const std::string& list, int index, const ItemStack& s, const ObjectPtr& player) const {
    if (node && node->allow_metadata_inventory_take)
      return node->allow_metadata_inventory_take(loc.pos, list, index, s, player);
    if (detached && detached->allow_take) return detached->allow_take(list, index, s, player);
    return s.count;
  }
  // Asked instead of the put and take pair when both slots are in one inventory.
  int allow_move(const std::string& fl, int fi, const std::string& tl, int ti, int count, const ObjectPtr& player) const {
    if (node && node->allow_metadata_inventory_move)
      return node->allow_metadata_inventory_move(loc.pos, fl, fi, tl, ti, count, player);
    if (detached && detached->allow_move) return detached->allow_move(fl, fi, tl, ti, count, player);
    return count;
  }
  // The on_ callbacks report a change already made, so they return nothing and can't refuse it.
  void on_put(const std::string& list, int index, const ItemStack& s, const ObjectPtr& player) const {
    if (node && node->on_metadata_inventory_put) node->on_metadata_inventory_put(loc.pos, list, index, s, player);
    if (detached && detached->on_put) detached->on_put(list, index, s, player);
  }
  void on_take(const std::string& list, int index, const ItemStack& s, const ObjectPtr& player) const {
    if (node && node->on_metadata_inventory_take) node->on_metadata_inventory_take(loc.pos, list, index, s, player);
    if (detached && detached->on_take) detached->on_take(list, index, s, player);
  }
  void on_move(const std::string& fl, int fi, const std::string& tl, int ti, int count, const ObjectPtr& player) const {
    if (node && node->on_metadata_inventory_move)
      node->on_metadata_inventory_move(loc.pos, fl, fi, tl, ti, count, player);
    if (detached && detached->on_move) detached->on_move(fl, fi, tl, ti, count, player);
  }
};

// A list of size 0 has no valid slot, so every index into it fails.
bool slot_ok(const Inventory& inv, const std::string& list, int index) {
  return index >= 0 && index < inv.get_size(list);
}

}  // namespace

// A null result makes move_item return 0 before it asks any callback.
Inventory* Players::reachable(const InvLocation& loc, const Player& player) {
  // Moves act for one player: another player's inventory is out of reach.
  if (loc.type == InvLocation::Type::player && loc.name != player.name()) return nullptr;
  return inventory_at(loc);
}

// Moves up to count items and returns how many moved, 0 when refused. It resolves both ends, asks
// the allow callbacks, reads the slots again, then merges or swaps the stacks and reports the
// change. Taking from the craft preview goes to craft_move instead.
int Players::move_item(PlayerPtr player, const InvLocation& from, const std::string& from_list, int from_index,
                       const InvLocation& to, const std::string& to_list, int to_index, int count) {
  if (!is_player(player)) return 0;
  Player& pl = *player;
  auto end_of = [&](const InvLocation& loc) {
    End e;
    e.loc = loc;
    e.inv = reachable(loc, pl);
    if (e.inv && loc.type == InvLocation::Type::node) e.node = s_.registry.node(s_.map.get_node(loc.pos).content);
    // at() throws on an unknown name; the inventory check before it keeps the lookup to locations
    // that resolved.
    if (e.inv && loc.type == InvLocation::Type::detached) e.detached = detached_.at(loc.name).cb;
    return e;
  };
  End src = end_of(from), dst = end_of(to);
  if (!src.inv || !dst.inv || !slot_ok(*src.inv, from_list, from_index) || !slot_ok(*dst.inv, to_list, to_index))
    return 0;
  const bool same_inv = src.inv == dst.inv;
  if (same_inv && from_list == to_list && from_index == to_index) return 0;
  ItemStack s = src.inv->get_stack(from_list, from_index);
  if (s.empty()) return 0;
  // The preview shows a result that has not been made, so taking it must use up the grid. This
  // comes before count is clamped, because a crafting request may ask for more than the one result
  // shown.
  if (from.type == InvLocation::Type::player && from_list == "craftpreview") {
    if (!same_inv) return 0;  // crafted items go into the crafter's own lists
    return craft_move(pl, *dst.inv, to_list, to_index, count);
  }
  // Zero, a negative number or more than the slot holds all mean the whole stack.
  if (count <= 0 || count > s.count) count = s.count;
  ItemStack offer = s;
  offer.count = count;

  int take_allow = count, put_allow = count;  // -1: endless source / sink
  if (same_inv && src.has_callbacks()) {
    take_allow = put_allow = src.allow_move(from_list, from_index, to_list, to_index, count, player);
    // Within one inventory -1 has no endless meaning, so a negative answer is a refusal.
    if (take_allow < 0) take_allow = put_allow = 0;
  } else if (!same_inv) {
    put_allow = dst.allow_put(to_list, to_index, offer, player);
    take_allow = src.allow_take(from_list, from_index, offer, player);
  }
  // The smaller limit wins, and -1 sets none: with 10 offered, a put limit of 4 and an endless
  // source, n is 4.
  int n = count;
  if (take_allow != -1) n = std::min(n, take_allow);
  if (put_allow != -1) n = std::min(n, put_allow);
  // A callback may also have made the player invalid.
  if (n <= 0 || !pl.valid()) return 0;
  // The callbacks may have changed the lists: look again.
  if (!slot_ok(*src.inv, from_list, from_index) || !slot_ok(*dst.inv, to_list, to_index)) return 0;
  s = src.inv->get_stack(from_list, from_index);
  if (s.empty()) return 0;
  // The stack may have shrunk meanwhile; n can only go down, so no more than was allowed is moved.
  n = std::min(n, s.count);
  offer = s;
  offer.count = n;

  ItemStack target = dst.inv->get_stack(to_list, to_index);
  int moved = 0;
  if (target.empty() || target.same_item(offer)) {
    ItemStack left = dst.inv->add_to_slot(to_list, to_index, offer);
    // What did not fit comes back as left: with a limit of 99, 10 items offered to a stack of 95
    // move 4 and leave 6.
    moved = n - left.count;
  }
  if (moved > 0) {
    // An endless source keeps its stack untouched.
    if (take_allow != -1) {
      ItemStack rest = s;
      rest.count -= moved;
      rest.normalize();
      src.inv->set_stack(from_list, from_index, rest);
    }
    // An endless sink gets its earlier stack back: the items are gone, yet they count as moved.
    if (put_allow == -1) dst.inv->set_stack(to_list, to_index, target);
  } else {
    // A whole stack onto a different item swaps, when the other item may go the other way.
    if (n != s.count || target.empty() || target.same_item(s) || take_allow == -1 || put_allow == -1) return 0;
    // Each side must let the displaced stack through in full, since a slot can't hold two kinds.
    // An answer of -1 is below any count and so refuses the swap.
    if (!same_inv && (dst.allow_take(to_list, to_index, target, player) < target.count ||
                      src.allow_put(from_list, from_index, target, player) < target.count))
      return 0;
    // Both stacks are held as copies, so the first write can't destroy what the second needs.
    dst.inv->set_stack(to_list, to_index, s);
    src.inv->set_stack(from_list, from_index, target);
    moved = n;
  }

  // Built from the copy, as the source slot may be empty or hold the other item by now.
  ItemStack moved_stack = s;
  moved_stack.count = moved;
  if (same_inv) {
    src.on_move(from_list, from_index, to_list, to_index, moved, player);
  } else {
    dst.on_put(to_list, to_index, moved_stack, player);
    src.on_take(from_list, from_index, moved_stack, player);
  }
  if (pl.valid()) update_craft_preview(pl);
  return moved;
}

// Crafts one recipe result at a time from the live grid until count is reached, the grid gives no
// result or the target slot is full. Whole results are made, so the return can exceed count: 6
// wanted from a recipe that yields 4 makes 8. A count of 0 or less crafts once.
int Players::craft_move(Player& pl, Inventory& dst, const std::string& to_list, int to_index, int count) {
  int made = 0;
  // Bounds the work of one request, however large its count.
  for (int guard = 0; guard < 10000; ++guard) {
    CraftInput in;
    in.method = CraftMethod::normal;
    in.width = std::max(1, pl.inventory.get_width("craft"));
    in.items = pl.inventory.get_list("craft");
    if (in.items.empty()) break;
    auto out = s_.craft.get_craft_result(in);
    if (!out || out->item.empty()) break;
    ItemStack target = dst.get_stack(to_list, to_index);
    // The result must fit whole, because a craft can't be split: with a limit of 99, a stack of 96
    // can't take 4 more.
    bool fits = target.empty() ||
                (target.same_item(out->item) && target.count + out->item.count <= dst.stack_max(out->item.name));
    if (!fits) break;
    dst.add_to_slot(to_list, to_index, out->item);
    if (out->decremented.size() == in.items.size()) pl.inventory.set_list("craft", out->decremented);
    // Leftovers go to the main list, and what finds no room there is dropped at the player's
    // position.
    for (const ItemStack& l : out->leftovers) {
      ItemStack left = pl.inventory.add_item("main", l);
      if (!left.empty()) s_.drop_item(pl.get_pos(), left);
    }
    made += out->item.count;
    if (count <= 0 || made >= count) break;
  }
  update_craft_preview(pl);
  return made;
}

void Players::update_craft_preview(Player& pl) {
  if (!pl.inventory.has_list("craftpreview")) return;
  std::vector<ItemStack> grid = pl.inventory.get_list("craft");
  auto it = craft_seen_.find(pl.name());
  // An unchanged grid has the same result, so the recipe search is skipped. The copy is kept per
  // player name.
  if (it != craft_seen_.end() && it->second == grid) return;
  craft_seen_[pl.name()] = grid;
  // Stays empty when the grid is empty or matches no recipe, which clears the old preview.
  ItemStack result;
  if (std::any_of(grid.begin(), grid.end(), [](const ItemStack& s) { return !s.empty(); })) {
    CraftInput in;
    in.method = CraftMethod::normal;
    in.width = std::max(1, pl.inventory.get_width("craft"));
    in.items = grid;
    if (auto out = s_.craft.get_craft_result(in)) result = out->item;
  }
  pl.inventory.set_stack("craftpreview", 0, result);
}

}  // namespace engine
