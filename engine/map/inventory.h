#pragma once
// Inventories: named lists of item stacks, each with a width for grids.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/itemstack.h"

namespace engine {

class Registry;

struct InventoryList {
  std::string name;
  int width = 0;
  std::vector<ItemStack> slots;
  bool operator==(const InventoryList&) const = default;
};

class Inventory {
 public:
  // The registry gives stack limits; without one every item stacks to 99.
  explicit Inventory(const Registry* reg = nullptr) : reg_(reg) {}
  void set_registry(const Registry* reg) { reg_ = reg; }
  const Registry* registry() const { return reg_; }
  // For stored inventories: every item whose name nothing registers but an alias leads to a
  // registered item takes that item's name (names nothing resolves stay as they are, so that they
  // load once their package is back). Returns the number of stacks renamed.
  int resolve_aliases(const Registry& reg);

  bool has_list(std::string_view name) const { return find(name) != nullptr; }
  // Size 0 removes the list. Growing keeps the stacks; shrinking drops the stacks beyond.
  void set_size(std::string_view name, int size);
  void set_width(std::string_view name, int width);
  int get_size(std::string_view name) const;
  int get_width(std::string_view name) const;
  ItemStack get_stack(std::string_view name, int index) const;  // empty when out of range
  bool set_stack(std::string_view name, int index, ItemStack stack);
  std::vector<ItemStack> get_list(std::string_view name) const;
  void set_list(std::string_view name, std::vector<ItemStack> stacks);
  bool is_empty(std::string_view name) const;  // over the whole list; a missing list is empty
  // Adds into matching stacks first, then empty slots; returns what did not fit.
  ItemStack add_item(std::string_view name, ItemStack stack);
  bool room_for_item(std::string_view name, const ItemStack& stack) const;
  bool contains_item(std::string_view name, const ItemStack& stack) const;  // by name and count
  // Removes up to stack.count items of that name; returns what was removed.
  ItemStack remove_item(std::string_view name, const ItemStack& stack);
  // Puts a stack into one slot, merging when the items match; returns the leftover.
  ItemStack add_to_slot(std::string_view name, int index, ItemStack stack);
  int stack_max(const std::string& item) const;

  const std::vector<InventoryList>& lists() const { return lists_; }
  InventoryList* find(std::string_view name);
  const InventoryList* find(std::string_view name) const;
  bool empty() const { return lists_.empty(); }
  void clear() { lists_.clear(); }
  bool operator==(const Inventory& o) const { return lists_ == o.lists_; }

 private:
  const Registry* reg_;
  std::vector<InventoryList> lists_;
};

}  // namespace engine
