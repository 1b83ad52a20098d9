#pragma once
// Starting a world: what the program (the loader, the command line, tests and benchmarks) does
// with an Api before and after its packages load. Packages never include this header (the layer
// check holds them to the package-facing ones), so none of it is reachable from a package.
#include <string>
#include <vector>

#include "engine/api/api.h"

namespace engine {

struct Startup {
  // The enabled packages, in load order (the loader's plan).
  static void set_packages(Api& api, std::vector<PackageInfo> order) { api.set_packages(std::move(order)); }
  // The package whose load function runs now; null outside loading.
  static void set_current_package(Api& api, const PackageInfo* p) { api.set_current_package(p); }
  static void set_loading(Api& api, bool v) { api.set_loading(v); }
  // Runs every part's after-loading set-up (the generator choice, the world's, players' and
  // entities' own), then drops the recipes that name unregistered items.
  static void finish_loading(Api& api) { api.finish_loading(); }
  // Puts the map in the world folder's map.sqlite (creating the folder and the file when new).
  // Until then the map lives in memory. False, with `error` naming the file and the reason, when
  // the file cannot be used; nothing already in the folder is changed then.
  static bool open_storage(Api& api, std::string* error) { return api.open_storage(error); }
};

}  // namespace engine
