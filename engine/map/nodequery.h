#pragma once
// Questions callbacks ask about the node at a position, where "not loaded", "ignore" and a
// stored name that nothing registers all count as "no definition".
#include <optional>

#include "engine/map/map.h"

namespace engine {

// The definition of the node at p, or null when there is none; `node` receives the node.
inline const NodeDef* node_def_at(Map& map, Pos p, Node* node = nullptr) {
  std::optional<Node> n = map.get_node_or_nothing(p);
  if (!n || n->content == CONTENT_IGNORE) return nullptr;
  const NodeDef& def = map.registry().node(n->content);
  if (def.unknown) return nullptr;
  if (node) *node = *n;
  return &def;
}

// Whether placing may replace the node at p; a node without a definition may not be replaced.
inline bool buildable_to_at(Map& map, Pos p) {
  const NodeDef* def = node_def_at(map, p);
  return def && def->buildable_to;
}

}  // namespace engine
