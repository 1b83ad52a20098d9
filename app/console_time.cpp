// The console's commands for time, generation, storage and the end of the session.
#include "app/console_commands.h"

namespace app {

ordered_json ConsoleCommands::step(const Words& w) {
  need(w, 1, 1, "step SECONDS");
  double s = number(w[0], "duration");
  if (!(s > 0) || s > kMaxStepSeconds) refuse("SECONDS must lie within 0..3600 (and above 0)");
  double d = engine::World::kDefaultStep;
  // Whole steps of 0.1 s, the rest as one shorter step; counted, not summed, so 1 gives 10.
  long long whole_steps = (long long)std::floor(s / d + 1e-9);
  double rest = s - whole_steps * d;
  int steps = 0;
  for (long long i = 0; i < whole_steps; ++i, ++steps) api.world().step(d);
  if (rest > 1e-9) api.world().step(rest), ++steps;
  ordered_json j = ok();
  j["steps"] = steps;
  j["game_time"] = api.world().game_time();
  j["time_of_day"] = api.world().time_of_day();
  j["active_blocks"] = api.world().active_block_count();
  return j;
}

ordered_json ConsoleCommands::generate(const Words& w) {
  need(w, 2, 2, "generate FROM TO");
  Pos a = position(w[0]), b = position(w[1]);
  if (std::abs(a.x - b.x) > kMaxGenerateSpan || std::abs(a.y - b.y) > kMaxGenerateSpan ||
      std::abs(a.z - b.z) > kMaxGenerateSpan)
    refuse("at most " + std::to_string(kMaxGenerateSpan) + " nodes along each axis at a time");
  api.mapgen().ensure_generated(a, b);
  // Generation stops at a failed read or write of the store: the box is not all there.
  if (api.map().write_failed()) refuse("generation stopped at a failed write of the map (a full disk?)");
  if (api.map().read_failed()) refuse("generation stopped at a failed read of the map");
  ordered_json j = ok();
  j["from"] = pos_json(a);
  j["to"] = pos_json(b);
  return j;
}

ordered_json ConsoleCommands::save(const Words& w) {
  need(w, 0, 0, "save");
  if (!api.world().save()) refuse("the world could not be stored completely (see the log)");
  return ok();
}


ordered_json ConsoleCommands::quit(const Words& w) {
  need(w, 0, 0, "quit");
  c.quit_ = true;
  return ok();
}

}  // namespace app
