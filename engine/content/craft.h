#pragma once
// Crafting: shaped, shapeless, tool repair, cooking and fuel recipes, looked up through an index.
// Where several recipes match, the one registered last wins.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/itemstack.h"

namespace engine {

class Registry;

enum class CraftType { shaped, shapeless, toolrepair, cooking, fuel };
std::string craft_type_name(CraftType t);

struct CraftDef {
  CraftType type = CraftType::shaped;
  std::string output;                           // item string ("default:wood 4"); empty for fuel
  std::vector<std::vector<std::string>> recipe; // shaped: rows of cells, "" for an empty cell
  std::vector<std::string> items;               // shapeless: the items; cooking and fuel: one item
  std::optional<double> cooktime;               // cooking; unset: the engine's default
  double burntime = 0;                          // fuel
  std::vector<std::pair<std::string, std::string>> replacements;  // (input item, what it leaves)
  // Tool repair, in parts of the full wear range, added to the joined tool's wear: a negative
  // value is a bonus (-0.02 gives back 2% of a full tool's life).
  double additional_wear = 0;
  std::string package;  // the package that registered it; empty when none did
};

// A shaped grid written as text: rows separated by " / ", cells by blanks; `cell` turns each
// written cell into an item name ("" for an empty cell). "A . / B B" gives {{a, ""}, {b, b}}.
std::vector<std::vector<std::string>> parse_grid(std::string_view grid,
                                                 const std::function<std::string(const std::string&)>& cell);

enum class CraftMethod { normal, cooking, fuel };

struct CraftInput {
  CraftMethod method = CraftMethod::normal;
  int width = 3;
  std::vector<ItemStack> items;  // width * rows, row by row; cooking and fuel: one filled slot
};

struct CraftOutput {
  ItemStack item;      // what one craft makes; empty for fuel
  double time = 0;     // cooking or burn time
  // The input after one craft: each used slot less one item, replacements put in place.
  std::vector<ItemStack> decremented;
  // Replacements that found no place in the input (the caller puts them elsewhere).
  std::vector<ItemStack> leftovers;
  int recipe_index = -1;  // index into all()
};

class CraftRegistry {
 public:
  explicit CraftRegistry(const Registry& reg);
  ~CraftRegistry();

  static constexpr double kDefaultCookTime = 3.0;

  // False (and nothing registered) for a malformed recipe; `error` says why.
  bool register_craft(CraftDef def, std::string* error = nullptr);
  // Removes recipes with this output (normal method) or this input (cooking, fuel); count removed.
  int clear_craft_output(const std::string& output);
  // The first item the recipe's output or inputs name that the registry does not know (groups,
  // and aliases that lead to an item, are known); empty when it knows them all.
  std::string unknown_item(const CraftDef& def) const;
  // Removes the recipes that name an unknown item (once every package registered its items);
  // gives each removed recipe with the item it named.
  std::vector<std::pair<CraftDef, std::string>> remove_unknown();

  // Nothing when no recipe accepts the input. For fuel the item stays empty and `time` is the
  // burn time. Names in recipes and in the input go through the registry's aliases.
  std::optional<CraftOutput> get_craft_result(const CraftInput& in) const;
  // Burn time of an item as fuel, 0 when it is none.
  double fuel_time(const ItemStack& item) const;
  const std::vector<CraftDef>& all() const { return defs_; }
  // Shaped, shapeless and cooking recipes giving this item (aliases resolved), in registration order.
  std::vector<const CraftDef*> recipes_for(const std::string& output) const;

 private:
  struct Index;
  // The index is rebuilt on the first lookup after a recipe or a registry definition changed
  // (recipes may name items and aliases registered after them).
  const Index& index() const;
  const Registry& reg_;
  std::vector<CraftDef> defs_;
  mutable std::unique_ptr<Index> index_;
};

}  // namespace engine
