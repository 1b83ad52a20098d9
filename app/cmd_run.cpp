#include <cstdio>
#include <set>

#include "app/autosave.h"
#include "app/cli.h"
#include "app/commands.h"
#include "app/json_dump.h"
#include "engine/core/numtext.h"
#include "engine/mapgen/mapgen.h"
#include "engine/players/players.h"

namespace app {

int cmd_run(int argc, char** argv) {
  Args args;
  std::set<std::string> options = kGenerateOptions;
  options.insert("player");
  if (auto e = parse_args(argc, argv, 2, options, {}, args)) return usage_error(*e);
  std::string player_name = args.get("player").value_or("singleplayer");
  if (!engine::valid_player_name(player_name)) return usage_error("invalid player name \"" + player_name + "\"");
  if (!args.positional.empty()) return usage_error("run takes no arguments, got \"" + args.positional[0] + "\"");
  int code = 0;
  auto s = open_session_or_report(args, &code);
  if (!s) return code;
  engine::Api& api = *s->api;
  // A player joins as on a server start: the spawn handlers (or the engine) place a new one, and
  // the land around where they stand is generated.
  std::string join_error;
  engine::PlayerPtr player = api.players().join(player_name, &join_error);
  if (!player) {
    std::fprintf(stderr, "quarnish: %s cannot join: %s\n", player_name.c_str(), join_error.c_str());
    return 1;
  }
  engine::Pos at = engine::round_pos(player->get_pos());
  Autosave autosave(api);
  api.mapgen().ensure_generated(at - engine::Pos{80, 64, 80}, at + engine::Pos{79, 64, 79},
                                [&](const engine::ChunkTiming&, int, int) { autosave.tick(); });
  // Every chunk this command made counts, those the player's placement needed included; one that
  // failed is not stored and fails the command.
  const auto failures = api.mapgen().take_failures();
  for (const auto& f : failures)
    std::fprintf(stderr, "quarnish: chunk %s failed: %s\n", engine::pos_to_string(f.chunk).c_str(), f.what.c_str());
  const int generated = (int)api.mapgen().timings().size() - (int)failures.size();
  nlohmann::ordered_json where;
  where["name"] = player_name;
  where["new"] = player->new_player;
  where["pos"] = {player->get_pos().x, player->get_pos().y, player->get_pos().z};
  // The first node under the player's feet that is not air: what they will land on.
  for (int dy = 1; dy <= 16; ++dy) {
    engine::Node n = api.map().get_node(at - engine::Pos{0, dy, 0});
    if (n.content == engine::CONTENT_AIR) continue;
    where["lands_on"] = api.registry().node_name(n.content);
    break;
  }
  api.players().leave(player_name);
  auto& reg = api.registry();
  nlohmann::ordered_json j;
  j["world"] = api.world_path();
  j["seed"] = std::to_string(api.world_folder().seed);
  j["mapgen"] = api.mapgen().params().mg_name;
  const std::string& generator = api.mapgen().generator_package();
  j["generator"] = generator.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(generator);
  j["packages"] = s->load_order;
  j["nodes"] = reg.count(engine::ItemKind::node);
  j["craftitems"] = reg.count(engine::ItemKind::craft);
  j["tools"] = reg.count(engine::ItemKind::tool);
  j["aliases"] = reg.aliases().size();
  j["recipes"] = api.craft().all().size();
  j["player"] = where;
  j["generated_chunks"] = generated;
  if (int rc = end_session(*s, failures.empty() ? 0 : 1)) return rc;
  std::printf("%s\n", j.dump(2).c_str());
  return 0;
}

}  // namespace app
