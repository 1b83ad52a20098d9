/*
 * Turns the enabled package names into a load order, then runs their load functions against one
 * Api. prepare_load only reads and checks, leaving the ordering to plan_load; load_packages takes
 * that plan and marks the loading state through Startup around the callbacks. Failures come back
 * as an error string in the result, and a failed plan is handed through before the Api is touched.
 */
#include "engine/api/loader.h"

#include <cstdlib>
#include <map>

#include "engine/api/api.h"
#include "engine/api/startup.h"

namespace engine {

std::string project_root() {
  // A variable that is set but empty counts as unset.
  if (const char* r = std::getenv("QUARNISH_ROOT"); r && *r) return r;
  return QUARNISH_SOURCE_DIR;
}

LoadPlan prepare_load(const std::vector<CatalogueEntry>& catalogue, const std::vector<std::string>& enabled,
                      const std::string& root) {
  LoadPlan fail;
  std::map<std::string, const CatalogueEntry*> by_name;
  for (const auto& e : catalogue) by_name[e.name] = &e;
  for (const auto& n : enabled)
    if (!by_name.count(n)) {
      fail.error = "unknown package \"" + n + "\"";
      return fail;
    }
  std::vector<PackageInfo> infos;
  // Walking the catalogue rather than `enabled` gives plan_load its tie order, and a name enabled
  // twice is still read once.
  for (const auto& e : catalogue) {
    bool on = false;
    for (const auto& n : enabled) on = on || n == e.name;
    if (!on) continue;
    ParseError perr;
    auto info = read_package_conf(root + "/" + e.folder, &perr);
    if (!info) {
      fail.error = perr.text();
      return fail;
    }
    // load_packages looks up the load function by the name from package.conf, so a mismatch would
    // throw there or run another package's function.
    if (info->name != e.name) {
      fail.error = root + "/" + e.folder + "/package.conf: name \"" + info->name + "\" does not match \"" + e.name + "\"";
      return fail;
    }
    infos.push_back(*info);
  }
  return plan_load(infos);
}

LoadResult load_packages(Api& api, const LoadPlan& plan, const std::vector<CatalogueEntry>& catalogue) {
  LoadResult res;
  if (!plan.error.empty()) {
    res.error = plan.error;
    return res;
  }
  std::map<std::string, const CatalogueEntry*> by_name;
  for (const auto& e : catalogue) by_name[e.name] = &e;
  Startup::set_packages(api, plan.order);
  Startup::set_loading(api, true);
  // Iterates the Api's own copy, so the current-package pointer refers to an element the Api
  // holds, not to the caller's plan.
  for (const auto& info : api.packages()) {
    Startup::set_current_package(api, &info);
    by_name.at(info.name)->load(api);
    res.order.push_back(info.name);
    // Checked once the load function has returned: the failing package is already in res.order,
    // what was registered stays, and finish_loading is not run.
    if (!api.load_error().empty()) {
      Startup::set_current_package(api, nullptr);
      Startup::set_loading(api, false);
      res.error = "package " + info.name + ": " + api.load_error();
      return res;
    }
  }
  Startup::set_current_package(api, nullptr);
  Startup::set_loading(api, false);
  Startup::finish_loading(api);
  res.ok = true;
  return res;
}

}  // namespace engine
