// Small plants, fruit, bamboo, the candle, the mosses through add_moss, and the foods and small
// items made from them.
#include "engine/entities/object.h"
#include "engine/world/world.h"
#include "mods/solvenna/common.h"
#include "mods/solvenna/solvenna.h"

namespace solvenna {

using namespace engine;

namespace {

// Holds only what differs between the small plants; what they share is set in the loop of
// load_plantlife.
struct SmallPlant {
  const char* name;
  const char* description;
  double scale;
  const char* image;
  bool flammable;
};
constexpr SmallPlant kSmallPlants[] = {
    {"solvenna:fern", "Fern", 1.2, "fern.png", true},
    {"solvenna:dry_shrub", "Fiery Dry Shrub", 1.0, "solvenna_dry_shrub.png", false},
    {"solvenna:snowygrass", "Snowy Grass", 0.9, "solvenna_snowygrass.png", false},
    {"solvenna:crystalgrass", "Crystal Grass", 0.9, "solvenna_crystalgrass.png", false},
};

// The fruits that use the common loop. Coconut is built by hand, because its groups, sound and
// drop differ and it is not eaten whole.
struct Fruit {
  const char* name;
  const char* description;
  bool torchlike;
  const char* image;
  Box box;
  // Goes into the leafdecay group as its value: 1 for the banana, 3 for the other two.
  int leafdecay;
  bool flammable;
  int hp;  // 0: not edible
};
const Fruit kFruit[] = {
    {"solvenna:banana", "Banana", true, "banana_single.png", {-0.2, -0.5, -0.2, 0.2, 0.2, 0.2}, 1, true, 2},
    {"solvenna:orange", "Orange", false, "farming_orange.png", {-0.2, -0.3, -0.2, 0.2, 0.2, 0.2}, 3, true, 4},
    {"solvenna:golden_apple", "Golden Apple", false, "default_apple_gold.png", {-0.2, -0.3, -0.2, 0.2, 0.2, 0.2}, 3,
     false, 20},
};

// Plain craft items, with or without an eating effect. Anything that also stands in the world as a
// node is in the tables above or written out in load_plantlife.
struct Food {
  const char* name;
  const char* description;
  const char* image;
  double hp;  // 0: not edible
  const char* leftover;
};
// Recipes and leftovers refer to these rows by name: the bowl, for instance, is a row of its own,
// the leftover of both stews and a part of the stew recipe.
constexpr Food kFoods[] = {
    {"solvenna:fern_tubers", "Fern Tubers", "fern_tubers.png", 1, ""},
    {"solvenna:pine_nuts", "Pine Nuts", "pine_nuts.png", 1, ""},
    {"solvenna:banana_dough", "Banana Dough", "banana_dough.png", 0, ""},
    {"solvenna:banana_bread", "Banana Loaf", "banana_bread.png", 6, ""},
    {"solvenna:coconut_slice", "Coconut Slice", "quindle_coconut_slice.png", 1, ""},
    {"solvenna:bowl", "Bowl", "bowl.png", 0, ""},
    {"solvenna:hearty_stew", "Hearty Stew", "hearty_stew.png", 8, "solvenna:bowl"},
    {"solvenna:hearty_stew_cooked", "Hearty Stew Cooked", "hearty_stew_cooked.png", 10, "solvenna:bowl"},
    {"solvenna:bucket_cactus", "Bucket of Cactus Pulp", "bucket_cactus.png", 2, "bucket:bucket_empty"},
    {"solvenna:palm_wax", "Palm Wax", "palm_wax.png", 0, ""},
};

// The arguments of one add_moss call, in the same order.
struct Moss {
  const char* type;
  const char* description;
  const char* texture;
  const char* recipe_item;
};
constexpr Moss kMosses[] = {
    {"crystal", "Crystal", "solvenna_grass_crystal_top.png", "solvenna:frost_leaves"},
    {"mushroom", "Mushroom", "solvenna_grass_mushroom_top.png", "solvenna:mushroom"},
    {"fiery", "Fiery", "solvenna_grass_fiery_top.png", "solvenna:dry_shrub"},
    {"gray", "Gray", "solvenna_grass_gray_top.png", "solvenna:snowygrass"},
    {"green", "Green", "default_grass.png", "default:jungleleaves"},
};

// Fruit a player places is set again with the player-placed mark in param2.
void mark_placed(Api& api, NodeDef& d) {
  Api* a = &api;
  // The node is written a second time because param2 has to be 1. The content is read back from
  // the map and kept. Fruit set by something other than a player is not marked, and if no node can
  // be read at the place nothing is written.
  d.after_place_node = [a](Pos pos, ObjectPtr placer, const ItemStack&, const PointedThing&) {
    if (is_player(placer))
      if (auto n = a->map().get_node_or_nothing(pos)) a->map().set_node(pos, Node(n->content, 0, 1));
    return false;
  };
}

}  // namespace

// Registers nodes and items from the tables, stores add_moss in the shared table and ends with the
// recipes. Definitions are moved into the registry, so each change to one has to come before its
// register call.
void load_plantlife(Api& api, Solvenna& s) {
  for (const SmallPlant& p : kSmallPlants) {
    NodeDef d = plant(p.description, p.image);
    d.visual_scale = p.scale;
    d.waving = 1;
    d.sunlight_propagates = true;
    d.walkable = false;
    d.buildable_to = true;
    d.selection_box = low_box();
    d.groups = {{"snappy", 3}, {"flora", 1}, {"attached_node", 1}};
    if (p.flammable) d.groups["flammable"] = 2;
    // Chosen by name, so renaming the fern row would drop this rule without an error. The other
    // small plants keep the drop that plant() gave them.
    if (std::string(p.name) == "solvenna:fern") d.drop = one_of({{"solvenna:fern_tubers", 6}}, "solvenna:fern");
    d.sounds = sounds(api, Snd::leaves);
    api.register_node(p.name, std::move(d));
  }

  for (const Fruit& f : kFruit) {
    NodeDef d = plant(f.description, f.image);
    // Takes back the wield image that plant() may have set; the inventory image stays.
    d.wield_image.clear();
    if (f.torchlike) d.drawtype = DrawType::torchlike;
    d.sunlight_propagates = true;
    d.walkable = false;
    d.selection_box = NodeBox::fixed_box({f.box});
    d.groups = {{"fleshy", 3}, {"dig_immediate", 3}, {"leafdecay", f.leafdecay}, {"leafdecay_drop", 1}};
    if (f.flammable) d.groups["flammable"] = 2;
    d.sounds = sounds(api, Snd::leaves);
    d.on_use = api.world().eat_callback(f.hp);
    // Has to come before the registration, which moves d away.
    mark_placed(api, d);
    api.register_node(f.name, std::move(d));
  }
  NodeDef coconut = plant("Coconut", "quindle_coconut.png");
  coconut.inventory_image = coconut.wield_image = "";
  coconut.sunlight_propagates = true;
  coconut.walkable = false;
  coconut.selection_box = NodeBox::fixed_box({{-0.35, -0.35, -0.35, 0.35, 0.35, 0.35}});
  coconut.groups = {{"snappy", 1},    {"oddly_breakable_by_hand", 1}, {"cracky", 1},        {"choppy", 1},
                    {"flammable", 1}, {"leafdecay", 3},               {"leafdecay_drop", 1}};
  // The coconut has no eating effect. Dug, it breaks into four slices, each worth 1 in kFoods, so
  // a whole one is worth 4.
  coconut.drop = Drops::of("solvenna:coconut_slice 4");
  coconut.sounds = sounds(api, Snd::wood);
  api.register_node("solvenna:coconut", std::move(coconut));

  NodeDef bamboo = plant("bamboo", "bamboo.png");
  bamboo.sunlight_propagates = true;
  // The box is narrower than a full node but reaches from -0.5 to 0.5 in height, so stacked bamboo
  // can be pointed at without gaps.
  bamboo.selection_box = NodeBox::fixed_box({{-0.3, -0.5, -0.3, 0.3, 0.5, 0.3}});
  bamboo.groups = {{"choppy", 3}, {"oddly_breakable_by_hand", 1}, {"flammable", 2}};
  bamboo.sounds = sounds(api, Snd::leaves);
  // If the default table is absent, bamboo is still registered, only without the dig handler.
  if (const auto* base = api.tables().find<default_::Default>("default")) {
    // Copied out of the table, so the handler keeps no pointer into it. A dig_up assigned after
    // this moment would not be seen here.
    auto dig_up = base->dig_up;
    bamboo.after_dig_node = [dig_up](Pos pos, Node node, const NodeMeta*, ObjectPtr digger) {
      if (dig_up) dig_up(pos, node, digger);
    };
  }
  api.register_node("solvenna:bamboo", std::move(bamboo));

  NodeDef sprout = plant("Bamboo Sprout", "bamboo_sprout.png");
  sprout.sunlight_propagates = true;
  sprout.walkable = false;
  sprout.buildable_to = true;
  sprout.selection_box = low_box();
  sprout.groups = {{"snappy", 3}, {"flora", 1}, {"attached_node", 1}, {"flammable", 2}};
  sprout.sounds = sounds(api, Snd::leaves);
  api.register_node("solvenna:bamboo_sprout", std::move(sprout));

  NodeDef floor;
  floor.description = "Bamboo Floor";
  floor.drawtype = DrawType::nodebox;
  floor.tiles = {"bamboo_floor.png"};
  floor.paramtype = ParamType::light;
  floor.paramtype2 = ParamType2::wallmounted;
  // The three boxes are top, bottom and side, each a plate 0.0625 thick: 0.5 - 0.4375.
  floor.node_box = NodeBox::wallmounted_box({-0.5, 0.4375, -0.5, 0.5, 0.5, 0.5}, {-0.5, -0.5, -0.5, 0.5, -0.4375, 0.5},
                                            {-0.5, -0.5, -0.5, -0.4375, 0.5, 0.5});
  floor.selection_box.type = NodeBox::Type::wallmounted;
  floor.groups = {{"snappy", 3}, {"choppy", 3}, {"flammable", 2}};
  floor.sounds = sounds(api, Snd::wood);
  api.register_node("solvenna:bamboo_floor", std::move(floor));

  NodeDef candle = plant("Candle", "candle.png");
  candle.tiles = {Tile::animated("candle.png", 1.0, 32, 32)};
  // The node shows candle.png as an animation, so the inventory gets a still picture of its own.
  candle.inventory_image = "candle_static.png";
  candle.wield_image.clear();
  candle.light_source = below_max(3);
  candle.sunlight_propagates = true;
  candle.walkable = false;
  candle.selection_box = NodeBox::fixed_box({{-0.15, -0.5, -0.15, 0.15, 0.2, 0.15}});
  candle.groups = {{"dig_immediate", 3}, {"attached_node", 1}};
  candle.sounds = sounds(api, Snd::plain);
  api.register_node("solvenna:candle", std::move(candle));

  for (const Food& f : kFoods) {
    ItemDef d = craftitem(f.description, f.image);
    if (std::string(f.name) == "solvenna:bucket_cactus") d.stack_max = 1;
    // An item with hp 0, such as the dough, the bowl or the wax, gets no eating callback at all.
    if (f.hp > 0) d.on_use = api.world().eat_callback(f.hp, f.leftover);
    api.register_craftitem(f.name, std::move(d));
  }

  Api* a = &api;
  // Kept in the shared table so that code with access to it can add further mosses. It captures
  // only the Api pointer, which must stay valid for as long as add_moss may be called.
  s.add_moss = [a](const std::string& type, const std::string& description, const std::string& texture,
                   const std::string& recipe_item) {
    NodeDef d;
    d.description = description + " Moss";
    d.tiles = {texture};
    d.groups = {{"crumbly", 3}};
    d.sounds = sounds(*a, Snd::dirt);
    // Type "crystal" gives the node solvenna:crystal_moss, crafted from default:dirt beside
    // solvenna:frost_leaves.
    const std::string name = "solvenna:" + type + "_moss";
    a->register_node(name, std::move(d));
    shaped(*a, name, {{"default:dirt", recipe_item}});
  };
  // Uses the slot just filled, so the assignment has to stay above this loop.
  for (const Moss& m : kMosses) s.add_moss(m.type, m.description, m.texture, m.recipe_item);

  const std::string W = "group:wood", B = "solvenna:bamboo", M = "solvenna:mushroom_plant";
  shapeless(api, "solvenna:banana_dough", {"farming:flour", "solvenna:banana"});
  cooking(api, "solvenna:banana_bread", "solvenna:banana_dough", 14);
  // Three pieces of wood in a V; the bottom row is empty.
  shaped(api, "solvenna:bowl", {{W, "", W}, {"", W, ""}, {"", "", ""}});
  // Two recipes with the same output: the third item in the top row may be a bamboo sprout or fern
  // tubers.
  for (const char* third : {"solvenna:bamboo_sprout", "solvenna:fern_tubers"})
    shaped(api, "solvenna:hearty_stew",
           {{"solvenna:wild_onion_plant", M, third}, {"", M, ""}, {"", "solvenna:bowl", ""}});
  cooking(api, "solvenna:hearty_stew_cooked", "solvenna:hearty_stew", 10);
  // Turns the solvenna:mushroom node into four of the spores that the mushroom crop uses.
  shaped(api, "solvenna:mushroom_craftingitem 4", {{"solvenna:mushroom"}});
  shaped(api, "solvenna:bamboo_floor 2", {{B, B, B}, {B, B, B}, {B, B, B}});
  shaped(api, "default:paper 6", {{B, B}, {B, B}, {B, B}});
  // Fills the four corners and the centre, so five items go in. The outputs below are also five,
  // which makes each step an even exchange.
  auto x_shape = [&](const std::string& output, const std::string& in) {
    shaped(api, output, {{in, "", in}, {"", in, ""}, {in, "", in}});
  };
  // The first three form a chain: five cobble become five gravel, then five dirt, then five sand.
  x_shape("default:gravel 5", "default:cobble");
  x_shape("default:dirt 5", "default:gravel");
  x_shape("default:sand 5", "default:dirt");
  x_shape("default:snow 5", "default:ice");
  const std::string F = "farming:string";
  // Six string give four paper, while the same shape in bamboo above gives six.
  shaped(api, "default:paper 4", {{F, F}, {F, F}, {F, F}});
  shaped(api, "solvenna:bucket_cactus", {{"bucket:bucket_empty", "default:cactus"}});
  cooking(api, "solvenna:palm_wax", "solvenna:palmleaves", 10);
  // One cotton above two palm wax, in the second column, gives six candles. The wax comes from
  // cooking palm leaves, just above.
  shaped(api, "solvenna:candle 6",
         {{"", "farming:cotton"}, {"", "solvenna:palm_wax"}, {"", "solvenna:palm_wax"}});
}

}  // namespace solvenna
