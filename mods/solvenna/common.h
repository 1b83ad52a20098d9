#pragma once
// Small builders the pack's scripts share: sound sets from the base table, recipe shorthands,
// one-of drop tables and the plant shapes most blocks of the pack take.
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/api/api.h"
#include "engine/content/craft.h"
#include "engine/mapgen/light.h"
#include "engine/world/world.h"
#include "games/quarnish/mods/default/default.h"

namespace solvenna {

enum class Snd { none, plain, stone, dirt, sand, wood, leaves, glass };

// The base package's sound set of that kind, the partial set's entries winning.
inline engine::SoundSet sounds(engine::Api& api, Snd kind, engine::SoundSet partial = {}) {
  const default_::Default* d = api.tables().find<default_::Default>("default");
  if (!d || kind == Snd::none) return partial;
  const default_::SoundFn* fn = nullptr;
  switch (kind) {
    case Snd::plain: fn = &d->node_sound_defaults; break;
    case Snd::stone: fn = &d->node_sound_stone_defaults; break;
    case Snd::dirt: fn = &d->node_sound_dirt_defaults; break;
    case Snd::sand: fn = &d->node_sound_sand_defaults; break;
    case Snd::wood: fn = &d->node_sound_wood_defaults; break;
    case Snd::leaves: fn = &d->node_sound_leaves_defaults; break;
    case Snd::glass: fn = &d->node_sound_glass_defaults; break;
    case Snd::none: break;
  }
  return fn && *fn ? (*fn)(partial) : partial;
}

// The name of the node at p ("ignore" where nothing is loaded).
inline std::string name_at(engine::Api& api, engine::Pos p) {
  return api.registry().node_name(api.map().get_node(p).content);
}

// The base dirt set with the snow footsteps (the snow brick and its stair).
engine::SoundSet snow_sounds(engine::Api& api);

// Light "n below the engine's maximum".
constexpr int below_max(int n) { return engine::LIGHT_MAX - n; }

using Rows = std::vector<std::vector<std::string>>;

inline void shaped(engine::Api& api, std::string output, Rows rows) {
  engine::CraftDef c;
  c.output = std::move(output);
  c.recipe = std::move(rows);
  api.register_craft(std::move(c));
}
inline void shapeless(engine::Api& api, std::string output, std::vector<std::string> items) {
  engine::CraftDef c;
  c.type = engine::CraftType::shapeless;
  c.output = std::move(output);
  c.items = std::move(items);
  api.register_craft(std::move(c));
}
inline void cooking(engine::Api& api, std::string output, std::string input, double time) {
  engine::CraftDef c;
  c.type = engine::CraftType::cooking;
  c.output = std::move(output);
  c.items = {std::move(input)};
  c.cooktime = time;
  api.register_craft(std::move(c));
}
inline void fuel(engine::Api& api, std::string item, double burntime) {
  engine::CraftDef c;
  c.type = engine::CraftType::fuel;
  c.items = {std::move(item)};
  c.burntime = burntime;
  api.register_craft(std::move(c));
}

// Registers a periodic block action of the pack.
inline void register_action(engine::Api& api, std::string label, std::vector<std::string> nodes,
                            std::vector<std::string> neighbors, double interval, int chance,
                            std::function<void(engine::Pos, engine::Node)> action) {
  engine::AbmDef d;
  d.label = std::move(label);
  d.nodenames = std::move(nodes);
  d.neighbors = std::move(neighbors);
  d.interval = interval;
  d.chance = chance;
  d.action = [action = std::move(action)](engine::Pos p, engine::Node n, int, int) { action(p, n); };
  api.world().register_abm(std::move(d));
}

// Exactly one item: the entries (item, one in rarity) are tried in order, the first that comes
// up is the drop; `last` (no chance) when none does.
inline engine::Drops one_of(std::initializer_list<std::pair<std::string, int>> entries, std::string last) {
  std::vector<engine::DropItem> table;
  for (const auto& [item, rarity] : entries) table.push_back({{item}, rarity});
  table.push_back({{std::move(last)}, 0});
  return engine::Drops::of_table(1, std::move(table));
}

// The selection box over the bottom 3/16 of the cell.
inline engine::NodeBox low_box(double half = 0.5) {
  return engine::NodeBox::fixed_box({{-half, -0.5, -half, half, -0.5 + 3.0 / 16, half}});
}

// A block drawn as crossed plant images whose texture is also its inventory and wield image,
// lit through.
inline engine::NodeDef plant(const std::string& description, const std::string& image) {
  engine::NodeDef d;
  d.description = description;
  d.drawtype = engine::DrawType::plantlike;
  d.tiles = {image};
  d.inventory_image = d.wield_image = image;
  d.paramtype = engine::ParamType::light;
  return d;
}

inline engine::ItemDef craftitem(const std::string& description, const std::string& image) {
  engine::ItemDef d;
  d.description = description;
  d.inventory_image = image;
  return d;
}

}  // namespace solvenna
