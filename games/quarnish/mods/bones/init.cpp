/*
 * Moves a dying player's stacks into a block that remembers its owner, or drops them when no block
 * can be set. The death callback writes the owner and the items into the block's metadata; the
 * digging and inventory callbacks later read the same metadata to decide who may empty it.
 */
#include "games/quarnish/mods/bones/bones.h"

#include "engine/api/api.h"
#include "engine/core/numtext.h"
#include "engine/players/players.h"
#include "engine/world/world.h"

namespace bones {

using namespace engine;

namespace {

// The size of the bones' list is summed from these two names by hand, so a list added here must be
// added there too.
constexpr const char* kLists[] = {"main", "craft"};

// False without metadata and for a nameless player, so an empty owner string matches nobody.
bool is_owner(Api& api, Pos pos, const ObjectPtr& player) {
  const NodeMeta* m = api.map().find_meta(pos);
  std::string name = player_name_of(player);
  return m && !name.empty() && m->get_string("owner") == name;
}

void on_die(Api& api, const PlayerPtr& p) {
  Pos pos = round_pos(p->get_pos());
  auto here = api.map().get_node_or_nothing(pos);
  // A position that is not loaded yields no block and counts as not free, which leads to the drop
  // below.
  bool free = here && (here->content == CONTENT_AIR || api.registry().node(here->content).buildable_to);
  Inventory& inv = p->inventory;
  if (free && api.map().set_node(pos, "bones:bones")) {
    NodeMeta* m = api.map().get_meta(pos);
    m->set_string("owner", p->name());
    m->set_string("infotext", p->name() + "'s bones");
    Inventory& b = m->inventory();
    // With 32 main and 9 craft slots this gives 47, so every stack fits.
    b.set_size("main", inv.get_size("main") + inv.get_size("craft") + kSpareSlots);
    // Advances only for stacks that are moved, which packs them without gaps.
    int slot = 0;
    for (const char* list : kLists) {
      for (int i = 0; i < inv.get_size(list); ++i) {
        ItemStack s = inv.get_stack(list, i);
        if (s.empty()) continue;
        b.set_stack("main", slot++, s);
        // Cleared right after the copy, so no stack exists in both places.
        inv.set_stack(list, i, ItemStack());
      }
    }
    api.log().action(p->name() + " dies; bones at " + pos_to_string(pos));
    return;
  }
  // No room for bones: the stacks fall where the player died (a stack no entity takes stays).
  for (const char* list : kLists)
    for (int i = 0; i < inv.get_size(list); ++i) {
      ItemStack s = inv.get_stack(list, i);
      if (!s.empty() && api.world().add_item(Vec3(pos), s)) inv.set_stack(list, i, ItemStack());
    }
}

}  // namespace

void load(Api& api) {
  // The callbacks run after load has returned; they copy this pointer and need the Api to outlive
  // them.
  Api* a = &api;
  NodeDef def;
  def.description = "Bones";
  def.tiles = {"bones_top.png", "bones_bottom.png", "bones_side.png", "bones_side.png", "bones_rear.png",
               "bones_front.png"};
  def.paramtype2 = ParamType2::facedir;
  def.groups = {{"dig_immediate", 2}};
  // Emptied bones can be dug by anyone, filled ones only by their owner.
  def.can_dig = [a](Pos pos, ObjectPtr player) {
    const NodeMeta* m = a->map().find_meta(pos);
    return !m || m->inventory().is_empty("main") || is_owner(*a, pos, player);
  };
  def.allow_metadata_inventory_put = [](Pos, const std::string&, int, const ItemStack&, ObjectPtr) { return 0; };
  def.allow_metadata_inventory_move = [](Pos, const std::string&, int, const std::string&, int, int, ObjectPtr) {
    return 0;
  };
  // The owner may take the whole stack; zero refuses everyone else.
  def.allow_metadata_inventory_take = [a](Pos pos, const std::string&, int, const ItemStack& s, ObjectPtr player) {
    return is_owner(*a, pos, player) ? s.count : 0;
  };
  api.register_node("bones:bones", std::move(def));
  api.players().register_on_dieplayer([a](PlayerPtr p) { on_die(*a, p); });
}

}  // namespace bones
