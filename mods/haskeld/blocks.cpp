// The set's blocks: template blocks, directly registered blocks and the chain, the set's water,
// the dagger tool, bars, recipes, fuel rows and short aliases.
#include "engine/api/api.h"
#include "engine/entities/object.h"
#include "engine/world/world.h"
#include "mods/haskeld/haskeld.h"

namespace haskeld {

using namespace engine;

// Grows the chain from a placed link, first down and then up. Each direction stops at the first
// cell that fails a test, so a run has no gaps: with a link at y 10, air at 9, 8 and 7 and stone
// at 6, new links appear at 9, 8 and 7. The cell at pos itself is left as it is.
void extend_chain(Api& api, Pos pos, const std::string& placer) {
  Map& map = api.map();
  World& world = api.world();
  // Relies on direct_blocks having registered the chain before a link can be placed.
  content_t chain = *api.registry().content_id("haskeld:chain");
  // The cap holds for each direction separately, so one placement adds at most 128 links, 64 below
  // and 64 above.
  constexpr int kMaxRun = 64;
  for (int dir : {-1, 1}) {
    Pos p = pos;
    for (int i = 0; i < kMaxRun; ++i) {
      p.y += dir;
      auto n = map.get_node_or_nothing(p);  // not loaded: not air, the run ends
      // Protection is asked for every cell because a run can pass from open ground into a
      // protected area. It is tested last, so only cells that are loaded and hold air reach it.
      if (!n || n->content != CONTENT_AIR || world.is_protected(p, placer)) break;
      map.set_node(p, Node(chain));
    }
  }
}

// Makes one fuel recipe per row, with the second value as the burn time. An empty list registers
// nothing.
void register_fuels(Api& api, std::initializer_list<std::pair<const char*, double>> rows) {
  for (auto [item, time] : rows) {
    CraftDef c;
    c.type = CraftType::fuel;
    c.items = {item};
    c.burntime = time;
    api.register_craft(std::move(c));
  }
}

namespace {

// Registers the blocks that fill in their own NodeDef instead of going through a template
// function. A definition is moved into the registry and must not be read afterwards, so shared
// values such as glassy are copied into it first.
void direct_blocks(Api& api, const Haskeld& h) {
  const Groups glassy = {{"snappy", 2}, {"cracky", 3}, {"oddly_breakable_by_hand", 3}};
  NodeDef pane;
  pane.description = "stained glass";
  pane.drawtype = DrawType::nodebox;
  pane.tiles = {"haskeld_hk15.png"};
  // One box serves for both drawing and selection. It has full width and height but is 0.2 thick,
  // from -0.1 to 0.1 in z, so the facedir value decides which way the pane runs.
  pane.node_box = pane.selection_box = NodeBox::fixed_box({{-0.5, -0.5, -0.1, 0.5, 0.5, 0.1}});
  pane.paramtype = ParamType::light;
  pane.paramtype2 = ParamType2::facedir;
  pane.light_source = 13;
  pane.sunlight_propagates = true;
  pane.groups = glassy;
  pane.set_ground_content(true);
  pane.sounds = fresh(h.node_sound_glass_defaults);
  api.register_node("haskeld:hk15", std::move(pane));

  NodeDef glass;
  glass.description = "glass";
  glass.drawtype = DrawType::glasslike;
  glass.tiles = {"haskeld_glass.png"};
  // The image is named three times, once for each visible face of the inventory cube.
  glass.inventory_image = "[inventorycube{haskeld_glass.png{haskeld_glass.png{haskeld_glass.png";
  glass.paramtype = ParamType::light;
  glass.sunlight_propagates = true;
  glass.groups = glassy;
  glass.set_ground_content(true);
  glass.sounds = fresh(h.node_sound_glass_defaults);
  api.register_node("haskeld:glass", std::move(glass));

  // Holds what differs between the flat wall decorations; the loop sets the rest. The id gives
  // both the image and the node name: beetle becomes haskeld_beetle.png and haskeld:beetle.
  struct Flat {
    const char* id;
    const char* description;
    int light;
    Groups groups;
  };
  const Flat flats[] = {
      {"hk16", "puzzle book", 10, {{"choppy", 2}, {"dig_immediate", 2}, {"flammable", 3}}},
      {"beetle", "decorational beetle", 10, {{"choppy", 2}, {"dig_immediate", 2}}},
      {"dagger", "decorational dagger", 0, {{"choppy", 2}, {"dig_immediate", 2}}},
  };
  for (const Flat& f : flats) {
    NodeDef d;
    std::string img = std::string("haskeld_") + f.id + ".png";
    d.description = f.description;
    d.drawtype = DrawType::signlike;
    d.tiles = {img};
    d.inventory_image = d.wield_image = img;
    d.paramtype = ParamType::light;
    d.paramtype2 = ParamType2::wallmounted;
    d.light_source = f.light;
    d.sunlight_propagates = true;
    d.walkable = false;
    d.legacy_wallmounted = true;
    d.groups = f.groups;
    d.sounds = fresh(h.node_sound_defaults);
    // Compared as std::string because == on two char pointers would compare addresses, not text.
    // The dagger gets its own boxes for ceiling, floor and wall, each 0.05 thick and 0.375 across,
    // while the other decorations keep the default wallmounted box.
    if (std::string(f.id) == "dagger")
      d.selection_box = NodeBox::wallmounted_box({-0.5, 0.45, -0.1875, 0.5, 0.5, 0.1875},
                                                 {-0.5, -0.5, -0.1875, 0.5, -0.45, 0.1875},
                                                 {-0.5, -0.5, -0.1875, -0.45, 0.5, 0.1875});
    else
      d.selection_box.type = NodeBox::Type::wallmounted;
    api.register_node(std::string("haskeld:") + f.id, std::move(d));
  }

  NodeDef chain;
  chain.description = "chain";
  chain.drawtype = DrawType::plantlike;
  chain.visual_scale = 1.0;
  chain.tiles = {"haskeld_chain.png"};
  chain.inventory_image = chain.wield_image = "haskeld_chain.png";
  chain.paramtype = ParamType::light;
  // Players can move into the chain because it is not walkable, and climbable then lets them go up
  // and down inside it.
  chain.walkable = false;
  chain.climbable = true;
  chain.buildable_to = true;
  chain.groups = {{"snappy", 2}, {"melty", 2}, {"dig_immediate", 3}};
  chain.sounds = fresh(h.node_sound_wood_defaults);
  // The callback runs long after this function has returned, so it keeps a pointer to the Api,
  // which must live as long as the registered node.
  Api* a = &api;
  chain.after_place_node = [a](Pos p, ObjectPtr placer, const ItemStack&, const PointedThing&) {
    extend_chain(*a, p, player_name_of(placer));
    return false;
  };
  api.register_node("haskeld:chain", std::move(chain));
}

// Registers the source and the flowing form from one body, so a change to colour, viscosity or
// groups reaches both. Each form names the same pair of alternatives, and those two names must
// match the ones passed to register_node, or the liquid cannot change from one form into the
// other.
void water(Api& api) {
  for (bool source : {true, false}) {
    NodeDef w;
    w.description = source ? "water source" : "flowing water";
    w.drawtype = source ? DrawType::liquid : DrawType::flowingliquid;
    w.tiles = {"haskeld_altwater.png"};
    // Both forms draw their surface from both sides; the flowing one adds a back-culled copy.
    Tile surface("haskeld_altwater.png");
    surface.backface_culling = false;
    if (source) {
      w.special_tiles = {surface};
    } else {
      Tile culled = surface;
      culled.backface_culling = true;
      w.special_tiles = {surface, culled};
      // Flowing water keeps its level in param2; a source is always full and needs no such value.
      w.paramtype2 = ParamType2::flowingliquid;
    }
    w.inventory_image = "[inventorycube{haskeld_altwater.png{haskeld_altwater.png{haskeld_altwater.png";
    w.alpha = 160;
    w.liquid_viscosity = 1;
    w.post_effect_color = {64, 100, 100, 200};
    w.paramtype = ParamType::light;
    w.walkable = false;
    // Pointing passes through the water to the block behind it, and because of buildable_to a
    // block placed into the water replaces it.
    w.pointable = false;
    w.diggable = false;
    w.buildable_to = true;
    w.drop = Drops::nothing();
    w.liquidtype = source ? LiquidType::source : LiquidType::flowing;
    w.liquid_alternative_source = "haskeld:water_source";
    w.liquid_alternative_flowing = "haskeld:water_flowing";
    w.groups = {{"water", 3}, {"liquid", 3}, {"puts_out_fire", 1}};
    // The creative inventory offers the source only.
    if (!source) w.groups["not_in_creative_inventory"] = 1;
    api.register_node(source ? "haskeld:water_source" : "haskeld:water_flowing", std::move(w));
  }
}

void tools_and_bars(Api& api) {
  ItemDef dagger;
  dagger.description = "dagger";
  dagger.inventory_image = "haskeld_tool.png";
  ToolCaps caps;
  caps.full_punch_interval = 0.5;
  caps.max_drop_level = 3;
  // Times are keyed by group rating: fleshy takes 6.0 at rating 1 and 1.0 at rating 3, while the
  // three groups in the loop below take 0.1 at each rating.
  caps.groupcaps["fleshy"] = {{{1, 6.0}, {2, 3.0}, {3, 1.0}}, 10, 3};
  for (const char* g : {"cracky", "crumbly", "snappy"}) caps.groupcaps[g] = {{{1, 0.1}, {2, 0.1}, {3, 0.1}}, 5000, 3};
  dagger.tool_capabilities = caps;
  api.register_tool("haskeld:tool", std::move(dagger));

  // The first string builds both names, so stick_hk4 becomes the item haskeld:stick_hk4 with the
  // image haskeld_stick_hk4.png.
  for (auto [id, description] : {std::pair{"stick_wood", "wooden stick"}, std::pair{"stick_metal", "black metal bar"},
                                 std::pair{"stick_hk4", "metal bar"}}) {
    ItemDef bar;
    bar.description = description;
    bar.inventory_image = std::string("haskeld_") + id + ".png";
    api.register_craftitem(std::string("haskeld:") + id, std::move(bar));
  }
}

void recipes_and_aliases(Api& api) {
  // Both arguments are taken by value, so the temporaries built by the calls below can be moved
  // into the recipe.
  auto shaped = [&](std::string output, std::vector<std::vector<std::string>> grid) {
    CraftDef c;
    c.output = std::move(output);
    c.recipe = std::move(grid);
    api.register_craft(std::move(c));
  };
  // One block gives four bars and a door takes six, in three rows of two. A single door therefore
  // costs two blocks and leaves two bars over.
  shaped("haskeld:stick_wood 4", {{"haskeld:wood"}});
  shaped("haskeld:stick_metal 4", {{"haskeld:metal"}});
  shaped("haskeld:stick_hk4 4", {{"haskeld:hk4"}});
  for (auto [door, bar] : {std::pair{"haskeld:door1", "haskeld:stick_wood"}, std::pair{"haskeld:door2", "haskeld:stick_hk4"}})
    shaped(door, {{bar, bar}, {bar, bar}, {bar, bar}});

  // Four wooden sticks at 7 burn for 28, just under the 30 of the wood block they come from, so
  // splitting wood gains no fuel. A plain door burns for 30, less than the 42 of its six sticks.
  register_fuels(api, {{"haskeld:wood", 30}, {"haskeld:woodblue", 32}, {"haskeld:door1", 30}, {"haskeld:hk16", 2},
                       {"haskeld:linkingbook", 2}, {"haskeld:plinkingbook", 2}, {"haskeld:1", 1}, {"haskeld:2", 1},
                       {"haskeld:3", 1}, {"haskeld:stick_wood", 7}, {"haskeld:hk6_mushroom", 1}});

  // Each target must be the full name of a registered item. When a block is renamed, its row here
  // has to follow.
  const std::pair<const char*, const char*> aliases[] = {
      {"hkt1", "haskeld:1"},
      {"hkt2", "haskeld:2"},
      {"hkt3", "haskeld:3"},
      {"hkbluewood", "haskeld:woodblue"},
      {"hkstone1", "haskeld:stone1"},
      {"hkstone2", "haskeld:stone2"},
      {"hkbluestone", "haskeld:stoneblue"},
      {"hkmetal", "haskeld:metal"},
      {"hkbulkhead", "haskeld:bulkhead"},
      {"hkgold1", "haskeld:goldstone1"},
      {"hkgold2", "haskeld:goldstone2"},
      {"hkglass", "haskeld:glass"},
      {"hkwood", "haskeld:wood"},
      {"hkchain", "haskeld:chain"},
      {"hkbeetle", "haskeld:beetle"},
      {"hkdagger", "haskeld:dagger"},
      {"hktool", "haskeld:tool"},
      {"hkwater", "haskeld:water_source"},
      {"bluebook", "haskeld:linkingbook"},
      {"redbook", "haskeld:plinkingbook"},
      {"blankbook", "haskeld:blinkingbook"},
      {"hktlamp", "haskeld:hk9_lamppost"},
      {"hkolamp", "haskeld:hk17_lamppost"},
      {"hkglamp", "haskeld:hk18_lamppost"},
      {"hkrlamp", "haskeld:hk19_lamppost"},
      {"hkpuzzle", "haskeld:hk16"},
      {"hkmushroom", "haskeld:hk6_mushroom"},
  };
  for (auto [alias, target] : aliases) api.register_alias(alias, target);
}

}  // namespace

// Registers the whole set of blocks, with T choosing the template function for a row. A new block
// of a known sort needs only a row. A new sort needs an enum value and a case as well, because the
// switch has no default and would pass over the row without registering it.
void load_blocks(Api& api) {
  enum class T { stone, metal, glow, veg, sound, tree };
  struct Row {
    const char* id;
    const char* description;
    T t;
  };
  const Row rows[] = {
      {"hk1", "inward-squared brownstone", T::stone},
      {"hk2", "flower-patterned metal", T::metal},
      {"hk3", "lined brownestone", T::stone},
      {"hk4", "metal block", T::metal},
      {"hk5", "golden block", T::metal},
      {"hk6_mushroom", "mushroom", T::veg},
      {"hk7", "outward-squared brownstone", T::stone},
      {"hk8", "cobble brightstone", T::stone},
      {"hk9_lamppost", "turquiose lamppost", T::glow},
      {"hk17_lamppost", "orange lamppost", T::glow},
      {"hk18_lamppost", "green lamppost", T::glow},
      {"hk19_lamppost", "red lamppost", T::glow},
      {"hk10", "rusted metal block", T::metal},
      {"hk11", "flower-patterned brightstone", T::stone},
      {"hk12", "mosaic brightstone", T::stone},
      {"1", "art (1)", T::sound},
      {"2", "art (2)", T::sound},
      {"3", "art (3)", T::sound},
      {"wood", "wood", T::tree},
      {"woodblue", "bluewood", T::tree},
      {"stone1", "brownstone", T::stone},
      {"stone2", "graystone", T::stone},
      {"stoneblue", "bluestone", T::stone},
      {"metal", "black metal", T::metal},
      {"bulkhead", "metal bulkhead", T::metal},
      {"goldstone1", "brightstone", T::stone},
      {"goldstone2", "goldstone", T::stone},
  };
  for (const Row& r : rows) {
    switch (r.t) {
      case T::stone: STONELIKE(api, r.id, r.description); break;
      case T::metal: METALLIKE(api, r.id, r.description); break;
      case T::glow: GLOWLIKE(api, r.id, r.description, DrawType::plantlike); break;
      case T::veg: PLANTLIKE(api, r.id, r.description, "veg"); break;
      case T::sound: SOUNDNODE(api, r.id, r.description, DrawType::signlike); break;
      case T::tree: TREELIKE(api, r.id, r.description); break;
    }
  }
  // Used when no haskeld table is found: direct_blocks then reads the default-constructed sounds
  // instead of following a null pointer.
  static const Haskeld none;
  const Haskeld* h = api.tables().find<Haskeld>("haskeld");
  direct_blocks(api, h ? *h : none);
  water(api);
  tools_and_bars(api);
  recipes_and_aliases(api);
}

}  // namespace haskeld
