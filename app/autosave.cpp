/*
 * Turns repeated polling into periodic saves: the interval is read once at construction, and
 * tick() compares it with the time since last_ on a clock that never runs backwards.
 */
#include "app/autosave.h"

#include "engine/core/numtext.h"

namespace app {

Autosave::Autosave(engine::Api& api) : api_(api), last_(std::chrono::steady_clock::now()) {
  if (auto text = api.settings().get("save_interval")) {
    auto v = engine::parse_number(*text);
    if (v && *v >= 1 && *v <= 86400) interval_ = *v;
    else api.log().warning("save_interval = \"" + text->substr(0, 40) + "\" is not 1..86400 seconds; using 60");
  }
}

bool Autosave::tick() {
  auto now = std::chrono::steady_clock::now();
  if (std::chrono::duration<double>(now - last_).count() < interval_) return true;
  // Moved before the save runs, so a failed save waits a full interval before the next attempt.
  last_ = now;
  return api_.save();
}

}  // namespace app
