#include <cstdio>

#include "app/cli.h"
#include "app/commands.h"
#include "app/json_dump.h"
#include "engine/mapgen/mapgen.h"

namespace app {

int cmd_run(int argc, char** argv) {
  Args args;
  if (auto e = parse_args(argc, argv, 2, kWorldOptions, {}, args)) return usage_error(*e);
  if (!args.positional.empty()) return usage_error("run takes no arguments, got \"" + args.positional[0] + "\"");
  int code = 0;
  auto s = open_session_or_report(args, &code);
  if (!s) return code;
  engine::Api& api = *s->api;
  // The land around the spawn point, so that a new world has ground to stand on.
  int generated = api.mapgen().ensure_generated({-80, -32, -80}, {79, 127, 79}, nullptr);
  auto& reg = api.registry();
  nlohmann::ordered_json j;
  j["world"] = api.world_path();
  j["seed"] = std::to_string(api.world_folder().seed);
  j["mapgen"] = api.world_folder().mg_name;
  j["packages"] = s->load_order;
  j["nodes"] = reg.count(engine::ItemKind::node);
  j["craftitems"] = reg.count(engine::ItemKind::craft);
  j["tools"] = reg.count(engine::ItemKind::tool);
  j["aliases"] = reg.aliases().size();
  j["recipes"] = api.craft().all().size();
  j["generated_chunks"] = generated;
  if (!api.save()) {
    std::fprintf(stderr, "quarnish: could not save the world in %s (see the error above)\n", api.world_path().c_str());
    return 1;
  }
  std::printf("%s\n", j.dump(2).c_str());
  return 0;
}

}  // namespace app
