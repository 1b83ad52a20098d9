// Fishing: the rod, its bait, and the fish foods.
#include "engine/map/nodequery.h"
#include "engine/players/player.h"
#include "engine/world/world.h"
#include "mods/solvenna/common.h"
#include "mods/solvenna/solvenna.h"

namespace solvenna {

using namespace engine;

namespace {

// Lets a baited rod catch raw fish from source water, and registers the rods, the bait and the
// foods. A plain rod and a worm make the baited rod, whose use runs cast; a catch puts a fish in
// the player's main inventory and returns the plain rod, so the bait is spent only on success.
// Every other outcome returns nothing and leaves the rod baited.
std::optional<ItemStack> cast(Api& api, const ObjectPtr& user, const PointedThing& pt) {
  if (pt.type != PointedThing::Type::node) return std::nullopt;
  const NodeDef* def = node_def_at(api.map(), pt.under);
  // A substring match, so any block whose name contains default:water_source will do; flowing
  // water does not.
  if (!def || def->name.find("default:water_source") == std::string::npos) return std::nullopt;
  // Only rolls 1 to 4 go on, a 4 in 100 chance.
  if (api.random().integer(1, 100) >= 5) return std::nullopt;
  auto player = std::dynamic_pointer_cast<Player>(user);
  if (!player || !player->valid()) return std::nullopt;
  const ItemStack fish("solvenna:fish_raw", 1);
  // Checked before adding, so a full inventory costs neither the fish item nor the bait.
  if (!player->inventory.room_for_item("main", fish)) {
    api.world().chat_send_player(player->name(), "Your Fish Got Away! Inventory Full");
    return std::nullopt;
  }
  player->inventory.add_item("main", fish);
  return ItemStack("solvenna:fishing_rod", 1);
}

}  // namespace

void load_fishing(Api& api, Solvenna&) {
  struct Food {
    const char* name;
    const char* description;
    const char* image;
    double hp;
  };
  for (Food f : {Food{"solvenna:fish_raw", "Raw Fish", "fish_raw.png", 2},
                 Food{"solvenna:fish_cooked", "Cooked Fish", "fish_cooked.png", 5},
                 Food{"solvenna:sashimi", "Sashimi", "sashimi.png", 4}, Food{"solvenna:worm", "Worm", "worm.png", 0}}) {
    ItemDef d = craftitem(f.description, f.image);
    // The worm's 0 leaves it without a use action, so it cannot be eaten.
    if (f.hp > 0) d.on_use = api.world().eat_callback(f.hp);
    api.register_craftitem(f.name, std::move(d));
  }
  ItemDef rod = craftitem("Fishing Rod", "fishing_rod.png");
  rod.stack_max = 1;
  rod.liquids_pointable = true;
  api.register_craftitem("solvenna:fishing_rod", std::move(rod));

  Api* a = &api;
  ItemDef baited = craftitem("Baited Fishing Rod", "fishing_rod_baited.png");
  baited.wield_image = "fishing_rod_wield.png";
  // Must stay 1: cast returns a single plain rod in place of the whole stack, so a larger stack
  // would lose the rest.
  baited.stack_max = 1;
  // Without this, pointing passes through water and cast would never see it.
  baited.liquids_pointable = true;
  baited.on_use = [a](ItemStack, ObjectPtr user, const PointedThing& pt) { return cast(*a, user, pt); };
  api.register_craftitem("solvenna:fishing_rod_baited", std::move(baited));

  const std::string S = "default:stick", F = "farming:string";
  shaped(api, "solvenna:fishing_rod", {{"", "", S}, {"", S, F}, {S, "", F}});
  shaped(api, "solvenna:worm", {{"default:dirt", "default:dirt"}});
  shapeless(api, "solvenna:fishing_rod_baited", {"solvenna:fishing_rod", "solvenna:worm"});
  cooking(api, "solvenna:fish_cooked", "solvenna:fish_raw", 2);
  shaped(api, "solvenna:sashimi 2", {{"solvenna:seaweed", "solvenna:fish_raw", "solvenna:seaweed"}});
}

}  // namespace solvenna
