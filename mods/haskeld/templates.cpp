// The set's sound sets and its six block templates, with the sound blocks' looping sounds.
#include "engine/api/api.h"
#include "engine/world/world.h"
#include "mods/haskeld/haskeld.h"

namespace haskeld {

using namespace engine;

// Builds the sound functions. Each fills only the fields its caller left unset and returns the
// same record, so a block can give its own footstep and still take the rest from a set.
void load_sound_sets(Api&, Haskeld& h) {
  auto filler = [](std::optional<SimpleSound> footstep, std::optional<SimpleSound> dig, SimpleSound dug) -> SoundFn {
    // The sounds are captured by value, because the returned function is used long after filler
    // has ended.
    return [footstep, dig, dug](SoundSet& s) -> SoundSet& {
      if (!s.footstep) s.footstep = footstep;
      if (!s.dig) s.dig = dig;
      if (!s.dug) s.dug = dug;
      return s;
    };
  };
  h.node_sound_defaults = filler(SimpleSound{"", 1.0}, std::nullopt, {"haskeld_dug_node", 1.0});
  h.node_sound_metal_defaults =
      filler(SimpleSound{"haskeld_metal_footstep", 1.0}, SimpleSound{"haskeld_metal_dig", 0.5}, {"haskeld_metal_dug", 0.5});
  h.node_sound_stone_defaults = filler(SimpleSound{"haskeld_hard_footstep", 1.0}, std::nullopt, {"haskeld_dug_node", 1.0});
  h.node_sound_wood_defaults = filler(SimpleSound{"haskeld_wood_footstep", 1.0}, std::nullopt, {"haskeld_dug_node", 1.0});
  // These two take over the function assigned above, so they have to come after it.
  h.node_sound_glass_defaults = h.node_sound_defaults;
  h.node_sound_leaves_defaults = h.node_sound_defaults;
}

namespace {

// When the table is not there, callers get a reference to one shared empty Haskeld instead of a
// null pointer.
const Haskeld& table(Api& api) {
  static const Haskeld none;
  const Haskeld* h = api.tables().find<Haskeld>("haskeld");
  return h ? *h : none;
}

std::string image(const std::string& id) { return "haskeld_" + id + ".png"; }
// Shows the same image on all three visible faces: a.png gives "[inventorycube{a.png{a.png{a.png".
std::string cube_image(const std::string& img) { return "[inventorycube{" + img + "{" + img + "{" + img; }

// Common start of the six templates: description and one texture. The rest is left to the
// template.
NodeDef block(const std::string& id, const std::string& description) {
  NodeDef d;
  d.description = description;
  d.tiles = {image(id)};
  return d;
}

// Reuses the block's texture, groups and sounds, but has an inventory picture of its own.
void register_fence(Api& api, const std::string& id, const std::string& description, Groups groups,
                    const SoundSet& sounds) {
  NodeDef f;
  f.description = description + " fence";
  f.drawtype = DrawType::fencelike;
  f.tiles = {image(id)};
  f.inventory_image = f.wield_image = "haskeld_" + id + "_fence.png";
  f.paramtype = ParamType::light;
  f.set_ground_content(true);
  // A post 2/7 of a block wide and full height, so one aims at the post and not at the whole cell.
  f.selection_box = NodeBox::fixed_box({{-1.0 / 7, -0.5, -1.0 / 7, 1.0 / 7, 0.5, 1.0 / 7}});
  f.groups = std::move(groups);
  f.sounds = sounds;
  api.register_node("haskeld:" + id + "_fence", std::move(f));
}

// Punching toggles the block's loop at its position; any removal stops it.
void stop_sound(Api& api, const std::string& id, Pos p) {
  // Uses find and not find_or_create: without the table no loop was ever started and there is
  // nothing to stop.
  Sounds* s = api.tables().find<Sounds>("SOUNDS");
  if (!s) return;
  auto& at = s->by_id[id];
  auto it = at.find(p);
  // No entry means no loop here. This lets several removal callbacks call the function for the
  // same block.
  if (it == at.end()) return;
  // The handle is read through the iterator, so the stop must come before the erase that
  // invalidates it.
  api.world().sound_stop(it->second.handle);
  at.erase(it);
}

// An entry for the position is the on/off state: present means playing. The first punch starts the
// loop and the second one stops it.
void toggle_sound(Api& api, const std::string& id, Pos p) {
  Sounds& s = api.tables().find_or_create<Sounds>("SOUNDS");
  auto& at = s.by_id[id];
  if (at.count(p)) return stop_sound(api, id, p);
  SoundParams sp;
  sp.pos = Vec3(p);
  sp.gain = 1.5;
  sp.loop = true;
  // The handle must be kept, as stop_sound has no other way to reach this loop.
  at[p] = {api.world().sound_play(id, sp), id};
}

}  // namespace

// Without a drawtype the block is glasslike and its inventory picture is a cube; with one, the
// flat image is used.
void GLOWLIKE(Api& api, const std::string& id, const std::string& description, std::optional<DrawType> drawtype) {
  NodeDef d = block(id, description);
  if (drawtype) {
    d.drawtype = *drawtype;
    d.inventory_image = image(id);
  } else {
    d.drawtype = DrawType::glasslike;
    d.inventory_image = cube_image(image(id));
  }
  d.light_source = 15;  // declared above the maximum; lighting clamps it
  d.paramtype = ParamType::light;
  d.sunlight_propagates = true;
  d.set_ground_content(true);
  d.groups = {{"snappy", 2}, {"cracky", 3}};
  d.sounds = fresh(table(api).node_sound_glass_defaults);
  d.node_box = NodeBox::fixed_box({{-0.125, -0.5, -0.125, 0.125, 0.3, 0.125}});
  // Slightly wider than the node box, 0.14 against 0.125 to each side, with the same height.
  d.selection_box = NodeBox::fixed_box({{-0.14, -0.5, -0.14, 0.14, 0.3, 0.14}});
  api.register_node("haskeld:" + id, std::move(d));
}

void METALLIKE(Api& api, const std::string& id, const std::string& description, bool fence) {
  NodeDef d = block(id, description);
  d.set_ground_content(true);
  d.groups = {{"bendy", 2}, {"cracky", 1}, {"melty", 2}};
  d.sounds = fresh(table(api).node_sound_metal_defaults);
  // Copied before the move below, which hands d over to the registry; the fence still needs both.
  Groups groups = d.groups;
  SoundSet sounds = d.sounds;
  api.register_node("haskeld:" + id, std::move(d));
  if (fence) register_fence(api, id, description, groups, sounds);
}

void TREELIKE(Api& api, const std::string& id, const std::string& description, bool fence) {
  NodeDef d = block(id, description);
  d.set_ground_content(true);
  d.groups = {{"snappy", 1}, {"choppy", 2}, {"oddly_breakable_by_hand", 1}, {"flammable", 2}};
  d.sounds = fresh(table(api).node_sound_wood_defaults);
  Groups groups = d.groups;
  // Added to the copy, so only the fence carries this group and the block itself does not.
  groups["tree"] = 1;
  SoundSet sounds = d.sounds;
  api.register_node("haskeld:" + id, std::move(d));
  if (fence) register_fence(api, id, description, groups, sounds);
}

// The plainest template: a full block without a fence or a choice of drawtype.
void STONELIKE(Api& api, const std::string& id, const std::string& description) {
  NodeDef d = block(id, description);
  d.set_ground_content(true);
  d.groups = {{"cracky", 3}, {"stone", 1}};
  d.sounds = fresh(table(api).node_sound_stone_defaults);
  api.register_node("haskeld:" + id, std::move(d));
}

// Makes a block that plays a loop named after its id. Only signlike gives the flat wall form; no
// drawtype or any other one gives a plantlike block.
void SOUNDNODE(Api& api, const std::string& id, const std::string& description, std::optional<DrawType> drawtype) {
  NodeDef d = block(id, description);
  d.paramtype = ParamType::light;
  if (drawtype == DrawType::signlike) {
    d.drawtype = DrawType::signlike;
    // param2 holds the side the sign hangs on, and the selection box type has to match for the box
    // to follow it.
    d.paramtype2 = ParamType2::wallmounted;
    d.selection_box.type = NodeBox::Type::wallmounted;
    d.sunlight_propagates = true;
    d.walkable = false;
    d.legacy_wallmounted = true;
    d.groups = {{"snappy", 2}, {"choppy", 2}, {"dig_immediate", 2}, {"flammable", 2}};
    d.sounds = fresh(table(api).node_sound_defaults);
  } else {
    d.drawtype = DrawType::plantlike;
    d.groups = {{"cracky", 3}};
    d.sounds = fresh(table(api).node_sound_stone_defaults);
  }
  d.inventory_image = d.wield_image = image(id);
  // The callbacks run long after this call, so they hold the address of api, which must outlive
  // the registered node, and their own copy of id.
  Api* a = &api;
  d.on_punch = [a, id](Pos p, Node, ObjectPtr, const PointedThing&) { toggle_sound(*a, id, p); };
  // Digging may also reach on_destruct. Whichever comes second finds no entry and does nothing.
  d.after_dig_node = [a, id](Pos p, Node, const NodeMeta*, ObjectPtr) {
    stop_sound(*a, id, p);
    a->world().check_for_falling(p);
  };
  // Overwritten or blown up: the loop must not play on for a block that is gone.
  d.on_destruct = [a, id](Pos p) { stop_sound(*a, id, p); };
  api.register_node("haskeld:" + id, std::move(d));
}

// The kind picks groups and sounds; an unknown kind gets neither. The meaning of option depends on
// it: for "veg" and "cri" 0 makes the plant passable, for "eat" it goes to eat_callback, and "met"
// ignores it.
void PLANTLIKE(Api& api, const std::string& id, const std::string& description, const std::string& kind,
               double option) {
  NodeDef d = block(id, description);
  d.drawtype = DrawType::plantlike;
  d.inventory_image = d.wield_image = image(id);
  d.paramtype = ParamType::light;
  d.sunlight_propagates = true;
  const Haskeld& h = table(api);
  const Groups cri = {{"snappy", 2}, {"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 3}};
  if (kind == "veg") {
    d.groups = {{"snappy", 2}, {"dig_immediate", 3}, {"flammable", 2}};
    d.sounds = fresh(h.node_sound_leaves_defaults);
    if (option == 0) d.walkable = false;
  } else if (kind == "met") {
    d.groups = {{"snappy", 1}, {"bendy", 2}, {"cracky", 1}, {"melty", 2}};
    d.sounds = fresh(h.node_sound_stone_defaults);
  } else if (kind == "cri") {
    d.groups = cri;
    d.sounds = fresh(h.node_sound_wood_defaults);
    if (option == 0) d.walkable = false;
  } else if (kind == "eat") {
    d.groups = cri;
    d.sounds = fresh(h.node_sound_wood_defaults);
    // Edible plants are passable whatever option is, because option is already used for eating.
    d.walkable = false;
    d.on_use = api.world().eat_callback(option);
  }
  api.register_node("haskeld:" + id, std::move(d));
}

}  // namespace haskeld
