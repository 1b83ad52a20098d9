#pragma once
// A table derived from a registry (light or liquid properties by content id), rebuilt whenever
// the registry's definitions change.
#include <optional>

#include "engine/content/registry.h"

namespace engine {

template <class Table>
class RegistryCache {
 public:
  const Table& get(const Registry& reg) {
    if (!table_ || generation_ != reg.generation() || count_ != reg.content_count()) {
      table_.emplace(reg);
      generation_ = reg.generation();
      count_ = reg.content_count();
    }
    return *table_;
  }

 private:
  std::optional<Table> table_;
  uint64_t generation_ = 0;
  size_t count_ = 0;
};

}  // namespace engine
