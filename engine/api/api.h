#pragma once
// Api: the one interface a package sees. It owns the engine's parts (registry, crafting, map,
// world generation, the runtime, players, entities, the table store, settings) for one world.
// Packages get it in their load function and may keep a reference in their callbacks: it lives
// as long as the world runs.
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/api/package.h"
#include "engine/api/tables.h"
#include "engine/api/worldfolder.h"
#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/settings.h"
#include "engine/map/map.h"

namespace engine {

class Mapgen;
class World;
class Players;
class Entities;
struct Services;

class Api {
 public:
  // `settings` are the engine's settings (creative_mode, log_mods, tlm_* ...).
  Api(WorldFolder world, Settings settings);
  ~Api();
  Api(const Api&) = delete;
  Api& operator=(const Api&) = delete;

  Registry& registry() { return *registry_; }
  CraftRegistry& craft() { return *craft_; }
  Map& map() { return *map_; }
  Mapgen& mapgen() { return *mapgen_; }
  World& world() { return *world_; }
  Players& players() { return *players_; }
  Entities& entities() { return *entities_; }
  TableStore& tables() { return tables_; }
  Settings& settings() { return settings_; }
  const WorldFolder& world_folder() const { return folder_; }
  WorldFolder& world_folder() { return folder_; }
  const std::string& world_path() const { return folder_.path; }
  Log& log() { return engine::log(); }
  Random& random() { return engine::shared_random(); }

  // Packages: those enabled for this world, in load order, once the loader planned them.
  const std::vector<PackageInfo>& packages() const { return packages_; }
  // An enabled package by name (its folder, depends), or null when it is not enabled.
  const PackageInfo* package(std::string_view name) const;
  // The package whose load function runs now (null outside loading).
  const PackageInfo* current_package() const { return current_; }
  bool loading() const { return loading_; }
  // A package's load function reports that it cannot load (a missing file it must read): the
  // loader stops after that package and the command fails with this one message. The first
  // report holds.
  void report_load_error(std::string message) {
    if (load_error_.empty()) load_error_ = std::move(message);
  }
  const std::string& load_error() const { return load_error_; }
  // Writes everything changed to the world folder. False when the store refused.
  bool save();
  // The engine settings nothing asked for (a misspelt name, a package that is not enabled),
  // beyond those read only when needed: creative_mode (at each dig and place) and save_interval
  // (by the command line's autosave).
  std::vector<std::string> unread_settings() const;

  // Short forms of the registrations every package makes.
  NodeDef& register_node(std::string_view name, NodeDef def) { return registry_->register_node(name, std::move(def)); }
  ItemDef& register_craftitem(std::string_view name, ItemDef def) {
    return registry_->register_craftitem(name, std::move(def));
  }
  ItemDef& register_tool(std::string_view name, ItemDef def) { return registry_->register_tool(name, std::move(def)); }
  void register_alias(std::string_view alias, std::string_view target) { registry_->register_alias(alias, target); }
  bool register_craft(CraftDef def);
  bool override_item(std::string_view name, const std::function<void(ItemDef&)>& edit) {
    return registry_->override_item(name, edit);
  }
  bool override_node(std::string_view name, const std::function<void(NodeDef&)>& edit) {
    return registry_->override_node(name, edit);
  }
  // Gives registered nodes the colour a map draws them in (0xRRGGBB); other names are skipped.
  struct MapColor {
    const char* name;
    uint32_t rgb;
  };
  void set_map_colors(std::span<const MapColor> colors) {
    for (const MapColor& c : colors) override_node(c.name, [&c](NodeDef& d) { d.map_color = c.rgb; });
  }

 private:
  // The start-up (engine/api/startup.h) is the program's, not the packages'.
  friend struct Startup;
  void set_packages(std::vector<PackageInfo> order) { packages_ = std::move(order); }
  void set_current_package(const PackageInfo* p) { current_ = p; }
  void set_loading(bool v) { loading_ = v; }
  void finish_loading();
  bool open_storage(std::string* error);

  WorldFolder folder_;
  Settings settings_;
  TableStore tables_;
  std::unique_ptr<Registry> registry_;
  std::unique_ptr<CraftRegistry> craft_;
  std::unique_ptr<Map> map_;
  std::unique_ptr<Mapgen> mapgen_;
  std::unique_ptr<Services> services_;  // what players, entities and the world take from below
  std::unique_ptr<World> world_;
  std::unique_ptr<Players> players_;
  std::unique_ptr<Entities> entities_;
  std::vector<PackageInfo> packages_;
  const PackageInfo* current_ = nullptr;
  bool loading_ = false;
  bool loaded_ = false;  // finish_loading ran
  std::string load_error_;
};

}  // namespace engine
