// The animated wall torch: a handle rising from the wall at +z, and a flame holder on top.
#include "engine/api/api.h"
#include "mods/mirrowen/mirrowen.h"

namespace mirrowen::decor {

using namespace engine;

// Fills one node definition for a glowing wall torch that players can walk through, built from
// stacked boxes, moves it into the engine's registry, then adds two aliases that lead to it.
void load_torch(Api& api) {
  Translator S = translator_for(api, "mirrowen");
  NodeDef d;
  d.description = S("Wall Torch");
  Tile side = Tile::animated("brisel_torch_wall_anim.png", 1.0, 40, 40);
  d.tiles = {"brisel_torch_wall_s.png", "brisel_torch_wall_i.png", side, side, side, side};
  d.inventory_image = "tembrisel_inv_torch_wall.png";
  d.drawtype = DrawType::nodebox;
  d.node_box = NodeBox::fixed_box({
      {-0.05, -0.45, 0.45, 0.05, -0.35, 0.50},
      {-0.05, -0.35, 0.40, 0.05, -0.25, 0.50},
      {-0.05, -0.25, 0.35, 0.05, -0.15, 0.45},
      {-0.05, -0.15, 0.30, 0.05, -0.05, 0.40},
      {-0.05, -0.05, 0.25, 0.05, 0.00, 0.35},
      {-0.10, 0.00, 0.20, 0.10, 0.05, 0.40},
      {-0.15, 0.05, 0.15, 0.15, 0.15, 0.45},
      {-0.10, 0.15, 0.20, 0.10, 0.25, 0.40},
      {-0.05, 0.25, 0.25, 0.05, 0.35, 0.35},
  });
  // Matches the hull of the nine boxes above: x -0.15 to 0.15, y -0.45 to 0.35, z 0.15 to 0.5. It
  // must be adjusted whenever a box moves.
  d.selection_box = NodeBox::fixed_box({{-0.15, -0.45, 0.15, 0.15, 0.35, 0.5}});
  d.paramtype = ParamType::light;
  d.sunlight_propagates = true;
  d.paramtype2 = ParamType2::facedir;
  d.walkable = false;
  d.light_source = 14;
  d.groups = {{"cracky", 2}};
  api.register_node("mirrowen:torch_wall", std::move(d));
  // Points at another alias, not at the node itself, so this name depends on the next line too.
  api.register_alias("bellamoor:torch_wall", "mirrowendecor:torch_wall");
  api.register_alias("mirrowendecor:torch_wall", "mirrowen:torch_wall");
}

}  // namespace mirrowen::decor
