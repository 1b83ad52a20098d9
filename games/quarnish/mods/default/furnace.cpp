// The furnace blocks with their form entries, and smelting: fuel from the fuel list burns down,
// the source item cooks into the output list through the engine's cooking and fuel recipes,
// driven by a node timer each second, and the block shows as lit while something burns.
#include <algorithm>
#include <cmath>

#include "engine/api/api.h"
#include "engine/core/numtext.h"
#include "engine/world/world.h"
#include "games/quarnish/mods/default/nodes.h"

namespace default_ {

using namespace engine;

namespace {

// `pieces` are the three form pieces, `hotbar` the hotbar backgrounds at (0, 4.25).
std::string furnace_form(const std::string& pieces, const std::string& hotbar, const std::string& fire,
                         const std::string& arrow) {
  return "size[8,8.5]" + pieces +
         "list[current_name;src;2.75,0.5;1,1;]list[current_name;fuel;2.75,2.5;1,1;]"
         "image[2.75,1.5;1,1;" + fire + "]image[3.75,1.5;1,1;" + arrow + "]"
         "list[current_name;dst;4.75,0.96;2,2;]"
         "list[current_player;main;0,4.25;8,1;]list[current_player;main;0,5.5;8,3;8]" +
         hotbar;
}

constexpr double kTick = 1.0;
constexpr const char* kIdle = "default:furnace";
constexpr const char* kLit = "default:furnace_active";

// One item of the list, or nothing when the engine knows no such recipe for it.
std::optional<CraftOutput> recipe_for(Api& api, CraftMethod method, const ItemStack& item) {
  if (item.empty()) return std::nullopt;
  CraftInput in;
  in.method = method;
  in.width = 1;
  in.items = {item};
  auto out = api.craft().get_craft_result(in);
  if (!out || out->time <= 0) return std::nullopt;
  return out;
}

// Puts what a recipe left in the slot back, and what found no place into the output or the world.
void leave_remains(Api& api, Pos pos, Inventory& inv, const char* list, const CraftOutput& out) {
  inv.set_stack(list, 0, out.decremented.empty() ? ItemStack() : out.decremented[0]);
  for (const ItemStack& rest : out.leftovers) {
    ItemStack left = inv.add_item("dst", rest);
    if (!left.empty()) api.world().add_item(Vec3(pos) + Vec3(0, 0.5, 0), left);
  }
}

void show_state(Api& api, Pos pos, NodeMeta& meta, bool lit, double fuel_time, double fuel_total) {
  const Default* d = api.tables().find<Default>("default");
  if (lit) {
    int percent = (int)std::floor(100 - fuel_time / fuel_total * 100);
    if (d && d->get_furnace_active_formspec) meta.set_string("formspec", d->get_furnace_active_formspec(pos, percent));
  } else if (d) {
    meta.set_string("formspec", d->furnace_inactive_formspec);
  }
  Node n = api.map().get_node(pos);
  auto want = api.registry().content_id(lit ? kLit : kIdle);
  if (want && n.content != *want) api.map().swap_node(pos, Node(*want, n.param1, n.param2));
}

// Runs the furnace for `elapsed` seconds; true while it still has something to do.
bool furnace_step(Api& api, Pos pos, double elapsed) {
  NodeMeta* meta = api.map().get_meta(pos);
  if (!meta) return false;
  Inventory& inv = meta->inventory();
  double fuel_time = meta->get_float("fuel_time"), fuel_total = meta->get_float("fuel_totaltime");
  double src_time = meta->get_float("src_time");
  // A timer that fell behind (a world reopened) catches up in bounded pieces.
  for (int guard = 0; guard < 100000 && elapsed > 1e-9; ++guard) {
    auto cooked = recipe_for(api, CraftMethod::cooking, inv.get_stack("src", 0));
    bool can_cook = cooked && inv.room_for_item("dst", cooked->item);
    if (fuel_time >= fuel_total) {
      // Out of fuel: light new fuel only when there is something to cook and room for it.
      auto fuel = can_cook ? recipe_for(api, CraftMethod::fuel, inv.get_stack("fuel", 0)) : std::nullopt;
      if (!fuel) {
        fuel_time = fuel_total = 0;
        if (!can_cook) src_time = 0;
        break;
      }
      leave_remains(api, pos, inv, "fuel", *fuel);
      fuel_total = fuel->time;
      fuel_time = 0;
      continue;
    }
    double step = std::min(elapsed, fuel_total - fuel_time);
    if (can_cook) step = std::min(step, std::max(cooked->time - src_time, 0.0));
    fuel_time += step;
    elapsed -= step;
    if (!can_cook) {
      src_time = 0;  // the fire burns on, but nothing cooks while the output is full
      continue;
    }
    src_time += step;
    if (src_time >= cooked->time - 1e-9) {
      inv.add_item("dst", cooked->item);
      leave_remains(api, pos, inv, "src", *cooked);
      src_time = 0;
    }
  }
  bool lit = fuel_time < fuel_total;
  meta->set_float("fuel_time", fuel_time);
  meta->set_float("fuel_totaltime", fuel_total);
  meta->set_float("src_time", src_time);
  show_state(api, pos, *meta, lit, fuel_time, fuel_total);
  return lit;
}

// A change to the lists may give the furnace something to do.
void wake(Api& api, Pos pos) {
  if (!api.world().timer_started(pos)) api.world().start_timer(pos, kTick);
}

bool is_fuel(Api& api, const ItemStack& s) { return recipe_for(api, CraftMethod::fuel, s).has_value(); }

void furnace(NodeDef& def, Api& api, Default&) {
  facing_simple(def);
  Api* a = &api;
  // The form entry is read when the furnace is built, so a screen package's replacement holds.
  def.on_construct = meta_constructor(api, [a](NodeMeta& meta) {
    if (const Default* d = a->tables().find<Default>("default")) meta.set_string("formspec", d->furnace_inactive_formspec);
    meta.set_string("infotext", "Furnace");
    meta.inventory().set_size("fuel", 1);
    meta.inventory().set_size("src", 1);
    meta.inventory().set_size("dst", 4);
  });
  def.can_dig = [a](Pos pos, ObjectPtr) {
    const NodeMeta* meta = a->map().find_meta(pos);
    if (!meta) return true;
    const Inventory& inv = meta->inventory();
    return inv.is_empty("fuel") && inv.is_empty("src") && inv.is_empty("dst");
  };
  def.on_timer = [a](Pos pos, double elapsed) { return furnace_step(*a, pos, elapsed); };
  // Only fuel goes into the fuel slot; nothing is put into the output.
  def.allow_metadata_inventory_put = [a](Pos, const std::string& list, int, const ItemStack& s, ObjectPtr) {
    if (list == "dst") return 0;
    if (list == "fuel" && !is_fuel(*a, s)) return 0;
    return s.count;
  };
  def.allow_metadata_inventory_move = [a](Pos pos, const std::string& from, int from_index, const std::string& to,
                                          int, int count, ObjectPtr) {
    if (to == "dst") return 0;
    const NodeMeta* meta = a->map().find_meta(pos);
    if (to == "fuel" && (!meta || !is_fuel(*a, meta->inventory().get_stack(from, from_index)))) return 0;
    return count;
  };
  def.on_metadata_inventory_put = [a](Pos pos, const std::string&, int, const ItemStack&, ObjectPtr) { wake(*a, pos); };
  def.on_metadata_inventory_take = def.on_metadata_inventory_put;
  def.on_metadata_inventory_move = [a](Pos pos, const std::string&, int, const std::string&, int, int, ObjectPtr) {
    wake(*a, pos);
  };
}

void furnace_active(NodeDef& def, Api& api, Default& d) {
  furnace(def, api, d);
  def.light_source = 8;
  def.paramtype = ParamType::light;
}

}  // namespace

void load_furnace(Api& api, Default& d) {
  std::string pieces = d.gui_bg + d.gui_bg_img + d.gui_slots, hotbar = d.get_hotbar_bg(0, 4.25);
  d.furnace_inactive_formspec =
      furnace_form(pieces, hotbar, "default_furnace_fire_bg.png", "gui_furnace_arrow_bg.png^[transformR270");
  d.get_furnace_active_formspec = [pieces, hotbar](Pos, int percent) {
    return furnace_form(pieces, hotbar,
                        "default_furnace_fire_bg.png^[lowpart:" + fmt_num(std::clamp(percent, 0, 100)) +
                            ":default_furnace_fire_fg.png",
                        "gui_furnace_arrow_bg.png^[transformR270");
  };
  const char* sides[] = {"default_furnace_top.png", "default_furnace_bottom.png", "default_furnace_side.png",
                         "default_furnace_side.png", "default_furnace_side.png"};
  std::vector<Tile> idle(std::begin(sides), std::end(sides)), lit = idle;
  idle.emplace_back("default_furnace_front.png");
  lit.emplace_back("default_furnace_front_active.png");
  const Row rows[] = {
      {"default:furnace", "Furnace", idle, {{"cracky", 2}}, nullptr, Sound::stone, {}, Ground::no, Shape::cube, 0,
       furnace},
      {"default:furnace_active", "Furnace", lit, {{"cracky", 2}, {"not_in_creative_inventory", 1}}, "default:furnace",
       Sound::stone, {}, Ground::no, Shape::cube, 0, furnace_active},
  };
  register_rows(api, d, rows);
}

}  // namespace default_
