#pragma once
// Saving every `save_interval` seconds (an engine setting, default 60) of wall time while a
// command runs, so that a crash loses at most that much.
#include <chrono>

#include "engine/api/api.h"

namespace app {

class Autosave {
 public:
  explicit Autosave(engine::Api& api);
  // Saves when the interval has passed since the last save; false when that save failed.
  bool tick();
  double interval() const { return interval_; }

 private:
  engine::Api& api_;
  double interval_ = 60;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace app
