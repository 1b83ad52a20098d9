#pragma once
// What every fuzz target shares: quiet logs, and text from the fuzzer's bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/log.h"

namespace fuzz {

inline void quiet() {
  static bool done = [] {
    engine::log().set_quiet(true);
    return true;
  }();
  (void)done;
}

inline std::string_view text(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

}  // namespace fuzz
