/*
 * Holds named lists of item slots, indexed from 0, and moves stacks in and out of them. Operations
 * that add return what did not fit, so an empty result means full success. A missing list reads as
 * empty with size 0; only set_size and set_list create one. Pointers from find must not be kept
 * across set_size, which may add or erase lists.
 */
#include "engine/map/inventory.h"

#include <algorithm>

#include "engine/content/registry.h"

namespace engine {

InventoryList* Inventory::find(std::string_view name) {
  for (auto& l : lists_)
    if (l.name == name) return &l;
  return nullptr;
}

const InventoryList* Inventory::find(std::string_view name) const {
  for (auto& l : lists_)
    if (l.name == name) return &l;
  return nullptr;
}

// Returns how many stacks were renamed. A name that resolves to nothing registered stays as it is,
// so the item is not lost.
int Inventory::resolve_aliases(const Registry& reg) {
  int renamed = 0;
  for (InventoryList& l : lists_)
    for (ItemStack& s : l.slots) {
      if (s.empty()) continue;
      // resolve() gives a registered name back unchanged.
      std::string to = reg.resolve(s.name);
      if (to != s.name && reg.registered(to)) {
        s.name = std::move(to);
        ++renamed;
      }
    }
  return renamed;
}

// Without a registry every item stacks to 99.
int Inventory::stack_max(const std::string& item) const { return reg_ ? reg_->stack_max(item) : 99; }

// Size 0 or less deletes the list with its items. Shrinking cuts slots off the end: going from 32
// to 8 drops what slots 8 to 31 held.
void Inventory::set_size(std::string_view name, int size) {
  if (size <= 0) {
    lists_.erase(std::remove_if(lists_.begin(), lists_.end(), [&](auto& l) { return l.name == name; }), lists_.end());
    return;
  }
  size = std::min(size, 65535);
  InventoryList* l = find(name);
  if (!l) {
    lists_.push_back({std::string(name), 0, {}});
    l = &lists_.back();
  }
  l->slots.resize((size_t)size);
}

void Inventory::set_width(std::string_view name, int width) {
  if (InventoryList* l = find(name)) l->width = std::max(0, width);
}

int Inventory::get_size(std::string_view name) const {
  const InventoryList* l = find(name);
  return l ? (int)l->slots.size() : 0;
}

int Inventory::get_width(std::string_view name) const {
  const InventoryList* l = find(name);
  return l ? l->width : 0;
}

// A bad index and an empty slot look the same to the caller.
ItemStack Inventory::get_stack(std::string_view name, int index) const {
  const InventoryList* l = find(name);
  if (!l || index < 0 || index >= (int)l->slots.size()) return {};
  return l->slots[(size_t)index];
}

// The stack limit is not applied here, so a slot may hold more than stack_max.
bool Inventory::set_stack(std::string_view name, int index, ItemStack stack) {
  InventoryList* l = find(name);
  if (!l || index < 0 || index >= (int)l->slots.size()) return false;
  stack.normalize();
  l->slots[(size_t)index] = std::move(stack);
  return true;
}

std::vector<ItemStack> Inventory::get_list(std::string_view name) const {
  const InventoryList* l = find(name);
  return l ? l->slots : std::vector<ItemStack>{};
}

void Inventory::set_list(std::string_view name, std::vector<ItemStack> stacks) {
  // Creates a missing list; an empty vector deletes it, and find then returns null. An existing
  // list keeps its width.
  set_size(name, (int)stacks.size());
  if (InventoryList* l = find(name)) {
    for (auto& s : stacks) s.normalize();
    l->slots = std::move(stacks);
  }
}

bool Inventory::is_empty(std::string_view name) const {
  const InventoryList* l = find(name);
  if (!l) return true;
  return std::all_of(l->slots.begin(), l->slots.end(), [](const ItemStack& s) { return s.empty(); });
}

// Returns the rest: with a limit of 99, a slot of 90 offered 20 takes 9 and gives back 11.
ItemStack Inventory::add_to_slot(std::string_view name, int index, ItemStack stack) {
  InventoryList* l = find(name);
  if (stack.empty()) return {};
  if (!l || index < 0 || index >= (int)l->slots.size()) return stack;
  ItemStack& slot = l->slots[(size_t)index];
  int max = stack_max(stack.name);
  if (slot.empty()) {
    int n = std::min(stack.count, max);
    slot = stack;
    slot.count = n;
    stack.count -= n;
    stack.normalize();
    return stack;
  }
  if (!slot.same_item(stack)) return stack;
  // The inner max covers a slot already over the limit: 120 of 99 takes nothing instead of -21.
  int n = std::min(stack.count, std::max(0, max - slot.count));
  slot.count += n;
  stack.count -= n;
  stack.normalize();
  return stack;
}

ItemStack Inventory::add_item(std::string_view name, ItemStack stack) {
  stack.normalize();
  InventoryList* l = find(name);
  if (!l || stack.empty()) return stack;
  // Started stacks fill up before empty slots are used: with slots [empty, 95] and limit 99,
  // adding 10 puts 4 in slot 1, then 6 in slot 0.
  for (size_t i = 0; i < l->slots.size() && !stack.empty(); ++i)
    if (!l->slots[i].empty()) stack = add_to_slot(name, (int)i, std::move(stack));
  for (size_t i = 0; i < l->slots.size() && !stack.empty(); ++i)
    if (l->slots[i].empty()) stack = add_to_slot(name, (int)i, std::move(stack));
  return stack;
}

bool Inventory::room_for_item(std::string_view name, const ItemStack& stack) const {
  // Tried on a copy, so the answer matches what add_item would do and nothing here changes.
  Inventory copy = *this;
  return copy.add_item(name, stack).empty();
}

bool Inventory::contains_item(std::string_view name, const ItemStack& stack) const {
  const InventoryList* l = find(name);
  if (!l || stack.empty()) return false;
  int have = 0;
  // Only the name counts, summed over all slots; other item data is ignored, as in remove_item.
  for (auto& s : l->slots)
    if (s.name == stack.name) have += s.count;
  return have >= stack.count;
}

ItemStack Inventory::remove_item(std::string_view name, const ItemStack& stack) {
  InventoryList* l = find(name);
  ItemStack removed;
  if (!l || stack.empty()) return removed;
  int want = stack.count;
  // Takes from the last slot backwards: slots of 5 and 3 asked for 4 end as 4 and 0. The result
  // may hold fewer than asked.
  for (auto it = l->slots.rbegin(); it != l->slots.rend() && want > 0; ++it) {
    if (it->name != stack.name) continue;
    ItemStack got = it->take(want);
    want -= got.count;
    // The first stack taken lends its data to the whole result; later ones add only their count.
    if (removed.empty()) removed = got;
    else removed.count += got.count;
  }
  return removed;
}

}  // namespace engine
