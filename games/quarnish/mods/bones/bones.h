#pragma once
// The bones package: on death, `bones:bones` at the player's rounded position (when that cell
// is air or can be built over) with metadata "owner" and a list "main" holding the player's
// "main" and "craft" stacks, with room for six more; only the owner takes from it. Where no bones
// can be placed the stacks are dropped there. The armor list is left to the armor.

namespace engine {
class Api;
}

namespace bones {

inline constexpr int kSpareSlots = 6;

void load(engine::Api& api);

}  // namespace bones
