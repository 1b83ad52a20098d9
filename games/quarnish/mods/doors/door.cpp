// Two-block doors: the item that places them, and the four halves that open, close and dig as one.
#include <memory>

#include "engine/api/api.h"
#include "engine/entities/object.h"
#include "engine/map/nodequery.h"
#include "engine/players/player.h"
#include "engine/world/world.h"
#include "games/quarnish/mods/doors/doors.h"

namespace doors {

using engine::Node;
using engine::ObjectPtr;
using engine::Pos;

namespace {

// What every half of one door shares; the callbacks keep it alive.
struct DoorSpec {
  // Held without a leading colon, because same_pair_partner compares names built from it with the
  // names the registry gives back.
  std::string name;
  bool locked = false;
  std::string sound_open, sound_close;
};

// Gives doors:door_wood_b_1 for the lower half of pair 1 and doors:door_wood_t_2 for the upper
// half of pair 2. Registration, placing, toggling and the partner check agree on the halves
// through this scheme, so a change here has to suit all of them.
std::string half_name(const std::string& door, bool top, int pair) {
  return door + (top ? "_t_" : "_b_") + std::to_string(pair);
}

Pos partner_of(Pos p, bool top) { return p + Pos{0, top ? -1 : 1, 0}; }

// An unlocked door lets everyone through; a locked one only the player named as its owner.
bool passes_owner_test(engine::Api& api, const DoorSpec& door, Pos p, const ObjectPtr& player) {
  if (!door.locked) return true;
  std::string name = engine::player_name_of(player);
  // Without a player there is no name, and an empty name must not be compared: it could equal an
  // empty owner field.
  if (name.empty()) return false;
  // Reads the metadata of the half that was used, not of its partner, which is why place_door
  // writes the owner to both halves.
  const engine::NodeMeta* meta = api.map().find_meta(p);
  return meta && meta->get_string("doors_owner") == name;
}

// The partner half when it is there and of the same pair.
std::optional<Node> same_pair_partner(engine::Api& api, const DoorSpec& door, Pos p, bool top, int pair) {
  // A position that gives no node counts as having no partner, the same as one holding some other
  // block.
  std::optional<Node> n = api.map().get_node_or_nothing(partner_of(p, top));
  if (!n || api.registry().node_name(n->content) != half_name(door.name, !top, pair)) return std::nullopt;
  return n;
}

// Opens or closes by exchanging both halves for those of the other pair and turning them a
// quarter. Pair 1 adds one to the facing and pair 2 adds three, modulo 4, so two toggles cancel
// out: 3 becomes (3 + 1) % 4 = 0, then (0 + 3) % 4 = 3. A half without its matching partner stays
// as it is.
void toggle(engine::Api& api, const DoorSpec& door, Pos p, Node node, bool top, int pair) {
  std::optional<Node> partner = same_pair_partner(api, door, p, top, pair);
  if (!partner) return;
  int f = partner->param2;
  // The partner's facing sets the new facing of both halves, so they end up aligned even if they
  // differed. A value above 3 is no plain horizontal facing and becomes 0.
  uint8_t facing = f > 3 ? 0 : uint8_t(pair == 1 ? (f + 1) % 4 : (f + 3) % 4);
  int other = pair == 1 ? 2 : 1;
  auto& reg = api.registry();
  auto partner_id = reg.content_id(half_name(door.name, !top, other));
  auto self_id = reg.content_id(half_name(door.name, top, other));
  // Both ids are known before the first swap, so an unregistered name cannot leave a door with
  // halves of different pairs.
  if (!partner_id || !self_id) return;
  // Swapping keeps the metadata ("right", the owner) of both halves.
  api.map().swap_node(partner_of(p, top), Node(*partner_id, partner->param1, facing));
  api.map().swap_node(p, Node(*self_id, node.param1, facing));

  // Pair 1 is the closed form of a plain door, but the open form of one placed mirrored. With
  // "right" set, leaving pair 2 gives false != true, so the opening sound plays; without it,
  // leaving pair 2 plays the closing sound.
  const engine::NodeMeta* meta = api.map().find_meta(p);
  bool right = meta && meta->get_int("right") != 0;
  bool opens = (pair == 1) != right;
  engine::SoundParams params;
  params.gain = 0.3;
  params.max_hear_distance = 10;
  params.pos = engine::Vec3(p);
  api.world().sound_play(opens ? door.sound_open : door.sound_close, params);
}

// Returns the stack unchanged whenever the door cannot stand, and one item shorter on success
// outside creative mode. The checks all come before the first set_node, so a refusal leaves no
// single half behind.
std::optional<engine::ItemStack> place_door(engine::Api& api, const DoorSpec& door, engine::ItemStack stack,
                                            const ObjectPtr& placer, const engine::PointedThing& pt) {
  if (pt.type != engine::PointedThing::Type::node) return stack;
  auto& map = api.map();
  Node pointed;
  const engine::NodeDef* pointed_def = engine::node_def_at(map, pt.under, &pointed);
  if (pointed_def && pointed_def->on_rightclick) return pointed_def->on_rightclick(pt.under, pointed, placer, stack, pt);
  // A block whose right-click shows the form in its metadata (a chest) does that instead.
  if (pointed_def && api.world().show_node_form(placer, pt.under)) return stack;

  Pos lower = pt.above, upper = pt.above + Pos{0, 1, 0};
  // Stays null for a missing placer or an object that is no player; the next check then refuses,
  // since facing and owner both come from the player.
  auto* player = engine::is_player(placer) ? dynamic_cast<const engine::Player*>(placer.get()) : nullptr;
  if (!engine::buildable_to_at(map, lower) || !engine::buildable_to_at(map, upper) || !player) return stack;
  std::string pname = player->name();
  auto& world = api.world();
  // Protection on either position refuses the whole door, but the violation is recorded once, for
  // the lower position.
  if (world.is_protected(lower, pname) || world.is_protected(upper, pname)) {
    world.record_protection_violation(lower, pname);
    return stack;
  }

  // Nearest horizontal facing; an exact tie between x and z goes to the z axis.
  int facing = engine::World::dir_to_facedir(player->look_dir());
  // The hinge test: a door already standing to the placer's left makes this one its mirror.
  constexpr Pos left_of[4] = {{-1, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, -1}};
  // Looking toward +z is facing 0, whose left is -x. The neighbour is looked at beside the lower
  // half only, and belonging to the door group is enough, whatever door it is.
  Pos left = lower + left_of[facing];
  bool mirrored = api.registry().get_group(api.registry().node_name(map.get_node(left).content), "door") != 0;
  int pair = mirrored ? 2 : 1;
  map.set_node(lower, half_name(door.name, false, pair), uint8_t(facing));
  map.set_node(upper, half_name(door.name, true, pair), uint8_t(facing));
  for (Pos p : {lower, upper}) {
    engine::NodeMeta* meta = map.get_meta(p);
    if (!meta) continue;
    // Goes on both halves, because toggle reads the mark from whichever half was clicked.
    if (mirrored) meta->set_int("right", 1);
    if (door.locked) {
      meta->set_string("doors_owner", pname);
      meta->set_string("infotext", "Owned by " + pname);
    }
  }
  if (!api.settings().get_bool_or("creative_mode", false)) stack.take(1);
  return stack;
}

}  // namespace

// Completes the caller's record in place, then registers the item and the four halves: lower and
// upper, for pairs 1 and 2. The item is registered without groups; those of the record go to the
// halves.
void register_door(engine::Api& api, const std::string& name, DoorDef& def) {
  if (!def.node_box_bottom) def.node_box_bottom = std::vector<engine::Box>{kDoorBox};
  if (!def.node_box_top) def.node_box_top = std::vector<engine::Box>{kDoorBox};
  // Copies the node boxes, so it has to follow the two lines that give those their defaults.
  if (!def.selection_box_bottom) def.selection_box_bottom = def.node_box_bottom;
  if (!def.selection_box_top) def.selection_box_top = def.node_box_top;
  if (!def.sound_close_door) def.sound_close_door = kDoorCloseSound;
  if (!def.sound_open_door) def.sound_open_door = kDoorOpenSound;
  def.groups["not_in_creative_inventory"] = 1;

  // The callbacks outlive this call, so they hold the shared record by value. They hold `api` by
  // reference, so it must live as long as the registered definitions.
  auto door = std::make_shared<DoorSpec>();
  door->name = engine::Registry::strip_colon(name);
  door->locked = def.only_placer_can_open;
  door->sound_open = *def.sound_open_door;
  door->sound_close = *def.sound_close_door;

  engine::ItemDef item;
  item.description = def.description;
  item.inventory_image = def.inventory_image;
  item.on_place = [&api, door](engine::ItemStack stack, ObjectPtr placer, const engine::PointedThing& pt) {
    return place_door(api, *door, std::move(stack), placer, pt);
  };
  api.register_craftitem(name, std::move(item));

  for (int pair : {1, 2}) {
    for (bool top : {false, true}) {
      const std::vector<std::string>& images = top ? def.tiles_top : def.tiles_bottom;
      // A record with fewer than two images gives empty names here instead of reading past the end
      // of the list.
      std::string front = images.size() > 0 ? images[0] : "", side = images.size() > 1 ? images[1] : "";
      std::string mirrored = front + "^[transformfx";
      engine::NodeDef half;
      // The last two tiles are the two faces of the plate. Pair 2 exchanges the plain and the
      // flipped image, so the picture changes sides together with the pair.
      half.tiles = {side, side, side, side, pair == 1 ? front : mirrored, pair == 1 ? mirrored : front};
      half.paramtype = engine::ParamType::light;
      half.paramtype2 = engine::ParamType2::facedir;
      half.drawtype = engine::DrawType::nodebox;
      half.node_box = engine::NodeBox::fixed_box(*(top ? def.node_box_top : def.node_box_bottom));
      half.selection_box = engine::NodeBox::fixed_box(*(top ? def.selection_box_top : def.selection_box_bottom));
      half.groups = def.groups;
      half.sounds = def.sounds;
      half.sunlight_propagates = def.sunlight;
      half.drop = top ? engine::Drops::nothing() : engine::Drops::of(door->name);
      half.on_rightclick = [&api, door, top, pair](Pos p, Node node, ObjectPtr clicker, engine::ItemStack,
                                                   const engine::PointedThing&) -> std::optional<engine::ItemStack> {
        if (passes_owner_test(api, *door, p, clicker)) toggle(api, *door, p, node, top, pair);
        return std::nullopt;
      };
      half.can_dig = [&api, door](Pos p, ObjectPtr player) { return passes_owner_test(api, *door, p, player); };
      // Digging one half digs the other the ordinary way, so a door yields one item (the lower's).
      half.after_dig_node = [&api, door, top, pair](Pos p, Node, const engine::NodeMeta*, ObjectPtr digger) {
        // The partner runs this callback too when it is dug. It looks back for the first half, and
        // the chain ends once that half no longer stands there.
        if (std::optional<Node> partner = same_pair_partner(api, *door, p, top, pair))
          api.world().node_dig(partner_of(p, top), *partner, digger);
      };
      // Uses the name as it was given, with its leading colon if it has one, while later lookups
      // go through the stripped name in the shared record.
      api.register_node(half_name(name, top, pair), std::move(half));
    }
  }
}

}  // namespace doors
