// Buckets: the empty bucket takes liquid sources out of the world, full buckets pour them back.
#include <cmath>

#include "engine/api/api.h"
#include "engine/core/numtext.h"
#include "engine/entities/object.h"
#include "engine/map/nodequery.h"
#include "engine/players/player.h"
#include "engine/world/world.h"
#include "games/quarnish/mods/bucket/bucket.h"

namespace bucket {

using engine::ItemStack;
using engine::Node;
using engine::ObjectPtr;
using engine::Pos;
using engine::PointedThing;

namespace {

constexpr const char* kEmpty = "bucket:bucket_empty";

// Refuses, logs and reports an attempt on a protected position; true when refused.
bool check_protection(engine::Api& api, Pos p, const std::string& name, const std::string& action) {
  // The name may be empty when no player is behind the attempt; the log then says "A mod".
  if (!api.world().is_protected(p, name)) return false;
  api.log().action((name.empty() ? std::string("A mod") : name) + " tried to " + action + " at protected position " +
                   engine::pos_to_string(p) + " with a bucket");
  api.world().record_protection_violation(p, name);
  return true;
}

// The table is looked up at every use, so liquids registered later are takeable too.
std::optional<ItemStack> take_liquid(engine::Api& api, ItemStack stack, const ObjectPtr& user, const PointedThing& pt) {
  if (pt.type != PointedThing::Type::node) return std::nullopt;
  const Bucket* b = api.tables().find<Bucket>("bucket");
  if (!b) return std::nullopt;
  auto& map = api.map();
  std::string nodename = api.registry().node_name(map.get_node(pt.under).content);
  auto it = b->liquids.find(nodename);
  // Flowing liquid is in the table too, so the comparison with the source name is what keeps it
  // from being taken.
  if (it == b->liquids.end() || !it->second.itemname || nodename != it->second.source) return std::nullopt;
  // Without a player there is no hand to fill and no list to put a full bucket in.
  auto* player = engine::is_player(user) ? dynamic_cast<engine::Player*>(user.get()) : nullptr;
  if (!player) return std::nullopt;
  // Asked only once the block is known to be a takeable source, so pointing at ordinary blocks
  // records no violation.
  if (check_protection(api, pt.under, player->name(), "take " + nodename)) return std::nullopt;

  const std::string full = *it->second.itemname;
  // A stack of anything but empty buckets counts as zero and is refused.
  int n = stack.name == kEmpty ? stack.count : 0;
  if (n < 1) return std::nullopt;
  ItemStack result;
  // A single bucket is swapped in the hand. From a stack of 5, one full bucket goes to the
  // inventory and 4 empty ones stay in the hand.
  if (n == 1) {
    result = ItemStack(full);
  } else {
    ItemStack one(full);
    // With no room in the main list, the full bucket is dropped where the player stands.
    if (player->inventory.room_for_item("main", one)) {
      player->inventory.add_item("main", one);
    } else {
      engine::Vec3 at = player->get_pos();
      // Rounds the height to the nearest whole number, 2.7 to 3 and 2.3 to 2, while x and z stay
      // as they are.
      at.y = std::floor(at.y + 0.5);
      api.world().add_item(at, one);
    }
    result = ItemStack(kEmpty, n - 1);
  }
  // Every refusal returns before this point, so the source disappears only when a full bucket has
  // been made for it.
  map.set_node(pt.under, Node(engine::CONTENT_AIR));
  return result;
}

// The returned single empty bucket stands for the whole stack given, which fits because full
// buckets have a stack_max of 1.
std::optional<ItemStack> pour_liquid(engine::Api& api, const std::string& source, ItemStack stack,
                                     const ObjectPtr& user, const PointedThing& pt) {
  if (pt.type != PointedThing::Type::node) return std::nullopt;
  auto& map = api.map();
  Node pointed;
  const engine::NodeDef* def = engine::node_def_at(map, pt.under, &pointed);
  auto* player = engine::is_player(user) ? dynamic_cast<engine::Player*>(user.get()) : nullptr;
  bool sneaking = player && player->controls.sneak;
  // A block with its own right-click goes first, and sneaking pours anyway. A user that is not a
  // player cannot sneak, so the block always handles that click.
  if (def && def->on_rightclick && user && !sneaking) {
    std::optional<ItemStack> r = def->on_rightclick(pt.under, pointed, user, stack, pt);
    // When the handler returns no stack, the full bucket is handed back unchanged.
    return r ? r : stack;
  }
  Pos target;
  // A pointed block that can be built over is replaced itself; otherwise the liquid goes into the
  // cell in front of the pointed face, if that is free.
  if (def && def->buildable_to) target = pt.under;
  else if (engine::buildable_to_at(map, pt.above)) target = pt.above;
  else return std::nullopt;
  // Checks the cell that will be written, which may differ from the one pointed at.
  if (check_protection(api, target, engine::player_name_of(user), "place " + source)) return std::nullopt;
  // If the block cannot be set, the bucket stays full.
  if (!map.set_node(target, source)) return std::nullopt;
  return ItemStack(kEmpty);
}

}  // namespace

void load(engine::Api& api) {
  api.register_alias("bucket", kEmpty);
  api.register_alias("bucket_water", "bucket:bucket_water");
  api.register_alias("bucket_lava", "bucket:bucket_lava");

  engine::CraftDef recipe;
  recipe.output = std::string(kEmpty) + " 1";
  recipe.recipe = {{"default:steel_ingot", "", "default:steel_ingot"}, {"", "default:steel_ingot", ""}};
  api.register_craft(std::move(recipe));

  Bucket& b = api.tables().create<Bucket>("bucket");
  // Must be assigned before the calls further down, since calling an empty std::function throws.
  b.register_liquid = [&api](const std::string& source, const std::string& flowing,
                                 const std::optional<std::string>& itemname, const std::string& inventory_image,
                                 const std::string& description) {
    Bucket* table = api.tables().find<Bucket>("bucket");
    if (!table) return;
    Liquid liquid{source, flowing, itemname};
    table->liquids[source] = liquid;
    // Stored under the flowing name as well, so a lookup by either name finds the same record.
    table->liquids[flowing] = liquid;
    // A liquid without an item is still listed, but it gets no full bucket and take_liquid refuses
    // it.
    if (!itemname) return;
    engine::ItemDef full;
    full.description = description;
    full.inventory_image = inventory_image;
    full.stack_max = 1;
    full.liquids_pointable = true;
    // The source name is captured by copy, because the parameter is gone by the time a bucket is
    // poured.
    full.on_place = [&api, source](ItemStack stack, ObjectPtr user, const PointedThing& pt) {
      return pour_liquid(api, source, std::move(stack), user, pt);
    };
    api.register_craftitem(*itemname, std::move(full));
  };

  engine::ItemDef empty;
  empty.description = "Empty Bucket";
  empty.inventory_image = "bucket.png";
  empty.stack_max = 99;
  // Lets the pointed thing be a liquid, without which take_liquid would not be given a source to
  // take.
  empty.liquids_pointable = true;
  empty.on_use = [&api](ItemStack stack, ObjectPtr user, const PointedThing& pt) {
    return take_liquid(api, std::move(stack), user, pt);
  };
  api.register_craftitem(kEmpty, std::move(empty));

  b.register_liquid("default:water_source", "default:water_flowing", "bucket:bucket_water", "bucket_water.png",
                    "Water Bucket");
  b.register_liquid("default:lava_source", "default:lava_flowing", "bucket:bucket_lava", "bucket_lava.png",
                    "Lava Bucket");

  engine::CraftDef fuel;
  fuel.type = engine::CraftType::fuel;
  fuel.items = {"bucket:bucket_lava"};
  fuel.burntime = 60;
  // Burning the lava bucket gives the empty bucket back.
  fuel.replacements = {{"bucket:bucket_lava", kEmpty}};
  api.register_craft(std::move(fuel));
}

}  // namespace bucket
