// Fences of the wood table's rows 2 to 12.
#include "mods/solvenna/common.h"
#include "mods/solvenna/solvenna.h"
#include "mods/solvenna/woods.h"

namespace solvenna {

using namespace engine;

// Registers a fence for each wood row after the first, with a recipe giving four from that row's
// material and sticks.
void load_fences(Api& api, Solvenna&) {
  // Starts at 1, so the first row gets no fence here, although load_gates does give it a gate.
  for (size_t i = 1; i < std::size(kWoods); ++i) {
    const WoodRow& w = kWoods[i];
    NodeDef d;
    d.description = std::string(w.stem) + " Fence";
    d.drawtype = DrawType::fencelike;
    d.tiles = {w.texture};
    // The overlay is laid under and over the wood, then its key colour is made transparent,
    // leaving a fence-shaped cutout.
    d.inventory_image = d.wield_image = std::string("default_fence_overlay.png^") + w.texture +
                                        "^default_fence_overlay.png^[makealpha:255,126,126";
    d.paramtype = ParamType::light;
    d.selection_box = NodeBox::fixed_box({{-1.0 / 7, -0.5, -1.0 / 7, 1.0 / 7, 0.5, 1.0 / 7}});
    d.groups = {{"snappy", 2}, {"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 2}};
    d.sounds = sounds(api, Snd::wood);
    const std::string name = std::string("solvenna:fence_") + w.short_name;
    api.register_node(name, std::move(d));
    shaped(api, name + " 4", {{w.material, "group:stick", w.material}, {w.material, "group:stick", w.material}});
  }
}

}  // namespace solvenna
