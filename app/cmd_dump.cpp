/*
 * Prints one kind of registered content as JSON lines. cmd_dump finds the kind in the table of
 * dumpers(), opens a session that stops after loading, and runs the matching function, which walks
 * the registered entries and prints an object for each. The session is dropped without
 * end_session, so no shutdown handlers are run from here, though opening it still goes through the
 * storage and commit steps of open_session.
 */
#include <cstdio>
#include <functional>
#include <map>

#include "app/cli.h"
#include "app/commands.h"
#include "app/json_dump.h"
#include "engine/entities/entities.h"
#include "engine/mapgen/ores.h"
#include "engine/world/world.h"
#include "games/quarnish/mods/beasts/beasts.h"

namespace app {

using nlohmann::ordered_json;

// dump() without an indent adds no line breaks, and a line break inside a string is escaped, so
// each object stays on one line. ordered_json keeps the keys in the order they were added.
static void print_line(const ordered_json& j) { std::printf("%s\n", j.dump().c_str()); }

// An entity's engine fields and, for a creature, the framework's record with its spawn rule.
static ordered_json entity_json(engine::Api& api, const engine::EntityDef& d) {
  ordered_json j{{"name", d.name},         {"hp_max", d.hp_max},         {"physical", d.physical},
                 {"collide_with_objects", d.collide_with_objects},     {"collisionbox", box_json(d.collisionbox)},
                 {"visual", d.visual},     {"mesh", d.mesh},             {"textures", d.textures},
                 {"visual_size", d.visual_size}, {"stepheight", d.stepheight}};
  // The framework's table may be absent, and an entity may have no creature record in it. In both
  // cases the object ends with the engine's fields and has neither a "creature" nor a "spawn" key.
  const beasts::Beasts* fw = api.tables().find<beasts::Beasts>("beasts");
  const beasts::CreatureDef* c = fw ? fw->find(d.name) : nullptr;
  if (!c) return j;
  // A range that is not set becomes null, since a default-made ordered_json is null; one that is
  // set becomes an array of its two ends.
  auto range = [](const beasts::Range& r) { return r ? ordered_json::array({r->first, r->second}) : ordered_json(); };
  // Starts as an array, so that a creature without drops shows [] and not null.
  ordered_json drops = ordered_json::array();
  for (const beasts::Drop& x : c->drops)
    drops.push_back(ordered_json{{"name", x.name}, {"chance", x.chance}, {"min", x.min}, {"max", x.max}});
  // Some keys repeat those of the outer object, but these values come from the framework's record
  // and the outer ones from the engine's definition, so the two can differ. Optional numbers that
  // are not set are written as null, which keeps their keys present.
  ordered_json rec{{"type", c->type},
                   {"hp_max", c->hp_max},
                   {"collisionbox", box_json(c->collisionbox)},
                   {"visual", c->visual},
                   {"mesh", c->mesh},
                   {"textures", c->textures},
                   {"makes_footstep_sound", c->makes_footstep_sound},
                   {"walk_velocity", c->walk_velocity},
                   {"run_velocity", c->run_velocity ? ordered_json(*c->run_velocity) : ordered_json()},
                   {"damage", c->damage ? ordered_json(*c->damage) : ordered_json()},
                   {"attack_type", c->attack_type},
                   {"armor", c->armor},
                   {"drops", drops},
                   {"drawtype", c->drawtype},
                   {"water_damage", c->water_damage},
                   {"lava_damage", c->lava_damage},
                   {"light_damage", c->light_damage},
                   {"sound_random", c->sound_random},
                   {"follow", c->follow},
                   {"view_range", c->view_range ? ordered_json(*c->view_range) : ordered_json()}};
  // The key is there either way, null when the creature has no animation; within it, each of the
  // four ranges can be null by itself.
  if (c->animation)
    rec["animation"] = ordered_json{{"speed_normal", c->animation->speed_normal},
                                    {"speed_run", c->animation->speed_run},
                                    {"stand", range(c->animation->stand)},
                                    {"walk", range(c->animation->walk)},
                                    {"run", range(c->animation->run)},
                                    {"punch", range(c->animation->punch)}};
  else
    rec["animation"] = nullptr;
  // A handler cannot be written as JSON, so this only tells whether one is set.
  rec["on_rightclick"] = (bool)c->on_rightclick;
  j["creature"] = rec;
  // `fw` cannot be null here, because `c` was found through it. A creature without a spawn rule
  // gets no "spawn" key at all, unlike the nulls above.
  if (const beasts::SpawnRule* s = fw->spawn_of(d.name))
    j["spawn"] = ordered_json{{"nodes", s->nodes},
                              {"max_light", s->max_light},
                              {"min_light", s->min_light},
                              {"chance", s->chance},
                              {"active_object_count", s->active_object_count},
                              {"max_height", s->max_height}};
  return j;
}

// The map sorts the kinds by name, so error texts list them as actions, aliases, biomes and so on,
// whatever the order of the rows. A new row is enough for cmd_dump to accept the kind; the list of
// kinds in the help text in app/cli.cpp is written by hand.
static const std::map<std::string, std::function<void(engine::Api&)>>& dumpers() {
  static const std::map<std::string, std::function<void(engine::Api&)>> table = {
      {"items",
       [](engine::Api& api) {
         for (const auto& name : api.registry().items_in_order())
           if (const engine::ItemDef* d = api.registry().find_item(name)) print_line(item_json(*d));
       }},
      {"aliases",
       [](engine::Api& api) {
         for (const auto& [a, t] : api.registry().aliases()) {
           // The final target through alias chains, or null while nothing is registered there.
           std::string r = api.registry().resolve(a);
           ordered_json to = api.registry().registered(r) ? ordered_json(r) : ordered_json(nullptr);
           // With a pointing to b, b to c, and c registered, the line for a has target b and
           // resolves_to c.
           print_line(ordered_json{{"name", a}, {"target", t}, {"resolves_to", to}});
         }
       }},
      {"recipes",
       [](engine::Api& api) {
         for (const auto& r : api.craft().all()) print_line(recipe_json(r));
       }},
      {"ores",
       [](engine::Api& api) {
         const auto& ores = api.mapgen().ores();
         // Worked out over the whole list before printing, with one entry for each ore at the same
         // index.
         const std::vector<int> dup = engine::ore_duplicates(ores);
         for (size_t i = 0; i < ores.size(); ++i) print_line(ore_json(ores[i], dup[i]));
       }},
      {"biomes",
       [](engine::Api& api) {
         for (const auto& b : api.mapgen().biomes()) print_line(biome_json(b));
       }},
      {"entities",
       [](engine::Api& api) {
         for (const auto& name : api.entities().registered())
           if (const engine::EntityDef* d = api.entities().find(name)) print_line(entity_json(api, *d));
       }},
      {"actions",
       [](engine::Api& api) {
         for (const auto& a : api.world().abms())
           print_line(ordered_json{{"package", a.package},   {"label", a.label},       {"nodenames", a.nodenames},
                                   {"neighbors", a.neighbors}, {"interval", a.interval}, {"chance", a.chance}});
       }},
      {"decorations",
       [](engine::Api& api) {
         for (const auto& d : api.mapgen().decorations()) print_line(decoration_json(d));
       }},
  };
  return table;
}

int cmd_dump(int argc, char** argv) {
  Args args;
  if (auto e = parse_args(argc, argv, 2, kWorldOptions, {}, args)) return usage_error(*e);
  // The arguments are checked before a world is opened, so a mistyped kind loads nothing and
  // leaves no folder behind.
  std::string kinds;
  for (auto& [k, f] : dumpers()) kinds += (kinds.empty() ? "" : ", ") + k;
  if (args.positional.size() != 1) return usage_error("dump needs one of: " + kinds);
  // Each call of dumpers() returns the same static map, so this iterator may be compared with a
  // later end() and stays valid while the session opens.
  auto it = dumpers().find(args.positional[0]);
  if (it == dumpers().end()) return usage_error("cannot dump \"" + args.positional[0] + "\"; one of: " + kinds);
  int code = 0;
  auto s = open_session_or_report(args, &code, Start::registrations_only);
  if (!s) return code;
  it->second(*s->api);
  return 0;
}

}  // namespace app
