#pragma once
// The creatures package `wendlow`: twelve creatures registered with the creatures framework,
// their right-click handlers (taming and shearing sheep, milking cows, catching rats, bees and
// wild horses), the items that go with them, the hive, and three rideable horses of its own.
#include <string>

#include "engine/content/defs.h"

namespace engine {
class Api;
struct EntityDef;
}  // namespace engine

namespace wendlow {

void load(engine::Api& api);

// The rideable horse entity of `name` with its forward push per step.
engine::EntityDef horse_entity(engine::Api& api, const std::string& name, const std::string& texture, double push);

// Helpers the horses share.
bool is_ground(engine::Api& api, engine::Vec3 pos);  // the block there has a crumbly level
int get_sign(double v);
engine::Vec3 get_velocity(double speed, double yaw, double vertical);
double get_v(engine::Vec3 velocity);

// The place handler of the items that let a creature or a horse out: the entity of the item's
// name on the pointed face, one item used up (in creative mode too).
std::optional<engine::ItemStack> release(engine::Api& api, engine::ItemStack stack, const engine::PointedThing& pt);

}  // namespace wendlow
