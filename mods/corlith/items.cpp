// The fire items: the gravel drop, the torch that may burn out and its stub, charcoal and its
// block, flint, the lighter, and the package's recipes.
#include "engine/api/api.h"
#include "engine/players/player.h"
#include "engine/world/world.h"
#include "games/quarnish/mods/default/default.h"
#include "mods/corlith/corlith.h"

namespace corlith {

using engine::Box;
using engine::CraftDef;
using engine::CraftType;
using engine::NodeDef;
using engine::Pos;

namespace {

// A torch-like stick on a ceiling, a floor or a wall: the shape and selection boxes per side.
struct StickShape {
  // The sides stand in the order wallmounted_box takes them in stick_node. The sel_ boxes are for
  // pointing at the stick and are a little wider than the drawn ones, 0.2 against 0.125 across.
  Box ceiling, floor, wall, sel_ceiling, sel_floor, sel_wall;
};
constexpr StickShape kTorch{{-0.0625, -0.0625, -0.0625, 0.0625, 0.5, 0.0625},
                            {-0.0625, -0.5, -0.0625, 0.0625, 0.0625, 0.0625},
                            {-0.5, -0.5, -0.0625, -0.375, 0.0625, 0.0625},
                            {-0.1, -0.05, -0.1, 0.1, 0.5, 0.1},
                            {-0.1, -0.5, -0.1, 0.1, 0.0625, 0.1},
                            {-0.35, -0.5, -0.1, -0.5, 0.0625, 0.1}};
// The stub keeps the torch's footprint but is 0.3 tall on floor and ceiling where the torch is
// 0.5625. A floor stub runs from -0.5 to -0.2, a ceiling one from 0.2 to 0.5.
constexpr StickShape kStub{{-0.0625, 0.2, -0.0625, 0.0625, 0.5, 0.0625},
                           {-0.0625, -0.5, -0.0625, 0.0625, -0.2, 0.0625},
                           {-0.5, -0.5, -0.0625, -0.375, -0.2, 0.0625},
                           {-0.1, 0.2, -0.1, 0.1, 0.5, 0.1},
                           {-0.1, -0.5, -0.1, 0.1, -0.2, 0.1},
                           {-0.35, -0.5, -0.1, -0.5, -0.2, 0.1}};

// Builds what torch and stub share and registers nothing; load_blocks adds light and timer to the
// torch before handing it over. The texture names all come from prefix, so each prefix needs its
// _top, _bottom, _side and _inv images.
NodeDef stick_node(engine::Api& api, const char* description, const std::string& prefix, const StickShape& s) {
  NodeDef d;
  d.description = description;
  d.drawtype = engine::DrawType::nodebox;
  d.tiles = {prefix + "_top.png", prefix + "_bottom.png", prefix + "_side.png"};
  d.inventory_image = d.wield_image = prefix + "_inv.png";
  d.paramtype = engine::ParamType::light;
  // param2 now holds the side the stick hangs on, which is why the torch's on_timer must carry it
  // over to the stub.
  d.paramtype2 = engine::ParamType2::wallmounted;
  d.sunlight_propagates = true;
  d.walkable = false;
  d.set_ground_content(false);
  d.node_box = engine::NodeBox::wallmounted_box(s.ceiling, s.floor, s.wall);
  d.selection_box = engine::NodeBox::wallmounted_box(s.sel_ceiling, s.sel_floor, s.sel_wall);
  d.groups = {{"choppy", 2}, {"dig_immediate", 3}, {"flammable", 1}, {"attached_node", 1}};
  // Without the base table or its wood sounds the node keeps NodeDef's own default sounds.
  if (auto* base = api.tables().find<default_::Default>("default"); base && base->node_sound_wood_defaults)
    d.sounds = base->node_sound_wood_defaults({});
  return d;
}

}  // namespace

void load_blocks(engine::Api& api, Corlith& c) {
  api.override_node("default:gravel", [](NodeDef& d) {
    // At most one entry is given, and the flint has to stand first: it comes up once in 15, and
    // the gravel entry, with rarity 0, takes the other cases. With the gravel first, the limit of
    // one would leave no room for flint.
    d.drop = engine::Drops::of_table(1, {{{"corlith:flintstone"}, 15}, {{"default:gravel"}, 0}});
  });

  // The callbacks run long after this call has returned, so they carry the Api's address and the
  // Api must outlive them.
  engine::Api* a = &api;
  NodeDef torch = stick_node(api, "Torch", "corlith_torch", kTorch);
  const auto* base = api.tables().find<default_::Default>("default");
  // One step below the brightest light, so 13 when the base table is absent.
  torch.light_source = (base ? base->LIGHT_MAX : 14) - 1;
  torch.groups["hot"] = 2;
  // The flag is read at every construction.
  torch.on_construct = [a](Pos p) {
    // Looked up by name here because read_config makes the table anew. Without a table, or with a
    // value other than the boolean true, no timer starts and the torch stays. A later change of
    // the flag does not reach torches already placed, since on_timer does not ask again.
    const FiniteTorches* flag = a->tables().find<FiniteTorches>("finite_torches");
    if (flag && flag->burn_out()) a->world().start_timer(p, kTorchTime);
  };
  torch.on_timer = [a](Pos p, double) {
    engine::Node n = a->map().get_node(p);
    // The stub's id is looked up when the timer fires, as the stub is registered only after this
    // callback is made. Passing param2 on keeps the side: a torch with param2 3 becomes a stub
    // with param2 3. Returning false then stops the timer.
    a->map().swap_node(p, engine::Node(*a->registry().content_id("corlith:torch_stub"), n.param1, n.param2));
    return false;
  };
  // Registered under the base package's name, so recipes that ask for default:torch, such as those
  // for embers below, take this torch.
  api.register_node("default:torch", std::move(torch));
  api.register_node("corlith:torch_stub", stick_node(api, "burnt out torch", "corlith_torch_stub", kStub));

  NodeDef block;
  block.description = "Charcoal Block";
  block.tiles = {"corlith_charcoal_block.png"};
  block.groups = {{"oddly_breakable_by_hand", 2}, {"cracky", 3}, {"flammable", 1}};
  api.register_node("corlith:charcoal_block", std::move(block));

  register_campfire_blocks(api, c);
}

void load_craftitems(engine::Api& api, Corlith&) {
  engine::ItemDef charcoal;
  charcoal.description = "Charcoal";
  charcoal.inventory_image = "corlith_charcoal_lump.png";
  // Lets recipes that ask for group:coal take charcoal as well.
  charcoal.groups = {{"coal", 1}};
  api.register_craftitem("corlith:charcoal", std::move(charcoal));
  engine::ItemDef flint;
  flint.description = "Flintstone";
  flint.inventory_image = "corlith_flintstone.png";
  api.register_craftitem("corlith:flintstone", std::move(flint));
  // Registered again as the tool below; the later registration holds.
  engine::ItemDef lighter;
  lighter.description = "Flint and Steel";
  lighter.inventory_image = "corlith_lighter.png";
  api.register_craftitem("corlith:lighter", std::move(lighter));
}

void load_recipes(engine::Api& api, Corlith&) {
  // Leaves type at CraftDef's default. The output is an item string and may carry a count, as in
  // "corlith:charcoal 9".
  auto shaped = [&](const char* out, std::vector<std::vector<std::string>> grid) {
    CraftDef d;
    d.output = out;
    d.recipe = std::move(grid);
    api.register_craft(std::move(d));
  };
  auto shapeless = [&](const char* out, std::vector<std::string> items) {
    CraftDef d;
    d.type = CraftType::shapeless;
    d.output = out;
    d.items = std::move(items);
    api.register_craft(std::move(d));
  };
  const std::string c = "corlith:charcoal";
  // One item may fit several of these groups, so a stick and three planks are enough: one plank
  // serves as wood and the other two as flammable.
  shapeless("corlith:kindling", {"group:stick", "group:wood", "group:flammable", "group:flammable"});
  shaped("corlith:kindling_contained", {{"", "corlith:kindling", ""}, {"default:cobble", "default:cobble", "default:cobble"}});
  shaped("corlith:embers", {{"corlith:kindling"}, {"default:torch"}});
  shaped("corlith:embers", {{"", "", ""}, {"default:stick", "default:torch", "default:stick"},
                            {"group:wood", "group:wood", "group:wood"}});
  shaped("corlith:embers_contained", {{"", "corlith:embers", ""}, {"default:cobble", "default:cobble", "default:cobble"}});
  shaped("corlith:embers_contained", {{"corlith:kindling_contained"}, {"default:torch"}});
  shaped("corlith:charcoal_block", {{c, c, c}, {c, c, c}, {c, c, c}});
  shaped("corlith:charcoal 9", {{"corlith:charcoal_block"}});
  shaped("default:torch 4", {{c}, {"group:stick"}});
  shapeless("corlith:lighter", {"corlith:flintstone", "default:steel_ingot"});
  CraftDef cook;
  cook.type = CraftType::cooking;
  cook.output = c;
  cook.items = {"group:tree"};
  api.register_craft(std::move(cook));
  // Nine times 35 is 315, so packing charcoal into a block neither gains nor loses burning time.
  for (auto [item, time] : {std::pair{"corlith:charcoal", 35.0}, {"corlith:charcoal_block", 315.0},
                            {"corlith:torch_stub", 3.0}}) {
    CraftDef f;
    f.type = CraftType::fuel;
    f.items = {item};
    f.burntime = time;
    api.register_craft(std::move(f));
  }
}

// Must run after load_craftitems: the lighter is registered in both, and the later one has to be
// this tool with its on_use.
void load_tools(engine::Api& api, Corlith&) {
  engine::ItemDef d;
  d.description = "Lighter";
  d.inventory_image = "corlith_lighter.png";
  d.stack_max = 1;
  engine::ToolCaps caps;
  caps.full_punch_interval = 1.0;
  caps.max_drop_level = 0;
  // No dig times are given here. The 200 uses match the wear that on_use adds by itself, so the
  // two numbers should change together.
  caps.groupcaps["flammable"] = engine::ToolGroupCap{{}, 200, 1};
  d.tool_capabilities = caps;
  engine::Api* a = &api;
  // An empty result leaves the user's stack as it was; a returned stack takes its place. The spark
  // sounds before any check, so it is heard in the air and on stone too.
  d.on_use = [a](engine::ItemStack stack, engine::ObjectPtr user,
                     const engine::PointedThing& pt) -> std::optional<engine::ItemStack> {
    engine::SoundParams sp;
    sp.max_hear_distance = 32;
    if (user && user->valid()) sp.pos = user->get_pos(), sp.object = user;
    a->world().sound_play("spark", sp);
    if (pt.type != engine::PointedThing::Type::node) return std::nullopt;
    std::string name = a->registry().node_name(a->map().get_node(pt.under).content);
    // A match on part of the name, so that corlith:kindling_contained counts as well.
    if (name.find("corlith:kindling") == std::string::npos) return std::nullopt;
    if (const Burn* burn = a->tables().find<Burn>("burn"); burn && burn->call) burn->call(pt);
    // Worn by each try on kindling, whether or not it took fire: 199 uses leave the lighter whole
    // and the 200th uses it up.
    stack.add_wear(engine::wear_per_use(200));
    return stack;
  };
  api.register_tool("corlith:lighter", std::move(d));
}

}  // namespace corlith
