// Vessels, the shelf that holds them, glass fragments and the recipes that make and recycle them.
#include "engine/api/api.h"
#include "engine/core/numtext.h"
#include "engine/entities/object.h"
#include "games/quarnish/mods/default/default.h"
#include "games/quarnish/mods/vessels/vessels.h"

namespace vessels {

using engine::ObjectPtr;
using engine::Pos;

namespace {

using SoundOf = default_::SoundFn default_::Default::*;

// The sound function is picked by member pointer, so a table of constants can name it before any
// base table is at hand. A missing base table and an unset function both give an empty sound set,
// so the blocks still register without the base package.
engine::SoundSet sound_set(const default_::Default* d, SoundOf which) {
  return d && d->*which ? (d->*which)({}) : engine::SoundSet{};
}

// Joins the form from left to right: size, the base package's pieces, the lists, then the hotbar
// images. Without a base table only the size and the lists remain, which is still a usable form.
std::string shelf_form(const default_::Default* d) {
  std::string form = "size[8,7;]";
  if (d) form += d->gui_bg + d->gui_bg_img + d->gui_slots;
  // The shelf's list is drawn 8 by 2, which matches the 16 slots given in on_construct; change
  // both together. The player's list is drawn in two parts: 8 slots from the start, then 8 by 3
  // from index 8, so 8 + 24 = 32 slots.
  form += "list[context;vessels;0,0.3;8,2;]"
          "list[current_player;main;0,2.85;8,1;]"
          "list[current_player;main;0,4.08;8,3;8]";
  // Uses the same 0, 2.85 as the first player row above, so the images lie under those eight
  // slots.
  if (d && d->get_hotbar_bg) form += d->get_hotbar_bg(0, 2.85);
  return form;
}

// One vessel per empty slot; the shelf holds nothing else.
int vessel_fits(engine::Api& api, Pos pos, const std::string& list, int index, const engine::ItemStack& item) {
  // Any nonzero `vessel` rating counts, so blocks of other packages fit by their group alone. The
  // answer below is at most 1 whatever the stack's count: five bottles offered to an empty slot
  // move one.
  if (list != "vessels" || api.registry().get_group(item.name, "vessel") == 0) return 0;
  const engine::NodeMeta* meta = api.map().find_meta(pos);
  return meta && meta->inventory().get_stack(list, index).empty() ? 1 : 0;
}

void log_shelf(engine::Api& api, const ObjectPtr& player, const char* what, Pos pos) {
  api.log().action(engine::player_name_of(player) + " " + what + " vessels shelf at " + engine::pos_to_string(pos));
}

void register_shelf(engine::Api& api, const default_::Default* d, const std::string& form) {
  engine::NodeDef shelf;
  shelf.description = "Vessels shelf";
  shelf.tiles = {"default_wood.png", "default_wood.png", "default_wood.png^vessels_shelf.png"};
  shelf.set_ground_content(false);
  shelf.groups = {{"choppy", 3}, {"oddly_breakable_by_hand", 2}, {"flammable", 3}};
  shelf.sounds = sound_set(d, &default_::Default::node_sound_wood_defaults);
  // The form is captured by value and the api by reference, so the api must outlive the registered
  // block. Each new shelf gets its own copy of the form in its metadata.
  shelf.on_construct = [&api, form](Pos pos) {
    engine::NodeMeta* meta = api.map().get_meta(pos);
    if (!meta) return;
    meta->set_string("formspec", form);
    meta->inventory().set_size("vessels", 16);
  };
  // A shelf without metadata counts as empty and can be dug.
  shelf.can_dig = [&api](Pos pos, ObjectPtr) {
    const engine::NodeMeta* meta = api.map().find_meta(pos);
    return !meta || meta->inventory().is_empty("vessels");
  };
  shelf.allow_metadata_inventory_put = [&api](Pos pos, const std::string& list, int index,
                                              const engine::ItemStack& stack, ObjectPtr) {
    return vessel_fits(api, pos, list, index, stack);
  };
  // The moved item is read from the source slot, since the callback is told only where it lies. An
  // empty source slot has no vessel group and gives 0, and so does an occupied target.
  shelf.allow_metadata_inventory_move = [&api](Pos pos, const std::string& from_list, int from_index,
                                               const std::string& to_list, int to_index, int, ObjectPtr) {
    const engine::NodeMeta* meta = api.map().find_meta(pos);
    if (!meta) return 0;
    return vessel_fits(api, pos, to_list, to_index, meta->inventory().get_stack(from_list, from_index));
  };
  shelf.on_metadata_inventory_move = [&api](Pos pos, const std::string&, int, const std::string&, int, int,
                                            ObjectPtr player) { log_shelf(api, player, "moves stuff in", pos); };
  shelf.on_metadata_inventory_put = [&api](Pos pos, const std::string&, int, const engine::ItemStack&,
                                           ObjectPtr player) { log_shelf(api, player, "moves stuff to", pos); };
  shelf.on_metadata_inventory_take = [&api](Pos pos, const std::string&, int, const engine::ItemStack&,
                                            ObjectPtr player) { log_shelf(api, player, "takes stuff from", pos); };
  api.register_node("vessels:shelf", std::move(shelf));
}

// Holds what differs between the vessels; everything they share is set in the loop of load.
struct VesselKind {
  const char* name;
  const char* description;
  const char* image;
  const char* inventory_image;
  SoundOf sounds;
};

}  // namespace

// The base table is read once, here, so it has to be filled before this runs: form pieces or
// sounds set later do not reach the shelf or the vessels.
void load(engine::Api& api) {
  Vessels& v = api.tables().create<Vessels>("vessels");
  const default_::Default* d = api.tables().find<default_::Default>("default");
  v.shelf_formspec = shelf_form(d);
  register_shelf(api, d, v.shelf_formspec);

  using D = default_::Default;
  const VesselKind kinds[] = {
      {"vessels:glass_bottle", "Glass Bottle (empty)", "vessels_glass_bottle.png", "vessels_glass_bottle_inv.png",
       &D::node_sound_glass_defaults},
      {"vessels:drinking_glass", "Drinking Glass (empty)", "vessels_drinking_glass.png",
       "vessels_drinking_glass_inv.png", &D::node_sound_glass_defaults},
      {"vessels:steel_bottle", "Heavy Steel Bottle (empty)", "vessels_steel_bottle.png",
       "vessels_steel_bottle_inv.png", &D::node_sound_defaults},
  };
  for (const VesselKind& k : kinds) {
    engine::NodeDef vessel;
    vessel.description = k.description;
    vessel.drawtype = engine::DrawType::plantlike;
    vessel.tiles = {k.image};
    vessel.inventory_image = k.inventory_image;
    vessel.wield_image = k.image;
    vessel.paramtype = engine::ParamType::light;
    vessel.walkable = false;
    // In block units around the centre: 0.5 wide and 0.9 high, standing on the floor at -0.5.
    vessel.selection_box = engine::NodeBox::fixed_box({{-0.25, -0.5, -0.25, 0.25, 0.4, 0.25}});
    vessel.groups = {{"vessel", 1}, {"dig_immediate", 3}, {"attached_node", 1}};
    vessel.sounds = sound_set(d, k.sounds);
    api.register_node(k.name, std::move(vessel));
  }

  engine::ItemDef fragments;
  fragments.description = "Pile of Glass Fragments";
  fragments.inventory_image = "vessels_glass_fragments.png";
  api.register_craftitem("vessels:glass_fragments", std::move(fragments));

  // Leaves the craft type at its default, which is the shaped one; rows go in `recipe`, while the
  // other kinds below use the flat `items`.
  auto shaped = [&api](std::string output, std::vector<std::vector<std::string>> grid) {
    engine::CraftDef c;
    c.output = std::move(output);
    c.recipe = std::move(grid);
    api.register_craft(std::move(c));
  };
  auto other = [&api](engine::CraftType type, std::string output, std::vector<std::string> items) {
    engine::CraftDef c;
    c.type = type;
    c.output = std::move(output);
    c.items = std::move(items);
    api.register_craft(std::move(c));
  };
  const std::string W = "group:wood", V = "group:vessel", G = "default:glass", S = "default:steel_ingot";
  shaped("vessels:shelf", {{W, W, W}, {V, V, V}, {W, W, W}});
  // Recycling gives back what was spent, no more. 5 glass make 10 bottles and 7 glass make 14
  // drinking glasses, so two of either cost one glass, and two of either become one pile that
  // cooks to one glass. 5 ingots make 5 steel bottles, each cooking back to one ingot. Keep these
  // ratios in step when changing a count.
  shaped("vessels:glass_bottle 10", {{G, "", G}, {G, "", G}, {"", G, ""}});
  shaped("vessels:drinking_glass 14", {{G, "", G}, {G, "", G}, {G, G, G}});
  shaped("vessels:steel_bottle 5", {{S, "", S}, {S, "", S}, {"", S, ""}});
  // Two recipes of equal pairs, not one on the group: a bottle with a drinking glass makes
  // nothing, and steel bottles stay out of the glass.
  other(engine::CraftType::shapeless, "vessels:glass_fragments", {"vessels:glass_bottle", "vessels:glass_bottle"});
  other(engine::CraftType::shapeless, "vessels:glass_fragments", {"vessels:drinking_glass", "vessels:drinking_glass"});
  other(engine::CraftType::cooking, G, {"vessels:glass_fragments"});
  other(engine::CraftType::cooking, S, {"vessels:steel_bottle"});
}

}  // namespace vessels
