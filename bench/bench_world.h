#pragma once
// A world for a benchmark, opened as the command line opens one: the folder, the load plan of its
// packages, the packages loaded (and, when asked, its map.sqlite).
#include <memory>
#include <string>

#include "app/catalogue.h"
#include "engine/api/api.h"
#include "engine/api/loader.h"

namespace bench {

// Null, with `error` set, when the folder, the plan, the packages or the store fail.
inline std::unique_ptr<engine::Api> open_world(const engine::WorldOptions& opt, std::string* error,
                                               bool stored = false, engine::Settings settings = {}) {
  auto folder = engine::WorldFolder::open(opt, app::default_packages(), error);
  if (!folder) return nullptr;
  engine::LoadPlan plan = engine::prepare_load(app::catalogue(), folder->packages, engine::project_root());
  if (!plan.error.empty()) {
    *error = plan.error;
    return nullptr;
  }
  if (!folder->commit(error)) return nullptr;
  auto api = std::make_unique<engine::Api>(std::move(*folder), std::move(settings));
  if (stored && !api->open_storage(error)) return nullptr;
  engine::LoadResult res = engine::load_packages(*api, plan, app::catalogue());
  if (!res.ok) {
    *error = res.error;
    return nullptr;
  }
  return api;
}

}  // namespace bench
