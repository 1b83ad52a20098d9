#pragma once
// Packages: each folder holds a package.conf (name, depends, optional_depends); the catalogue
// in app/ pairs each name with its load function. The loader orders them by dependencies.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/settings.h"

namespace engine {

class Api;

struct PackageInfo {
  std::string name;
  std::string path;  // the package folder
  std::vector<std::string> depends;
  std::vector<std::string> optional_depends;
  std::string description;
};

// Reads <folder>/package.conf. Errors name the file and line.
std::optional<PackageInfo> read_package_conf(const std::string& folder, ParseError* err);

// Package names (and player names, world names that become paths) use [a-z0-9_] only.
bool valid_package_name(std::string_view name);

struct CatalogueEntry {
  std::string name;
  std::string folder;  // relative to the project root
  std::function<void(Api&)> load;
};

struct LoadPlan {
  std::vector<PackageInfo> order;  // load order
  std::string error;               // empty when the plan is sound
};

// Orders the enabled packages so that every package loads after its depends and after those of
// its optional depends that are enabled. Ties keep the order of `enabled`. A missing dependency or
// a cycle is an error naming the packages.
LoadPlan plan_load(const std::vector<PackageInfo>& enabled);

}  // namespace engine
