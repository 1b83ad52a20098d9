#pragma once
// Worlds for benchmarks, opened as the command line opens one: the folder, the load plan of its
// packages, the packages loaded (and, when asked, its map.sqlite); and the scratch folders they
// live in.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/catalogue.h"
#include "engine/api/api.h"
#include "engine/api/loader.h"
#include "engine/api/startup.h"
#include "engine/core/log.h"

namespace bench {

// A folder of the benchmark's own under the system's temporary folder, named by `tag` and the
// process: emptied when made, removed at the end.
struct ScratchDir {
  std::string path;
  explicit ScratchDir(const std::string& tag)
      : path((std::filesystem::temp_directory_path() / ("quarnish-" + tag + "-" + std::to_string(getpid()))).string()) {
    std::filesystem::remove_all(path);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
};

// The packages of `folder` loaded into a new Api, nothing written to disk. Null, with `error`
// set, when they fail.
inline std::unique_ptr<engine::Api> load_world(engine::WorldFolder folder, std::string* error,
                                               engine::Settings settings = {}) {
  engine::LoadPlan plan = engine::prepare_load(app::catalogue(), folder.packages, engine::project_root());
  if (!plan.error.empty()) {
    *error = plan.error;
    return nullptr;
  }
  auto api = std::make_unique<engine::Api>(std::move(folder), std::move(settings));
  engine::LoadResult res = engine::load_packages(*api, plan, app::catalogue());
  if (!res.ok) {
    *error = res.error;
    return nullptr;
  }
  return api;
}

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
  if (stored && !engine::Startup::open_storage(*api, error)) return nullptr;
  engine::LoadResult res = engine::load_packages(*api, plan, app::catalogue());
  if (!res.ok) {
    *error = res.error;
    return nullptr;
  }
  return api;
}

// A benchmark cannot go on without its world: says why and ends the program.
[[noreturn]] inline void fail(const std::string& what) {
  std::fprintf(stderr, "benchmark set-up failed: %s\n", what.c_str());
  std::exit(1);
}

// A world of its own in a scratch folder (opt.path is set to it), logging quietly; closed before
// its folder goes.
struct ScratchWorld {
  ScratchDir dir;
  std::unique_ptr<engine::Api> api;
  ScratchWorld(const std::string& tag, engine::WorldOptions opt, bool stored = false, engine::Settings settings = {})
      : dir(tag) {
    engine::log().set_quiet(true);
    opt.path = dir.path;
    std::string err;
    api = open_world(opt, &err, stored, std::move(settings));
    if (!api) fail(err);
  }
  ~ScratchWorld() { api.reset(); }
};

}  // namespace bench
