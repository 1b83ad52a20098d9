// The package's own beds.
#include "engine/api/api.h"
#include "games/quarnish/mods/beds/beds.h"

namespace beds {

void load_beds(engine::Api&, Beds& b) {
  // Both beds lie over two blocks, the lower block at the foot; the selection covers both.
  const engine::Box mattress{-0.5, -0.5, -0.5, 0.5, 0.0625, 0.5};
  const engine::Box whole_bed{-0.5, -0.5, -0.5, 0.5, 0.0625, 1.5};

  BedDef simple;
  simple.description = "Simple Bed";
  simple.inventory_image = simple.wield_image = "beds_simple.png";
  simple.tiles.bottom = {"beds_simple_foot_top.png", "default_wood.png", "beds_simple_foot_side.png",
                         "beds_simple_foot_side.png^[transformfx", "beds_simple_blank.png", "beds_simple_foot.png"};
  simple.tiles.top = {"beds_simple_head_top.png", "default_wood.png", "beds_simple_head_side.png",
                      "beds_simple_head_side.png^[transformfx", "beds_simple_head.png", "beds_simple_blank.png"};
  simple.nodebox.bottom = {mattress};
  simple.nodebox.top = {mattress};
  simple.selectionbox = {whole_bed};
  simple.recipe = {{"group:wool", "group:wool", "group:wool"}, {"group:wood", "group:wood", "group:wood"}};
  b.register_bed("beds:bed", simple);

  BedDef fancy;
  fancy.description = "Fancy Bed";
  fancy.inventory_image = fancy.wield_image = "beds_fancy.png";
  fancy.tiles.bottom = {"beds_fancy_foot_top.png", "default_wood.png", "beds_fancy_foot_side.png",
                        "beds_fancy_foot_side.png^[transformfx", "default_wood.png", "beds_fancy_foot.png"};
  fancy.tiles.top = {"beds_fancy_head_top.png", "default_wood.png", "beds_fancy_head_side.png",
                     "beds_fancy_head_side.png^[transformfx", "beds_fancy_head.png", "default_wood.png"};
  // A wooden frame under the mattress; the head end carries a board up to half a block high.
  const engine::Box frame{-0.5, -0.5, -0.5, 0.5, -0.25, 0.5};
  const engine::Box soft{-0.4375, -0.25, -0.5, 0.4375, 0, 0.5};
  fancy.nodebox.bottom = {frame, soft};
  fancy.nodebox.top = {frame, soft, {-0.5, -0.25, 0.375, 0.5, 0.5, 0.5}};
  fancy.selectionbox = {whole_bed};
  fancy.recipe = {{"group:stick", "", "group:stick"}, {"group:wool", "group:wool", "group:wool"},
                  {"group:wood", "group:wood", "group:wood"}};
  b.register_bed("beds:fancy_bed", fancy);
}

}  // namespace beds
