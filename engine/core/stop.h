#pragma once
// A request to stop (a signal): long work checks it between steps, then saves and ends.
#include <atomic>

namespace engine {

inline std::atomic<int>& stop_signal() {
  static std::atomic<int> s{0};
  return s;
}
inline bool stop_requested() { return stop_signal().load(std::memory_order_relaxed) != 0; }

}  // namespace engine
