#include <cstdio>
#include <functional>
#include <map>

#include "app/cli.h"
#include "app/commands.h"
#include "app/json_dump.h"
#include "engine/world/world.h"

namespace app {

using nlohmann::ordered_json;

static void print_line(const ordered_json& j) { std::printf("%s\n", j.dump().c_str()); }

static const std::map<std::string, std::function<void(engine::Api&)>>& dumpers() {
  static const std::map<std::string, std::function<void(engine::Api&)>> table = {
      {"items",
       [](engine::Api& api) {
         for (const auto& name : api.registry().items_in_order())
           if (const engine::ItemDef* d = api.registry().find_item(name)) print_line(item_json(*d));
       }},
      {"aliases",
       [](engine::Api& api) {
         for (const auto& [a, t] : api.registry().aliases()) print_line(ordered_json{{"name", a}, {"target", t}});
       }},
      {"recipes",
       [](engine::Api& api) {
         for (const auto& r : api.craft().all()) print_line(recipe_json(r));
       }},
      {"ores",
       [](engine::Api& api) {
         for (const auto& o : api.mapgen().ores()) print_line(ore_json(o));
       }},
      {"biomes",
       [](engine::Api& api) {
         for (const auto& b : api.mapgen().biomes()) print_line(biome_json(b));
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
  std::string kinds;
  for (auto& [k, f] : dumpers()) kinds += (kinds.empty() ? "" : ", ") + k;
  if (args.positional.size() != 1) return usage_error("dump needs one of: " + kinds);
  auto it = dumpers().find(args.positional[0]);
  if (it == dumpers().end()) return usage_error("cannot dump \"" + args.positional[0] + "\"; one of: " + kinds);
  int code = 0;
  auto s = open_session_or_report(args, &code, Start::registrations_only);
  if (!s) return code;
  it->second(*s->api);
  return 0;
}

}  // namespace app
