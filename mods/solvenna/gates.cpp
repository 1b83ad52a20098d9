// Gates of every row of the wood table, opened and closed by the global gate_rightclick.
#include <set>

#include "engine/world/world.h"
#include "mods/solvenna/common.h"
#include "mods/solvenna/solvenna.h"
#include "mods/solvenna/woods.h"

namespace solvenna {

using namespace engine;

namespace {

// Builds a closed and an open gate node for every wood row and switches between them on a right
// click. Each node's click handler looks up the shared gate_rightclick table entry and calls its
// function, which plays a sound and replaces the node with its counterpart. The state lives only
// in the node name, ending in _closed or _open, so names, the set of known gates and the splitting
// code must agree. The boxes here are the posts common to both states.
const std::vector<Box> kFrame = {
    {0.5, -0.5, -0.09375, 0.5625, 0.5, 0.09375},     {-0.5625, -0.5, -0.09375, -0.5, 0.5, 0.09375},
    {-0.5, -0.3125, -0.0625, -0.375, 0.3125, 0.0625}, {0.375, -0.3125, -0.0625, 0.5, 0.3125, 0.0625},
};
// The rails run from -1 to 1, half a block past the node on each side.
const std::vector<Box> kClosed = {
    {-0.0625, -0.3125, -0.0625, 0.0625, 0.3125, 0.0625},
    {-1, 0.1875, -0.0625, 1, 0.3125, 0.0625},
    {-1, -0.1875, -0.0625, 1, -0.3125, 0.0625},
};
// The two halves are swung towards positive z, leaving the middle clear between x -0.375 and
// 0.375.
const std::vector<Box> kOpen = {
    {-0.5, -0.3125, 0.4375, -0.375, 0.3125, 0.5}, {0.375, -0.3125, 0.4375, 0.5, 0.3125, 0.5},
    {-0.5, 0.1875, 0.0625, -0.375, 0.3125, 0.4375}, {-0.5, -0.1875, 0.0625, -0.375, -0.3125, 0.4375},
    {0.375, 0.1875, 0.0625, 0.5, 0.3125, 0.4375},   {0.375, -0.1875, 0.0625, 0.5, -0.3125, 0.4375},
    {-1, 0.1875, -0.0625, -0.5, 0.3125, 0.0625},    {-1, -0.1875, -0.0625, -0.5, -0.3125, 0.0625},
    {0.5, 0.1875, -0.0625, 1, 0.3125, 0.0625},      {0.5, -0.1875, -0.0625, 1, -0.3125, 0.0625},
};

std::vector<Box> with_frame(const std::vector<Box>& parts) {
  std::vector<Box> out = kFrame;
  out.insert(out.end(), parts.begin(), parts.end());
  return out;
}

}  // namespace

void load_gates(Api& api, Solvenna&) {
  // Filled by the loop further down, after the function below has captured it; sharing the pointer
  // lets that function see the later entries.
  auto gates = std::make_shared<std::set<std::string>>();
  Api* a = &api;
  // Anyone may open a gate, as anyone opens a wooden door; a node that is no gate is left alone
  // (its name would give an unregistered one).
  api.tables().create<GateRightclick>("gate_rightclick").fn = [a, gates](Pos pos, Node node) {
    const std::string& name = a->registry().node_name(node.content);
    if (!gates->count(name)) return;
    // Splits at the first underscore, so solvenna:Xgate_open, with X the row's short name, gives
    // solvenna:Xgate and open. A short name with an underscore would be cut too early and lead to
    // a wrong node name.
    const size_t cut = name.find('_');
    const std::string base = name.substr(0, cut), state = name.substr(cut + 1);
    SoundParams sp;
    sp.pos = Vec3(pos);
    sp.gain = 0.3;
    sp.max_hear_distance = 10;
    if (state == "open") {
      a->world().sound_play("door_close", sp);
      // Passing param2 on keeps the gate facing the same way.
      a->map().set_node(pos, base + "_closed", node.param2);
    } else {
      a->world().sound_play("door_open", sp);
      a->map().set_node(pos, base + "_open", node.param2);
    }
  };
  auto rightclick = [a](Pos pos, Node node, ObjectPtr, ItemStack, const PointedThing&) -> std::optional<ItemStack> {
    // Looked up at click time, so a function put into the table later takes effect for all gates.
    if (auto* g = a->tables().find<GateRightclick>("gate_rightclick"); g && g->fn) g->fn(pos, node);
    return std::nullopt;
  };

  for (const WoodRow& w : kWoods) {
    const std::string base = std::string("solvenna:") + w.short_name + "gate";
    for (bool open : {false, true}) {
      NodeDef d;
      d.drawtype = DrawType::nodebox;
      d.tiles = {w.texture};
      d.paramtype = ParamType::light;
      d.paramtype2 = ParamType2::facedir;
      d.sunlight_propagates = true;
      d.groups = {{"snappy", 1}, {"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 2}};
      d.on_rightclick = rightclick;
      if (open) {
        d.groups["not_in_inventory"] = 1;
        // Digging an open gate gives the closed one, the only form with a description, an
        // inventory image and a recipe.
        d.drop = Drops::of(base + "_closed");
        d.node_box = NodeBox::fixed_box(with_frame(kOpen));
        // Only the swung halves can be pointed at, so a player can reach through the opening.
        d.selection_box = NodeBox::fixed_box(
            {{-0.5, -0.3125, -0.0625, -0.375, 0.3125, 0.5}, {0.375, -0.3125, -0.0625, 0.5, 0.3125, 0.5}});
      } else {
        d.description = std::string(w.stem) + " Gate";
        d.inventory_image = d.wield_image = std::string("default_gate_overlay.png^") + w.texture +
                                            "^default_gate_overlay.png^[makealpha:255,126,126";
        d.node_box = NodeBox::fixed_box(with_frame(kClosed));
        d.selection_box = NodeBox::fixed_box({{-0.5, -0.3125, -0.0625, 0.5, 0.3125, 0.0625}});
      }
      const std::string name = base + (open ? "_open" : "_closed");
      gates->insert(name);
      api.register_node(name, std::move(d));
    }
    shaped(api, base + "_closed", {{"group:stick", w.material, "group:stick"}, {"group:stick", w.material, "group:stick"}});
  }
}

}  // namespace solvenna
