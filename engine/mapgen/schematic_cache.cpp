/*
 * Maps each path, exactly as spelled, to one shared schematic, or null, filled on first request.
 */
#include "engine/mapgen/schematic_cache.h"

#include "engine/core/log.h"

namespace engine {

std::shared_ptr<Schematic> SchematicCache::get(const std::string& path) {
  // Held through the file read too: a second worker asking meanwhile waits, then finds the entry.
  std::lock_guard lock(mutex_);
  auto it = files_.find(path);
  if (it != files_.end()) return it->second;
  std::string err;
  std::shared_ptr<Schematic> s;
  if (auto loaded = load_schematic(path, &err)) s = std::make_shared<Schematic>(std::move(*loaded));
  else log().error("schematic " + path + ": " + err + "; nothing is placed from it");
  files_[path] = s;
  return s;
}

}  // namespace engine
