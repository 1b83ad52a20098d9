#pragma once
// Runs the enabled packages' load functions once each, in an order their dependencies allow.
#include <string>
#include <vector>

#include "engine/api/package.h"

namespace engine {

class Api;

struct LoadResult {
  bool ok = false;
  std::string error;
  std::vector<std::string> order;
};

// Reads each enabled package's package.conf (folders relative to `root`, the project folder)
// and orders them. Catalogue order decides ties. Touches nothing.
LoadPlan prepare_load(const std::vector<CatalogueEntry>& catalogue, const std::vector<std::string>& enabled,
                      const std::string& root);
// Runs the planned load functions, then every part's after-loading set-up.
LoadResult load_packages(Api& api, const LoadPlan& plan, const std::vector<CatalogueEntry>& catalogue);

// The project folder: $QUARNISH_ROOT when set, else the source folder the binary was built from.
std::string project_root();

}  // namespace engine
