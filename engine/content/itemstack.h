#pragma once
// Item stacks: name, count, wear and metadata; "name count wear" text form.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Full wear range: a tool worn by 65535 / N per use lasts N uses.
constexpr int kWearMax = 65535;

struct ItemStack {
  std::string name;  // empty: the stack is empty
  int count = 0;
  int wear = 0;  // 0 .. 65534; reaching 65535 breaks a tool
  std::map<std::string, std::string> meta;

  ItemStack() = default;
  ItemStack(std::string n, int c = 1, int w = 0) : name(std::move(n)), count(c), wear(w) { normalize(); }
  // Parses "name", "name count" or "name count wear"; a malformed string gives an empty stack.
  static ItemStack from_string(std::string_view s);

  bool empty() const { return name.empty() || count <= 0; }
  void clear() { *this = ItemStack(); }
  void normalize() {
    if (name.empty() || count <= 0) { name.clear(); count = 0; wear = 0; meta.clear(); }
  }
  // "name", "name count" (count > 1) or "name count wear" (wear > 0); "" when empty.
  std::string to_string() const;
  // Removes up to n items and returns them as a stack of their own.
  ItemStack take(int n);
  // Adds wear; returns true when the stack broke (and is now empty).
  bool add_wear(int amount);
  bool same_item(const ItemStack& o) const { return name == o.name && wear == o.wear && meta == o.meta; }
  bool operator==(const ItemStack& o) const = default;
};

// Per-use wear so that exactly `uses` uses break a tool: ceil(65535 / uses).
int wear_per_use(int uses);
// A package's own wear "65535 / n per use": the integer part (655 for 100, 661 for 99), which may
// leave a tool one use more than n.
constexpr int wear_share(int n) { return n <= 0 ? 0 : kWearMax / n; }

}  // namespace engine
