// The survival blocks: barrel, sap spigot, the two parts of the well, sleeping bag and leaf bed;
// the grass drop; the salt ore block and food sand.
#include "engine/api/api.h"
#include "engine/core/numtext.h"
#include "engine/map/nodemeta.h"
#include "engine/players/player.h"
#include "engine/world/world.h"
#include "games/quarnish/mods/beds/beds.h"
#include "games/quarnish/mods/default/default.h"
#include "mods/survival-master/survival.h"

namespace survival {

using engine::Box;
using engine::ItemStack;
using engine::NodeDef;
using engine::NodeMeta;
using engine::ObjectPtr;
using engine::PointedThing;
using engine::Pos;

namespace {

constexpr const char* kEmptyBucket = "bucket:bucket_empty";
constexpr const char* kCanteen = "thirsty:steel_canteen";
// Lengths of the node timers. All three are started by putting a container into the slot, never by
// placing the block.
constexpr double kSapTime = 240, kBucketTime = 7, kCanteenTime = 6;

// The list names in the forms ("sap" here, "pail" below) must match those sized in on_construct,
// or the form shows no slot.
const char* const kSpigotForm =
    "size[8,9]label[0,0;You need a bucket to collect sap.]list[current_name;sap;3.5,1;1,1;]"
    "list[current_player;main;0,5;8,4;]";
const char* const kWellForm =
    "size[8,6]label[0,0;You need something to gather water in.]list[current_name;pail;3.5,0.5;1,1;]"
    "list[current_player;main;0,2;8,4;]";
// Has no pail list, so a dried well offers no slot to the player.
const char* const kDriedWellForm = "size[8,6]label[0,0;This well has dried up!]list[current_player;main;0,2;8,4;]";

using SoundFn = default_::SoundFn default_::Default::*;

// What the mesh blocks of this file differ in. The name is not copied into the definition; each
// caller passes it to register_node itself.
struct Block {
  const char* name;
  const char* description;
  const char* mesh;
  std::vector<engine::Tile> tiles;
  engine::Groups groups;
  // A pointer to a member of the default mod's table. It names a sound function without needing
  // the table, which is looked up in mesh_block.
  SoundFn sounds;  // nullptr: none
};

NodeDef mesh_block(engine::Api& api, const Block& b) {
  NodeDef d;
  d.description = b.description;
  d.drawtype = engine::DrawType::mesh;
  d.mesh = b.mesh;
  d.tiles = b.tiles;
  d.groups = b.groups;
  d.paramtype = engine::ParamType::light;
  d.paramtype2 = engine::ParamType2::facedir;
  auto* base = api.tables().find<default_::Default>("default");
  // Three things may be missing: the block may want no sounds, the default table may be absent, or
  // its function may be unset. The block is then registered without sounds.
  if (b.sounds && base && base->*b.sounds) d.sounds = (base->*b.sounds)({});
  return d;
}

// The node at p when it is loaded and has a definition.
const NodeDef* defined_at(engine::Api& api, Pos p) {
  // An unloaded position gives nullptr, so the helpers built on this answer false there, and a
  // placement that depends on such a place is refused.
  auto n = api.map().get_node_or_nothing(p);
  if (!n) return nullptr;
  const NodeDef& d = api.registry().node(n->content);
  return d.unknown || d.name == "ignore" ? nullptr : &d;
}

bool replaceable_at(engine::Api& api, Pos p) {
  const NodeDef* d = defined_at(api, p);
  return d && d->buildable_to;
}

bool named_at(engine::Api& api, Pos p, std::string_view name) {
  const NodeDef* d = defined_at(api, p);
  return d && d->name == name;
}

// Reads the rotation stored in param2. The spigot and beds look at p plus this direction, the well
// looks at p minus it.
Pos facing_of(engine::Api& api, Pos p) { return engine::World::facedir_to_dir(api.map().get_node(p).param2); }

// A refused placement: the block goes again, the item stays in the hand.
bool refuse(engine::Api& api, Pos p) {
  api.map().remove_node(p);
  // The callers return this value from after_place_node: true keeps the item in the hand, while
  // false, on success, lets it be used up.
  return true;
}

// A node without metadata counts as empty, so can_dig does not lock it.
bool list_empty(engine::Api& api, Pos p, const char* list) {
  const NodeMeta* m = api.map().find_meta(p);
  return !m || m->inventory().is_empty(list);
}

// One item of an accepted kind into an empty slot: two buckets in one slot would come out as one.
int allow_one(engine::Api& api, Pos p, const std::string& list, const std::string& want, const ItemStack& s,
              std::initializer_list<const char*> kinds) {
  // The result is the number of items let in: from a stack of 5 buckets one goes in and 4 stay. A
  // second one gets 0 until the slot is cleared.
  if (list != want || !list_empty(api, p, want.c_str())) return 0;
  for (const char* k : kinds)
    if (s.name == k) return 1;
  return 0;
}

// The empty name for missing metadata matches none of the containers, so callers need no separate
// check for it.
std::string slot_name(engine::Api& api, Pos p, const char* list) {
  const NodeMeta* m = api.map().find_meta(p);
  return m ? m->inventory().get_stack(list, 0).name : "";
}

// The callbacks keep a pointer to api, so it must outlive the registered nodes. base may be null,
// in which case the form loses its styling and takes the plain hotbar.
void register_barrel(engine::Api& api, const default_::Default* base) {
  engine::Api* a = &api;
  auto hotbar = base && base->get_hotbar_bg ? base->get_hotbar_bg : default_::hotbar_bg;
  std::string form = std::string("size[8,9]") + (base ? base->gui_bg : "") + (base ? base->gui_bg_img : "") +
                     (base ? base->gui_slots : "") + "list[current_name;main;0,0.3;8,4;]" +
                     "list[current_player;main;0,4.85;8,1;]" + "list[current_player;main;0,6.08;8,3;8]" +
                     hotbar(0, 4.85);
  NodeDef d = mesh_block(api, {"survival:barrel", "Barrel", "survival_barrel.obj", {"survival_barrel.png"},
                               {{"choppy", 2}, {"oddly_breakable_by_hand", 2}}, &default_::Default::node_sound_wood_defaults});
  // The form is built once at load and copied into the callback, so each barrel gets the same
  // text.
  d.on_construct = [a, form](Pos p) {
    NodeMeta* m = a->map().get_meta(p);
    if (!m) return;
    m->set_string("formspec", form);
    m->set_string("infotext", "Barrel");
    // 32 slots in 8 columns, matching the 8 by 4 list in the form.
    m->inventory().set_size("main", 32);
    m->inventory().set_width("main", 8);
  };
  // The barrel must be emptied before it can be dug, so its items are not lost with it.
  d.can_dig = [a](Pos p, ObjectPtr) { return list_empty(*a, p, "main"); };
  // Shared by the three callbacks below, which only write to the action log and leave the
  // inventory alone.
  auto line = [a](const char* what, Pos p, const ObjectPtr& player) {
    a->log().action(engine::player_name_of(player) + " " + what + " barrel at " + engine::pos_to_string(p));
  };
  d.on_metadata_inventory_move = [line](Pos p, const std::string&, int, const std::string&, int, int, ObjectPtr pl) {
    line("moves stuff in", p, pl);
  };
  d.on_metadata_inventory_put = [line](Pos p, const std::string&, int, const ItemStack&, ObjectPtr pl) {
    line("moves stuff to", p, pl);
  };
  d.on_metadata_inventory_take = [line](Pos p, const std::string&, int, const ItemStack&, ObjectPtr pl) {
    line("takes stuff from", p, pl);
  };
  api.register_node("survival:barrel", std::move(d));
}

// The slot itself is the spigot's state: an empty bucket put in starts the timer, the timer swaps
// it for a full one, and taking it resets the text. Each step reads the slot again and relies on
// no flag.
void register_spigot(engine::Api& api) {
  engine::Api* a = &api;
  NodeDef d = mesh_block(api, {"survival:spigot", "spigot", "spigot.obj", {"default_wood.png", "default_clay.png"},
                               {{"choppy", 2}, {"dig_immediate", 2}}, nullptr});
  Box box{-0.35, -0.2, 0, 0.35, 0.5, 0.5};
  d.selection_box = d.collision_box = engine::NodeBox::fixed_box({box});
  d.on_construct = [a](Pos p) {
    NodeMeta* m = a->map().get_meta(p);
    if (!m) return;
    m->inventory().set_size("sap", 1);
    m->set_string("formspec", kSpigotForm);
    m->set_string("infotext", "Sap Spigot");
  };
  // It stands against a trunk: the block it is mounted on is a tree trunk, with loaded blocks
  // above and below it.
  d.after_place_node = [a](Pos p, ObjectPtr, const ItemStack&, const PointedThing&) {
    // The facing direction points from the spigot to the block it is mounted on.
    Pos m = p + facing_of(*a, p);
    bool loaded = a->map().get_node_or_nothing(m + Pos{0, 1, 0}) && a->map().get_node_or_nothing(m - Pos{0, 1, 0});
    if (!loaded || !named_at(*a, m, "default:tree")) return refuse(*a, p);
    return false;
  };
  d.allow_metadata_inventory_put = [a](Pos p, const std::string& list, int, const ItemStack& s, ObjectPtr) {
    return allow_one(*a, p, list, "sap", s, {kEmptyBucket});
  };
  // Moves inside the block are refused outright, so allow_one is the only way into the slot.
  d.allow_metadata_inventory_move = [](Pos, const std::string&, int, const std::string&, int, int, ObjectPtr) {
    return 0;
  };
  // Runs after the item is in, hence the look at the slot and not at the stack passed along.
  d.on_metadata_inventory_put = [a](Pos p, const std::string&, int, const ItemStack&, ObjectPtr) {
    if (slot_name(*a, p, "sap") != kEmptyBucket) return;
    a->world().start_timer(p, kSapTime);
    if (NodeMeta* m = a->map().get_meta(p)) m->set_string("infotext", "gathering sap.. this could take a while.");
  };
  // The timer is not stopped here. If the bucket is taken early and the slot stays empty, the
  // timer finds nothing to fill.
  d.on_metadata_inventory_take = [a](Pos p, const std::string&, int, const ItemStack&, ObjectPtr) {
    if (NodeMeta* m = a->map().get_meta(p)) m->set_string("infotext", "You need a bucket to collect sap.");
  };
  d.on_timer = [a](Pos p, double) {
    // A false result ends the timer, so one bucket gives one filling.
    if (slot_name(*a, p, "sap") != kEmptyBucket) return false;
    // A bucket was just found in the slot, so the metadata exists and needs no null check.
    NodeMeta* m = a->map().get_meta(p);
    m->inventory().set_stack("sap", 0, ItemStack("survival:bucket_sap"));
    m->set_string("infotext", "bucket filled with sap, please replace.");
    return false;
  };
  // Digging never destroys what the slot holds.
  d.can_dig = [a](Pos p, ObjectPtr) { return list_empty(*a, p, "sap"); };
  api.register_node("survival:spigot", std::move(d));
}

// The two parts are built in order, bottom first. Placed at height 10, the bottom moves itself to
// 11 and leaves 10 free as the shaft; the top then stands at 12.
void register_well(engine::Api& api) {
  engine::Api* a = &api;
  NodeDef bottom = mesh_block(api, {"survival:well_bottom", "well bottom", "survival_well_bottom.obj",
                                    {"default_cobble.png"}, {{"cracky", 3}, {"stone", 2}},
                                    &default_::Default::node_sound_stone_defaults});
  bottom.selection_box = engine::NodeBox::fixed_box({{-0.6, -0.5, -0.6, 0.6, 0.3, 0.6}});
  // Backed by dirt behind it, over a shaft; the bottom itself goes one block up.
  bottom.after_place_node = [a](Pos p, ObjectPtr placer, const ItemStack&, const PointedThing&) {
    Pos d = facing_of(*a, p);
    // The cell directly below only has to be loaded; the one under it must be replaceable.
    if (!a->map().get_node_or_nothing(p - Pos{0, 1, 0}) || !replaceable_at(*a, p - Pos{0, 2, 0})) return refuse(*a, p);
    if (!named_at(*a, p - d, "default:dirt_with_grass") && !named_at(*a, p - d, "default:dirt")) return refuse(*a, p);
    Pos up = p + Pos{0, 1, 0};
    // The move writes to a cell the player did not click, so protection is asked for that cell
    // separately.
    if (!replaceable_at(*a, up) || a->world().is_protected(up, engine::player_name_of(placer))) return refuse(*a, p);
    // Read before the removal, so the rotation in param2 moves up with the block.
    engine::Node n = a->map().get_node(p);
    a->map().remove_node(p);
    a->map().set_node(up, n);
    return false;
  };
  api.register_node("survival:well_bottom", std::move(bottom));

  NodeDef top = mesh_block(api, {"survival:well_top", "well top", "survival_well_top.obj", {"default_wood.png"},
                                 {{"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"attached_node", 1}}, nullptr});
  top.selection_box = engine::NodeBox::fixed_box({{-0.6, -0.6, -0.6, 0.6, 0.4, 0.6}});
  top.after_place_node = [a](Pos t, ObjectPtr, const ItemStack&, const PointedThing&) {
    // The cell two below is the one the bottom left when it moved up. It must be air by name, so
    // other replaceable nodes such as a liquid are refused too.
    if (!named_at(*a, t - Pos{0, 1, 0}, "survival:well_bottom") || !named_at(*a, t - Pos{0, 2, 0}, "air"))
      return refuse(*a, t);
    return false;
  };
  top.on_construct = [a](Pos p) {
    NodeMeta* m = a->map().get_meta(p);
    if (!m) return;
    m->inventory().set_size("pail", 1);
    m->set_string("formspec", kWellForm);
    m->set_string("infotext", "Well");
  };
  top.allow_metadata_inventory_put = [a](Pos p, const std::string& list, int, const ItemStack& s, ObjectPtr) {
    return allow_one(*a, p, list, "pail", s, {kEmptyBucket, kCanteen});
  };
  top.allow_metadata_inventory_move = [](Pos, const std::string&, int, const std::string&, int, int, ObjectPtr) {
    return 0;
  };
  // The container decides the time: 7 for a bucket, 6 for a canteen.
  top.on_metadata_inventory_put = [a](Pos p, const std::string&, int, const ItemStack&, ObjectPtr) {
    std::string in = slot_name(*a, p, "pail");
    if (in == kEmptyBucket) a->world().start_timer(p, kBucketTime);
    else if (in == kCanteen) a->world().start_timer(p, kCanteenTime);
  };
  top.on_timer = [a](Pos p, double) {
    std::string in = slot_name(*a, p, "pail");
    // Used only when the slot held a known container, which means that the metadata is there.
    NodeMeta* m = a->map().get_meta(p);
    if (in == kEmptyBucket) m->inventory().set_stack("pail", 0, ItemStack("bucket:bucket_water"));
    else if (in == kCanteen) m->inventory().set_stack("pail", 0, ItemStack(kCanteen, 1, 1));
    return false;
  };
  // Every take may dry the well: the list goes, and the shaft fills with dirt where the taker may
  // build. A node there that keeps metadata (a chest and its items) is left, so nothing is lost.
  top.on_metadata_inventory_take = [a](Pos p, const std::string&, int, const ItemStack&, ObjectPtr player) {
    // One chance in two on each take, also when the container is taken back before it is filled.
    if (a->random().integer(1, 2) != 2) return;
    NodeMeta* m = a->map().get_meta(p);
    if (!m) return;
    m->inventory().set_size("pail", 0);
    m->set_string("formspec", kDriedWellForm);
    m->set_string("infotext", "Dead Well");
    a->world().stop_timer(p);
    std::string name = engine::player_name_of(player);
    // Counted from the top: with the top at height 12 this covers 10, 9 and 8, the shaft under the
    // bottom part, which stays at 11.
    for (int down = 2; down <= 4; ++down) {
      Pos q = p - Pos{0, down, 0};
      if (const engine::NodeMeta* held = a->map().find_meta(q); held && !held->empty()) {
        a->log().action("a dried well leaves " + a->registry().node_name(a->map().get_node(q).content) + " at " +
                        engine::pos_to_string(q) + " as it is: it holds metadata");
        continue;
      }
      // Each cell is asked about on its own, so a shaft that is partly protected is partly filled.
      // Any node without metadata is replaced, not only air.
      if (!a->world().is_protected(q, name)) a->map().set_node(q, "default:dirt");
    }
  };
  top.can_dig = [a](Pos p, ObjectPtr) { return list_empty(*a, p, "pail"); };
  api.register_node("survival:well_top", std::move(top));
}

void register_beds(engine::Api& api) {
  engine::Api* a = &api;
  const Block beds[] = {
      {"survival:sleeping_bag", "sleeping bag", "survival_sleeping_bag.obj", {"wool_white.png"},
       {{"choppy", 2}, {"snappy", 3}}, nullptr},
      {"survival:leafy_bed", "bed of leaves", "survival_leafy_bed.obj", {"default_grass.png^default_jungleleaves.png"},
       {{"choppy", 2}, {"snappy", 3}}, nullptr},
  };
  for (const Block& b : beds) {
    NodeDef d = mesh_block(api, b);
    // The box runs from -0.5 to 1.5 in z, two cells long, though the node takes up only the first.
    d.selection_box = d.collision_box = engine::NodeBox::fixed_box({{-0.5, -0.5, -0.5, 0.5, -0.2, 1.5}});
    // The pad reaches over the cell in front, which must be free; nothing is put there.
    d.after_place_node = [a](Pos p, ObjectPtr, const ItemStack&, const PointedThing&) {
      // Asked once, at placement; nothing here stops a later block from being put in front.
      if (!replaceable_at(*a, p + facing_of(*a, p))) return refuse(*a, p);
      return false;
    };
    d.on_rightclick = [a](Pos p, engine::Node, ObjectPtr clicker, ItemStack s,
                          const PointedThing&) -> std::optional<ItemStack> {
      // The beds table is looked up at each click, so beds may load after this mod or be absent.
      // The click then does nothing and the held item is handed back unchanged.
      if (auto* b = a->tables().find<beds::Beds>("beds"); b && b->on_rightclick) b->on_rightclick(p, clicker);
      return s;
    };
    // The name is a plain character pointer, so it is made a string to compare the text and not
    // the address.
    if (std::string(b.name) == "survival:leafy_bed")
      d.drop = engine::Drops::of_table(4, {{{"survival:slug_raw"}, 60},
                                           {{"default:stick 4"}, 10},
                                           {{"default:stick 3"}, 10},
                                           {{"default:leaves 3"}, 10},
                                           {{"default:leaves 1"}, 0}});
    api.register_node(b.name, std::move(d));
  }
}

}  // namespace

// The default mod has to be loaded first: its grass node is overridden here, and its table gives
// the sounds and form styling. If only the table is missing, the blocks are still registered, just
// plainer.
void load_blocks(engine::Api& api) {
  const default_::Default* base = api.tables().find<default_::Default>("default");
  register_barrel(api, base);
  register_spigot(api);
  register_well(api);
  register_beds(api);

  // Each short name becomes a raw food item: "slug" gives survival:slug_raw. The plain dirt is
  // added after all five.
  std::vector<engine::DropItem> grass;
  for (const char* c : {"slug", "cricket", "worm", "centipede", "milipede"})
    grass.push_back({{std::string("survival:") + c + "_raw"}, 30});
  grass.push_back({{"default:dirt"}, 0});
  // The lambda holds grass by reference, so it must run before load_blocks returns.
  api.override_node("default:dirt_with_grass", [&](NodeDef& d) { d.drop = engine::Drops::of_table(2, grass); });

  // A plain cube with no mesh or rotation, so it is not built with mesh_block and checks for its
  // sounds itself.
  NodeDef salt;
  salt.description = "Salt Ore";
  salt.tiles = {"default_stone.png^survival_salt_ore.png"};
  salt.groups = {{"cracky", 3}};
  salt.drop = engine::Drops::of("survival:salt_lump");
  if (base && base->node_sound_stone_defaults) salt.sounds = base->node_sound_stone_defaults({});
  api.register_node("survival:stone_with_salt", std::move(salt));

  NodeDef sand;
  sand.description = "Sand";
  sand.tiles = {"default_sand.png"};
  // The falling_node group makes it drop when its support goes, as sand does.
  sand.groups = {{"crumbly", 3}, {"falling_node", 1}, {"sand", 1}, {"not_in_creative_inventory", 1}};
  sand.drop = engine::Drops::of_table(2, {{{"survival:oyster_raw"}, 2}, {{"survival:mussel_raw"}, 2}, {{"default:sand"}, 0}});
  if (base && base->node_sound_sand_defaults) sand.sounds = base->node_sound_sand_defaults({});
  api.register_node("survival:sand_with_food", std::move(sand));
}

}  // namespace survival
