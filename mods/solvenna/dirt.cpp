// Coloured grasses and dried dirt, ice and snow bricks, the fallback coloured clays, and the
// actions that colour base grass and uncover coloured grass.
#include <map>

#include "engine/map/area_search.h"
#include "engine/map/nodequery.h"
#include "engine/world/world.h"
#include "games/quarnish/mods/stairs/stairs.h"
#include "mods/solvenna/common.h"
#include "mods/solvenna/solvenna.h"

namespace solvenna {

using namespace engine;

namespace {

// Registers this pack's ground blocks and runs two timed actions on grass. load_dirt builds the
// coloured grasses from one table through grass_block, which puts them all in the group
// solvenna_grass, and that group ties the actions together. The first turns
// default:dirt_with_grass into the coloured grass most common around it; the second turns coloured
// grass back to default:dirt once something dark or liquid lies on top. Plain grass with no
// coloured neighbour becomes green dirt, which then counts as a neighbour for later runs.
struct Grass {
  const char* word;  // as the description has it; lower case in names
  uint32_t map_color;
};
// Map colours apart from each other, so a top view tells the surfaces apart.
constexpr Grass kGrasses[] = {
    {"Bamboo", 0x86B03A}, {"Jungle", 0x1F6B2A}, {"Grove", 0x4E8F5C}, {"Prairie", 0xC2B848}, {"Cold", 0xA9C4B8},
    {"Crystal", 0x74D2EA}, {"Mushroom", 0x8E5AA6}, {"Fiery", 0xC4421C}, {"Gray", 0x85857C},
};

// The cast to unsigned char is needed because std::tolower is undefined for negative char values.
std::string lower(std::string s) {
  for (char& c : s) c = (char)std::tolower((unsigned char)c);
  return s;
}

// Shared by green dirt and the table's grasses. Membership in solvenna_grass is what makes a block
// count in grass_colour and be watched by covered_grass, so a grass registered without it would
// take part in neither.
NodeDef grass_block(Api& api, std::string description, std::string top, std::string side, uint32_t color) {
  NodeDef d;
  d.description = std::move(description);
  d.tiles = {std::move(top), "default_dirt.png", std::move(side)};
  d.groups = {{"crumbly", 3}, {"soil", 1}, {"solvenna_grass", 1}};
  d.set_ground_content(false);
  d.drop = Drops::of("default:dirt");
  d.sounds = sounds(api, Snd::dirt);
  d.map_color = color;
  return d;
}

void grass_colour(Api& api, const NodeFilter& grasses, Pos p) {
  std::map<content_t, int> counts;
  int best = 0;
  // Stays the choice when the 5x5x5 box around p holds no coloured grass.
  std::string choice = "solvenna:green_dirt";
  for (Pos q : find_nodes_in_area(api.map(), p - Pos{2, 2, 2}, p + Pos{2, 2, 2}, grasses)) {
    const content_t c = api.map().get_node(q).content;
    // The strict comparison lets the first kind to reach the top count keep it on a tie. Found in
    // the order jungle, cold, cold, jungle, the counts end at 2 each and cold wins, having reached
    // 2 first.
    if (++counts[c] > best) {
      best = counts[c];
      choice = api.registry().node_name(c);
    }
  }
  api.map().set_node(p, choice);
}

void covered_grass(Api& api, Pos p) {
  const NodeDef* above = node_def_at(api.map(), p + Pos{0, 1, 0});
  if (!above) return;  // "ignore", not loaded, or nothing registered under that name
  // Either property counts as letting light through. Water may pass light too, so the liquid test
  // below is separate: grass stays only under a block that passes light and is no liquid.
  const bool light_passes = above->sunlight_propagates || above->paramtype == ParamType::light;
  if (light_passes && above->liquidtype == LiquidType::none) return;
  api.map().set_node(p, "default:dirt");
}

}  // namespace

void load_dirt(Api& api, Solvenna&) {
  api.override_node("default:dirt", [](NodeDef& d) { d.set_ground_content(false); });

  api.register_node("solvenna:green_dirt", grass_block(api, "Green Dirt", "default_grass.png",
                                                       "default_dirt.png^default_grass_side.png", 0x4C9A2A));
  // One word gives the node name, the description and both textures: "Bamboo" becomes
  // solvenna:bamboo_dirt, "Bamboo Dirt" and solvenna_grass_bamboo_top.png.
  for (const Grass& g : kGrasses) {
    const std::string w = lower(g.word);
    api.register_node("solvenna:" + w + "_dirt",
                      grass_block(api, std::string(g.word) + " Dirt", "solvenna_grass_" + w + "_top.png",
                                  "default_dirt.png^solvenna_grass_" + w + "_side.png", g.map_color));
  }

  NodeDef dry;
  dry.description = "Dried Dirt";
  dry.tiles = {"solvenna_dry_dirt.png"};
  dry.groups = {{"crumbly", 3}};
  dry.set_ground_content(false);
  dry.sounds = sounds(api, Snd::dirt);
  dry.map_color = 0xA88454;
  api.register_node("solvenna:dry_dirt", std::move(dry));
  cooking(api, "solvenna:dry_dirt", "default:dirt", 3);

  api.register_alias("solvenna:crystal_topped_dirt", "solvenna:crystal_dirt");
  api.register_alias("solvenna:fiery_dirt_top", "solvenna:fiery_dirt");
  api.register_alias("solvenna:gray_dirt_top", "solvenna:gray_dirt");
  api.register_alias("solvenna:green_dirt_top", "solvenna:green_dirt");

  NodeDef ice;
  ice.description = "Ice Brick";
  ice.tiles = {"brick_ice.png"};
  ice.paramtype = ParamType::light;
  ice.groups = {{"cracky", 3}, {"melts", 1}};
  ice.sounds = sounds(api, Snd::glass);
  ice.extra["freezemelt"] = "default:water_source";
  api.register_node("solvenna:icebrick", std::move(ice));

  NodeDef snow;
  snow.description = "Snow Brick";
  snow.tiles = {"brick_snow.png"};
  snow.paramtype = ParamType::light;
  snow.groups = {{"crumbly", 3}, {"melts", 1}};
  snow.sounds = snow_sounds(api);
  snow.extra["freezemelt"] = "default:water_source";
  // The callbacks below keep this pointer after load_dirt has returned, so the Api object must
  // outlive them.
  Api* a = &api;
  snow.on_construct = [a](Pos pos) {
    const Pos below = pos - Pos{0, 1, 0};
    // Only the plain base grass turns snowy; a coloured grass under the brick is left as it is.
    if (name_at(*a, below) == "default:dirt_with_grass") a->map().set_node(below, "default:dirt_with_snow");
  };
  api.register_node("solvenna:snowbrick", std::move(snow));
  shaped(api, "solvenna:icebrick 4", {{"default:ice", "default:ice"}, {"default:ice", "default:ice"}});
  shaped(api, "solvenna:snowbrick 4", {{"default:snowblock", "default:snowblock"}, {"default:snowblock", "default:snowblock"}});

  // The coloured clays of the mesa, ours only while no package `ornasse` is enabled.
  if (!api.package("ornasse")) {
    // Null when no stairs table exists; the clays are then registered without stairs and slabs.
    const stairs::Stairs* st = api.tables().find<stairs::Stairs>("stairs");
    struct Clay {
      const char* colour;
      const char* description;
      const char* stair;
      const char* slab;
      uint32_t map_color;
    };
    for (Clay c : {Clay{"red", "Red Baked Clay", "Baked Clay Red Stair", "Baked Clay Red Slab", 0xA4452C},
                   Clay{"orange", "Orange Baked Clay", "Baked Clay Orange Stair", "Baked Clay Orange Slab", 0xCC7A36}}) {
      const std::string name = std::string("ornasse:") + c.colour, image = std::string("ornasse_") + c.colour + ".png";
      NodeDef d;
      d.description = c.description;
      d.tiles = {image};
      d.groups = {{"cracky", 3}};
      d.set_ground_content(false);
      d.sounds = sounds(api, Snd::stone);
      d.map_color = c.map_color;
      // The leading colon allows a name outside this package's own prefix; the stairs below refer
      // to the block by the name without it.
      api.register_node(":" + name, std::move(d));
      if (st && st->register_stair_and_slab)
        st->register_stair_and_slab(std::string("ornasse_") + c.colour, name, {{"cracky", 3}, {"not_in_craft_guide", 1}},
                                    {Tile(image)}, c.stair, c.slab, sounds(api, Snd::stone));
    }
  }

  // Held by shared pointer because the action outlives this function; one filter serves every run.
  auto grasses = std::make_shared<NodeFilter>(std::vector<std::string>{"group:solvenna_grass"});
  register_action(api, "grass colour", {"default:dirt_with_grass"}, {}, 5, 5,
                  [a, grasses](Pos p, Node) { grass_colour(*a, *grasses, p); });
  register_action(api, "covered grass", {"group:solvenna_grass"}, {}, 5, 20, [a](Pos p, Node) { covered_grass(*a, p); });
}

}  // namespace solvenna
