#pragma once
// Schematic files read once each and shared by whoever places them (decorations, tree growth,
// chunk handlers). A file that cannot be read is reported once, and stays unreadable for the
// cache's life: every later get() of it answers null without trying again.
#include <map>
#include <mutex>
#include <memory>
#include <string>

#include "engine/mapgen/schematic.h"

namespace engine {

class SchematicCache {
 public:
  // The schematic of that file, or null (the error logged on the first try only).
  std::shared_ptr<Schematic> get(const std::string& path);

 private:
  std::mutex mutex_;  // chunk handlers ask from several workers at once
  std::map<std::string, std::shared_ptr<Schematic>> files_;
};

}  // namespace engine
