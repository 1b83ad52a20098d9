#pragma once
// The creative inventory sub-package: in creative mode each player's inventory form shows one
// list of every item offered to players as full stacks, 24 a page, beside the player's main
// list, the craft grid and a trash slot. With the screens' creative part enabled as well, that
// part's list, trash and form win: it is set up at the first join, after this package's list.
#include <functional>
#include <optional>
#include <string>

#include "engine/content/defs.h"

namespace engine {
class Api;
}

namespace creative_inventory {

inline constexpr int kPageSize = 24;

struct CreativeInventory {
  int creative_inventory_size = 0;
  std::function<void(engine::ObjectPtr player, int start, double page)> set_creative_formspec;
};

std::string creative_form(int size, int start, double page);
// The start index a form shows: the number closing its first "detached:creative" "main" list
// element; 0 when there is none, it is not a plain number, or it lies outside the list.
int start_index_of(const std::string& formspec, int size);

void load(engine::Api& api);

}  // namespace creative_inventory
