/*
 * Turns one Crop record into a seed item, a row of stage blocks and a growth action. The stage
 * number is stored as the level of the crop's group, which the action reads back to choose the
 * next block. Farming's seed placement is looked up at use, but its edition at registration.
 */
#include "mods/solvenna/crops.h"

#include "engine/map/nodequery.h"
#include "engine/world/world.h"
#include "games/quarnish/mods/farming/farming.h"
#include "mods/solvenna/common.h"

namespace solvenna {

using namespace engine;

namespace {

void grow(Api& api, const Crop& c, Pos p, Node n) {
  const std::string& name = api.registry().node_name(n.content);
  const int stage = api.registry().get_group(name, c.group);
  // The last stage and blocks outside the group stop here; stage 3 of 8 goes on to the name ending
  // in 4.
  if (stage <= 0 || stage >= c.stages) return;
  const NodeDef* below = node_def_at(api.map(), p - Pos{0, 1, 0});
  if (!below || get_group(below->groups, "soil") < 3) return;
  auto light = api.world().get_node_light(p);
  if (!light || *light < c.min_light) return;
  api.map().set_node(p, c.grow_prefix + std::to_string(stage + 1));
}

}  // namespace

void register_crop(Api& api, const Crop& c) {
  Api* a = &api;
  const std::string first = std::string(c.grow_prefix) + "1";
  ItemDef item = craftitem(c.item_description, c.item_image);
  if (!c.in_creative) item.groups["not_in_creative_inventory"] = 1;
  if (c.hp > 0) item.on_use = api.world().eat_callback(c.hp);
  // first is captured by value because the callback outlives this call.
  item.on_place = [a, first](ItemStack stack, ObjectPtr placer, const PointedThing& pt) -> std::optional<ItemStack> {
    const farming::Farming* f = a->tables().find<farming::Farming>("farming");
    if (!f || !f->place_seed) return std::nullopt;
    return f->place_seed(std::move(stack), std::move(placer), pt, first);
  };
  api.register_craftitem(c.item, std::move(item));

  for (int n = 1; n <= c.stages; ++n) {
    NodeDef d;
    d.drawtype = DrawType::plantlike;
    d.tiles = {std::string(c.image_prefix) + std::to_string(n) + ".png"};
    d.paramtype = ParamType::light;
    d.sunlight_propagates = true;
    d.walkable = false;
    d.buildable_to = true;
    d.waving = c.waving ? 1 : 0;
    d.selection_box = low_box();
    d.groups = {{"snappy", 3}, {"flammable", 2}, {"plant", 1}, {"attached_node", 1}, {"not_in_creative_inventory", 1},
                {c.group, n}};
    if (n < c.stages) d.groups["growing"] = 1;
    // drops needs at least as many entries as there are stages.
    const auto& drops = c.drops[(size_t)n - 1];
    if (drops.empty()) {
      d.drop = Drops::nothing();
    } else {
      std::vector<DropItem> table;
      for (const CropDrop& e : drops) table.push_back({{e.item}, e.rarity});
      // The 0 sets no limit of one item, so several entries can drop together.
      d.drop = Drops::of_table(0, std::move(table));
    }
    d.sounds = sounds(api, Snd::leaves);
    api.register_node(std::string(c.stage_prefix) + std::to_string(n), std::move(d));
  }

  const farming::Farming* f = api.tables().find<farming::Farming>("farming");
  // Returning here skips growth alone, so it must follow the other registrations.
  if (f && f->edition == "drellon") return;
  // Copying c copies its text pointers, not the text, which must outlive the action.
  register_action(api, std::string(c.group) + " growth", {std::string("group:") + c.group}, {"farming:soil_wet"},
                  c.interval, c.chance, [a, c](Pos p, Node n) { grow(*a, c, p, n); });
}

}  // namespace solvenna
