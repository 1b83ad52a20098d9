// Campfires: the form builders and `burn`, the two burning actions, and the six campfire blocks.
#include <cmath>
#include <optional>

#include "engine/api/api.h"
#include "engine/core/numtext.h"
#include "engine/map/nodemeta.h"
#include "engine/players/player.h"
#include "engine/world/world.h"
#include "games/quarnish/mods/default/default.h"
#include "mods/corlith/corlith.h"

namespace corlith {

using engine::Node;
using engine::NodeDef;
using engine::ObjectPtr;
using engine::Pos;

namespace {

// One variant of the campfire: its three blocks and the embers' numbers.
struct Variant {
  const char* kindling;
  const char* embers;
  const char* burning;
  double empty_time;  // what an unset fuel time starts as (equal values: nothing burns)
  double embers_time;
  int embers_slots;
};
// Callbacks keep pointers to these two constants, so they have to stay at namespace scope. The
// unset times start as 5 of 5 here and 0 of 0 in the contained one, so neither counts as burning.
constexpr Variant kOpen{"corlith:kindling", "corlith:embers", "corlith:campfire", 5, kEmbersTime, 1};
constexpr Variant kContained{"corlith:kindling_contained", "corlith:embers_contained", "corlith:campfire_contained", 0,
                             kEmbersContainedTime, 4};
// At least as many slots as either kind of embers has (1 or 4), so fuel left in embers finds room
// when they turn back to kindling.
constexpr int kKindlingSlots = 4;
const engine::Box kLowerHalf{-0.48, -0.5, -0.48, 0.48, 0.0, 0.48};

// Shows one fuel slot, the first, which is also the only one that burn_run takes from.
std::string lists() {
  return "list[current_name;fuel;2,1;1,1;]list[current_player;main;0,2.85;8,1;]"
         "list[current_player;main;0,4.08;8,3;8]";
}

// Fuel only: the burn time decides, so anything else would sit in the slot for ever.
int allow_fuel(engine::Api& api, const std::string& list, const engine::ItemStack& stack) {
  if (list != "fuel") return 0;
  return api.craft().fuel_time(stack) > 0 ? stack.count : 0;
}

// What a kindling's list holds, when it is lit or dug: the digger gets it, else it lies where the
// kindling stood. (Embers turning back to kindling leave their fuel in that list.)
void give_back(engine::Api& api, Pos p, const engine::NodeMeta* m, const ObjectPtr& to) {
  // The list is only read, not emptied, so callers pass metadata of a block that is already gone;
  // otherwise the items would exist twice.
  if (!m) return;
  for (engine::ItemStack s : m->inventory().get_list("fuel")) {
    // add_item returns what did not fit, and that rest is dropped in the world by the next line.
    // With a null or non-player receiver the whole stack is dropped.
    if (engine::is_player(to)) s = static_cast<engine::Player&>(*to).inventory.add_item("main", s);
    if (!s.empty()) api.world().add_item(engine::Vec3(p), s);
  }
}

}  // namespace

// Also sets the hotbar function in the base table, creating that table if need be, so packages
// that build their forms later can use it.
void load_functions(engine::Api& api, Corlith& c) {
  default_::Default& base = api.tables().find_or_create<default_::Default>("default");
  base.get_hotbar_bg = default_::hotbar_bg;
  std::string bg = base.gui_bg, bg_img = base.gui_bg_img, slots = base.gui_slots;
  c.burning_formspec = "size[8,6.75]" + bg + slots + "background[5,5;1,1;corlith_campfire_active.png;true]" + lists();
  std::string full = "size[8,6.75]" + bg + bg_img + slots + "background[5,5;1,1;corlith_campfire_active.png;true]" +
                     lists() + default_::hotbar_bg(0, 2.85);
  c.campfire = [full](Pos, double, double) { return full; };
  c.get_campfire_formspec = [full](Pos, double) { return full; };
  engine::Api* a = &api;
  api.tables().create<Burn>("burn").call = [a](const engine::PointedThing& pt) {
    if (pt.type != engine::PointedThing::Type::node) return;
    // Drawn before the block is looked at, so pointing at any block uses up a random number, while
    // pointing at something else does not.
    if (a->random().integer(1, 5) != 1) return;
    std::string name = a->registry().node_name(a->map().get_node(pt.under).content);
    // The contained name also holds the open one, so it is tested first.
    const char* embers = name.find("corlith:kindling_contained") != std::string::npos ? kContained.embers
                         : name.find("corlith:kindling") != std::string::npos       ? kOpen.embers
                                                                                    : nullptr;
    if (!embers) return;
    // Setting discards the kindling's list: what it holds comes out first.
    std::optional<engine::NodeMeta> old;
    // A copy, because set_node replaces the metadata that `m` points to.
    if (const engine::NodeMeta* m = a->map().find_meta(pt.under)) old = *m;
    // set_node runs the embers' on_construct, which sets up their form, fuel slots and timer. The
    // kindling's fuel is not carried over: with no receiver it drops at the spot.
    a->map().set_node(pt.under, embers);
    give_back(*a, pt.under, old ? &*old : nullptr, nullptr);
  };
}

namespace {

// One run of a burning action on one block.
void burn_run(engine::Api& api, const Corlith& c, const Variant& v, Pos p, Node n) {
  // `fuel_time` counts up to `fuel_totaltime`, a quarter per run. Take embers holding one item of
  // burn time 30: the first run takes the item and writes 0 of 30, the second reaches 0.25 and
  // swaps in the burning block, and 120 runs after the first the time is 30. That same run looks
  // for the next item and, finding none, goes back to embers.
  engine::Map& map = api.map();
  engine::NodeMeta* m = map.get_meta(p);
  if (!m) return;
  auto number = [&](const char* key) {
    // An unset time is written back at once, so both keys exist after the first run; text that is
    // no number counts as 0.
    if (m->get_string(key).empty()) m->set_string(key, engine::fmt_num(v.empty_time));
    return engine::parse_number(m->get_string(key)).value_or(0);
  };
  double total = number("fuel_totaltime");
  double time = number("fuel_time");
  if (time < total) {
    time += 0.25;
    m->set_string("fuel_time", engine::fmt_num(time));
  }
  const std::string name = api.registry().node_name(n.content);
  // Tested again after the step: a run that reaches the total falls through to the next item
  // without waiting for another run.
  if (time < total) {
    engine::SoundParams sp;
    sp.gain = 0.07;
    sp.pos = engine::Vec3(p);
    api.world().sound_play("fire_small", sp);
    // The share of the current item already used, rounded down: 7.25 of 30 shows 24%.
    m->set_string("infotext", "Campfire active: " + std::to_string((int)std::floor(time / total * 100)) + "%");
    // swap_node keeps the metadata, and with it the fuel and the times; set_node would lose them.
    // The block's direction values are passed on as well.
    if (name != v.burning) map.swap_node(p, Node(*api.registry().content_id(v.burning), n.param1, n.param2));
    // The pointer is fetched again after the possible swap before it is used. The form is written
    // on each burning run, not just on the first.
    if ((m = map.get_meta(p))) m->set_string("formspec", c.burning_formspec);
    return;
  }
  // The current item is used up: the stack in the first slot is the next one, and only it burns.
  engine::ItemStack first = m->inventory().get_stack("fuel", 0);
  double t = first.empty() ? 0 : api.craft().fuel_time(first);
  if (t <= 0) {
    // Embers without fuel are left alone, so their timer runs on towards kindling. Only a fire
    // that has just gone out is changed here.
    if (name == v.burning) {
      m->set_string("infotext", "Put more wood on the fire!");
      map.swap_node(p, Node(*api.registry().content_id(v.embers), n.param1, n.param2));
      if ((m = map.get_meta(p))) m->set_string("formspec", c.embers_formspec);
      // swap_node does not run on_construct, so the timer has to be started by hand.
      api.world().start_timer(p, v.embers_time);
    }
    return;
  }
  // Only the numbers change here; the burning block appears at the next run, when the time is
  // below the total.
  m->set_string("fuel_totaltime", engine::fmt_num(t));
  m->set_string("fuel_time", "0");
  // `first` is a copy of the slot, so the smaller stack has to be written back or the item would
  // burn for free.
  first.take(1);
  m->inventory().set_stack("fuel", 0, first);
}

}  // namespace

void load_actions(engine::Api& api, Corlith& c) {
  for (const Variant* v : {&kOpen, &kContained}) {
    engine::AbmDef d;
    d.label = v == &kOpen ? "campfire burning" : "contained campfire burning";
    // Embers are included so that fuel put into them starts a fire. Kindling is not, so it stays
    // unlit until `burn` turns it into embers.
    d.nodenames = {v->embers, v->burning};
    d.interval = 1;
    d.chance = 1;
    engine::Api* a = &api;
    // The action keeps this pointer and reads the forms when it runs, so `c` must live as long as
    // the world runs its actions.
    const Corlith* cp = &c;
    d.action = [a, cp, v](Pos p, Node n, int, int) { burn_run(*a, *cp, *v, p, n); };
    api.world().register_abm(std::move(d));
  }
}

// Registers three blocks per variant, which form a cycle: `burn` turns kindling into embers,
// burn_run swaps embers and the burning block back and forth, and the embers' timer returns them
// to kindling. The embers' form is read from `c` when a block is made, so it may be filled in
// after this call.
void register_campfire_blocks(engine::Api& api, Corlith& c) {
  engine::Api* a = &api;
  const Corlith* cp = &c;
  auto fuel_empty = [a](Pos p, ObjectPtr) {
    const engine::NodeMeta* m = a->map().find_meta(p);
    return !m || m->inventory().is_empty("fuel");
  };
  auto common = [&](const char* description, const char* mesh, std::vector<engine::Tile> tiles, const char* image,
                    engine::Groups groups) {
    NodeDef d;
    d.description = description;
    d.drawtype = engine::DrawType::mesh;
    d.mesh = mesh;
    d.tiles = std::move(tiles);
    d.inventory_image = d.wield_image = image;
    d.paramtype = engine::ParamType::light;
    d.walkable = false;
    d.groups = std::move(groups);
    d.selection_box = engine::NodeBox::fixed_box({kLowerHalf});
    return d;
  };
  // Used for embers and burning blocks. Fuel may be rearranged within its own list at full count,
  // but a move inside the block to or from another list is refused.
  auto fuel_rules = [a](NodeDef& d) {
    d.allow_metadata_inventory_put = [a](Pos, const std::string& list, int, const engine::ItemStack& s, ObjectPtr) {
      return allow_fuel(*a, list, s);
    };
    d.allow_metadata_inventory_move = [](Pos, const std::string& from, int, const std::string& to, int, int count,
                                         ObjectPtr) { return from == "fuel" && to == "fuel" ? count : 0; };
  };
  for (const Variant* v : {&kOpen, &kContained}) {
    bool open = v == &kOpen;
    const char* mesh = open ? "corlith_kindling.obj" : "corlith_kindling_contained.obj";

    NodeDef k = common(open ? "Kindling" : "Contained Kindling", mesh, {"corlith_campfire_logs.png"},
                       open ? "corlith_kindling.png" : "corlith_kindling_contained.png",
                       {{"dig_immediate", open ? 2 : 3}, {"flammable", 1}});
    if (!open) k.wield_image = "corlith_kindling.png";
    // Kindling gets a fuel list but no form: it serves to receive what embers leave behind.
    k.on_construct = [a](Pos p) {
      if (engine::NodeMeta* m = a->map().get_meta(p)) m->inventory().set_size("fuel", kKindlingSlots);
    };
    // Works from the old metadata, as the block is already gone. Kindling has no can_dig rule, so
    // it can be dug with fuel inside and the digger receives it.
    k.after_dig_node = [a](Pos p, Node, const engine::NodeMeta* oldmeta, ObjectPtr digger) {
      give_back(*a, p, oldmeta, digger);
    };
    api.register_node(v->kindling, std::move(k));

    engine::Groups eg{{"dig_immediate", 3}, {"flammable", 1}};
    if (!open) eg["not_in_creative_inventory"] = 1;
    NodeDef e = common(open ? "Campfire" : "Contained Campfire", mesh, {"corlith_campfire_logs.png"},
                       open ? "corlith_campfire.png" : "corlith_campfire_contained.png", eg);
    e.drop = engine::Drops::of(v->kindling);
    // Runs when embers are placed or set, not when burn_run swaps them in; that path sets the form
    // and the timer itself.
    e.on_construct = [a, cp, v](Pos p) {
      engine::NodeMeta* m = a->map().get_meta(p);
      if (!m) return;
      m->set_string("formspec", cp->embers_formspec);
      m->set_string("infotext", "Campfire");
      m->inventory().set_size("fuel", v->embers_slots);
      a->world().start_timer(p, v->embers_time);
    };
    e.after_place_node = [a, v](Pos p, ObjectPtr placer, const engine::ItemStack&, const engine::PointedThing&) {
      const engine::NodeMeta* m = a->map().find_meta(p);
      if (engine::is_player(placer) && (!m || m->inventory().is_empty("fuel"))) a->world().start_timer(p, v->embers_time);
      return false;
    };
    // Embers left without fuel go back to kindling; what their list still holds stays with it.
    e.on_timer = [a, v](Pos p, double) {
      std::vector<engine::ItemStack> kept;
      if (const engine::NodeMeta* m = a->map().find_meta(p)) {
        // Fed in their last second, the item is already taken and burns at the next run; the
        // timer starts again when that fire goes out.
        auto time = engine::parse_number(m->get_string("fuel_time"));
        auto total = engine::parse_number(m->get_string("fuel_totaltime"));
        // An item just taken reads 0 of 30 and keeps the embers. Unset or equal times, such as 5
        // of 5, let them turn to kindling.
        if (time && total && *time < *total) return false;
        kept = m->inventory().get_list("fuel");
      }
      // The fuel was copied out beforehand because this discards the old metadata. The kindling's
      // on_construct then makes the empty list that the loop fills.
      a->map().set_node(p, v->kindling);
      if (engine::NodeMeta* m = a->map().get_meta(p))
        for (const engine::ItemStack& s : kept) {
          // What does not fit is dropped at the block and not lost.
          engine::ItemStack left = m->inventory().add_item("fuel", s);
          if (!left.empty()) a->world().add_item(engine::Vec3(p), left);
        }
      return false;
    };
    e.can_dig = fuel_empty;
    fuel_rules(e);
    api.register_node(v->embers, std::move(e));

    engine::Groups bg{{"cracky", 2}, {"hot", 2}, {"attached_node", 1}};
    // Only the open fire is an igniter; the contained one can instead be dug at once.
    if (open) bg["igniter"] = 1;
    else bg["dig_immediate"] = 3;
    bg["not_in_creative_inventory"] = 1;
    NodeDef b = common(open ? "Burning Campfire" : "Contained Campfire",
                       open ? "corlith_campfire.obj" : "corlith_contained_campfire.obj",
                       {engine::Tile::animated("fire_basic_flame_animated.png", 1.0), "corlith_campfire_logs.png"},
                       open ? "corlith_campfire.png" : "corlith_campfire_contained.png", bg);
    b.light_source = 14;
    b.damage_per_second = 1;
    if (!open) b.drop = engine::Drops::of("corlith:charcoal");
    // The burning item has already left the list, so a fire on its last item can be dug while it
    // still burns.
    b.can_dig = fuel_empty;
    fuel_rules(b);
    api.register_node(v->burning, std::move(b));
  }
}

}  // namespace corlith
