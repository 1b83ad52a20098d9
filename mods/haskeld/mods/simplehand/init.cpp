/*
 * Registers the bare hand with its dig times by group rating and a punch worth one point of fleshy
 * damage.
 */
#include "engine/api/api.h"
#include "mods/haskeld/mods/simplehand/simplehand.h"

namespace simplehand {

using namespace engine;

void load(Api& api) {
  ItemDef hand;
  hand.wield_image = "wieldhand.png";
  hand.wield_scale = {1, 1, 2.5};
  ToolCaps caps;
  caps.full_punch_interval = 0.9;
  caps.max_drop_level = 0;
  // Ratings without a time cannot be dug by hand: crumbly 2 takes 3 seconds, crumbly 1 has no
  // entry.
  caps.groupcaps["crumbly"] = ToolGroupCap{{{2, 3.00}, {3, 0.70}}, 0, 1};
  caps.groupcaps["snappy"] = ToolGroupCap{{{3, 0.40}}, 0, 1};
  // No maximum level given: the engine's default.
  caps.groupcaps["oddly_breakable_by_hand"] = ToolGroupCap{{{1, 3.50}, {2, 2.00}, {3, 0.70}}, 0};
  caps.damage_groups = {{"fleshy", 1}};
  hand.tool_capabilities = caps;
  api.registry().register_item(":", std::move(hand));
}

}  // namespace simplehand
