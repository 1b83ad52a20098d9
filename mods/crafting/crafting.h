#pragma once
// The inventory-screen package `crafting`: the survival inventory form (a two-by-two crafting
// view over the 3x3 grid, armor slots and preview with the armor package), the workbench, the
// base table's furnace and chest form entries, the widening of base chests to 36 slots, and in
// creative mode a tabbed creative inventory (the table `crafting`, made at the first join in
// creative mode).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/defs.h"
#include "engine/players/players.h"

namespace engine {
class Api;
class Player;
}  // namespace engine

namespace crafting {

inline constexpr int kChestSlots = 36;
inline constexpr int kChestVersion = 2;
inline constexpr int kPageSize = 45;
// The look every form of the package shares.
inline constexpr const char* kColours = "bgcolor[#080808BB;true]listcolors[#9990;#FFF7;#FFF0;#160816;#D4D2FF]";

// The creative part's table.
struct Crafting {
  int creative_inventory_size = 0;
  std::function<void(engine::ObjectPtr player, int start, double page, std::optional<std::string> tab)>
      set_creative_formspec;
};

void load(engine::Api& api);

// The survival inventory form of a player (armor shown or not), as set_inventory builds it.
std::string inventory_form(engine::Api& api, const engine::Player& player, bool armor);
std::string workbench_form();
// Widens a base chest's "main" to 36 slots once (metadata "chest_inv_ver" below 2).
void widen_chest(engine::Api& api, engine::Pos pos);

// The creative part (set up once per run, at the first join in creative mode).
void setup_creative(engine::Api& api);
// Whether an item passes a filter of the shared list ("all", "#blocks", ..., or search text).
bool creative_filter(const engine::ItemDef& def, const std::string& filter);
// Refills the shared list "creative" for a filter: one item per name, sorted by name.
void set_inv(engine::Api& api, const std::string& filter);
// Rules of the detached "creative" list (an endless source in creative mode, with the take's
// debug lines) and of "creative_trash" (destroys what is put in creative mode).
engine::DetachedCallbacks creative_list_rules(engine::Api& api);
engine::DetachedCallbacks creative_trash_rules(engine::Api& api);
// Names of every registered item offered to players that passes the filter, in byte order.
std::vector<std::string> offered_items(engine::Api& api, const std::string& filter);
// The creative form text.
std::string creative_form(int size, int start, double page, const std::string& tab);

void load_formspecs(engine::Api& api);  // the base table entries and the chest widening
void load_screens(engine::Api& api);     // handlers, workbench and its recipe

}  // namespace crafting
