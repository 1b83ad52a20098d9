#pragma once
// Searching the live map for nodes by name and "group:<g>", block by block.
//
// A NodeFilter is a list of names and groups, resolved to a per-id table once per registry
// generation, so a package can keep one and ask it on every run of an action.
//
// find_nodes_in_area walks a box (corners in any order, both included) with one block lookup per
// 16^3 map block it touches, and fills one position list per filter in a single pass. The order
// of every list is x fastest, then y, then z over the whole box (as if node by node), which is
// what callers may rely on for ties. Unloaded parts of the box are skipped; "ignore" matches only
// a filter that names it. One pass takes up to 32 filters (the rest get empty lists).
#include <optional>
#include <string>
#include <vector>

#include "engine/map/map.h"

namespace engine {

class NodeFilter {
 public:
  NodeFilter() = default;
  explicit NodeFilter(std::vector<std::string> names) : names_(std::move(names)) {}
  // The per-id table (1 where the id matches) for the registry as it stands now.
  const std::vector<uint8_t>& table(const Registry& reg) const;
  bool matches(const Registry& reg, content_t id) const {
    const auto& t = table(reg);
    return id < t.size() && t[id];
  }
  const std::vector<std::string>& names() const { return names_; }

 private:
  std::vector<std::string> names_;
  mutable std::vector<uint8_t> table_;
  mutable uint64_t generation_ = UINT64_MAX;
  mutable const Registry* reg_ = nullptr;
};

std::vector<std::vector<Pos>> find_nodes_in_area(Map& map, Pos a, Pos b, const std::vector<const NodeFilter*>& filters);
std::vector<Pos> find_nodes_in_area(Map& map, Pos a, Pos b, const NodeFilter& filter);
// The nearest match within the cube of `radius` around `center` (the first in the area order
// among equally near ones), or nothing.
std::optional<Pos> find_node_near(Map& map, Pos center, int radius, const NodeFilter& filter);

}  // namespace engine
