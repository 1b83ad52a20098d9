// Armchairs, one per wool colour, drawn from sixteen boxes; back at +z.
#include "engine/api/api.h"
#include "mods/mirrowen/mirrowen.h"
#include "mods/mirrowen/mirrowendecor/decor.h"

namespace mirrowen::decor {

using namespace engine;

// Registers one node per entry of kArmchairColours, then the aliases that lead older names to
// those nodes. A colour added to the table gets its node and its aliases here without further
// changes, but needs its three texture images.
void load_armchair(Api& api) {
  // Each box is a low corner and then a high corner, as x, y, z, within a node that spans -0.5 to
  // 0.5. The arms are mirrored in x: the left one fills -0.50 to -0.30 and the right one 0.30 to
  // 0.50, with the seat between them up to y = -0.10. A change to one arm needs the same change,
  // with x negated and its ends swapped, on the other.
  static const std::vector<Box> boxes = {
      {-0.50, -0.50, -0.45, -0.30, 0.05, 0.30}, {-0.45, -0.50, -0.50, -0.35, 0.05, -0.45},
      {-0.45, 0.05, -0.45, -0.35, 0.10, 0.15},  {0.30, -0.50, -0.45, 0.50, 0.05, 0.30},
      {0.35, -0.50, -0.50, 0.45, 0.05, -0.45},  {0.35, 0.05, -0.45, 0.45, 0.10, 0.15},
      {-0.50, -0.50, 0.30, 0.50, 0.45, 0.50},   {-0.45, 0.45, 0.35, 0.45, 0.50, 0.45},
      {-0.30, -0.45, -0.35, 0.30, -0.10, 0.30}, {-0.30, -0.45, -0.40, 0.30, -0.15, -0.35},
      {-0.50, 0.05, 0.15, -0.30, 0.45, 0.30},   {-0.45, 0.10, 0.10, -0.35, 0.45, 0.15},
      {-0.45, 0.45, 0.15, -0.35, 0.50, 0.35},   {0.30, 0.05, 0.15, 0.50, 0.45, 0.30},
      {0.35, 0.10, 0.10, 0.45, 0.45, 0.15},     {0.35, 0.45, 0.15, 0.45, 0.50, 0.35},
  };
  for (const ArmchairColour& c : kArmchairColours) {
    std::string w = c.word;
    NodeDef d;
    d.description = std::string("Armchair (") + c.name + ")";
    // Three images cover six faces, each used for two neighbouring entries of the list.
    d.tiles = {"brisel_armchair_top_" + w + ".png", "brisel_armchair_top_" + w + ".png",
               "brisel_armchair_lat1_" + w + ".png", "brisel_armchair_lat1_" + w + ".png",
               "brisel_armchair_lat2_" + w + ".png", "brisel_armchair_lat2_" + w + ".png"};
    d.drawtype = DrawType::nodebox;
    d.node_box = NodeBox::fixed_box(boxes);
    d.paramtype = ParamType::light;
    d.sunlight_propagates = true;
    d.paramtype2 = ParamType2::facedir;
    d.groups = {{"snappy", 2}, {"choppy", 2}, {"oddly_breakable_by_hand", 2}};
    api.register_node("mirrowen:armchair_" + w, std::move(d));
  }
  // The target is itself an alias, registered by the last loop below, so this name reaches the
  // black armchair in two steps.
  api.register_alias("mirrowendecor:armchair", "mirrowendecor:armchair_black");
  api.register_alias("armchair", "mirrowen:armchair_black");
  // These also lead through a second alias: "bellamoor:armchair_red" goes to
  // "mirrowendecor:armchair_red", which the next loop sends on to "mirrowen:armchair_red".
  // Dropping the next loop would leave both old packages' names without a node.
  for (const ArmchairColour& c : kArmchairColours)
    api.register_alias(std::string("bellamoor:armchair_") + c.word, std::string("mirrowendecor:armchair_") + c.word);
  for (const ArmchairColour& c : kArmchairColours)
    api.register_alias(std::string("mirrowendecor:armchair_") + c.word, std::string("mirrowen:armchair_") + c.word);
}

}  // namespace mirrowen::decor
