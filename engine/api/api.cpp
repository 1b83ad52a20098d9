/*
 * Builds the engine's parts for one world and ties them together, then takes them from package
 * loading to play. The constructor makes the registry first and the world last, joining them
 * through a shared Services record and callbacks. While packages load, register_craft accepts
 * recipes whose items are not registered yet; finish_loading then starts the parts, drops recipes
 * that still name unknown items and sets loaded_, after which a recipe is checked on arrival.
 * Storage is attached separately by open_storage.
 */
#include "engine/api/api.h"

#include <filesystem>

#include "engine/core/numtext.h"
#include "engine/entities/entities.h"
#include "engine/map/sqlite_storage.h"
#include "engine/mapgen/liquids.h"
#include "engine/mapgen/mapgen.h"
#include "engine/players/players.h"
#include "engine/players/services.h"
#include "engine/world/world.h"

namespace engine {

Api::Api(WorldFolder folder, Settings settings)
    : folder_(std::move(folder)),
      settings_(std::move(settings)),
      registry_(std::make_unique<Registry>()),
      craft_(std::make_unique<CraftRegistry>(*registry_)),
      map_(std::make_unique<Map>(*registry_)) {
  mapgen_ = std::make_unique<Mapgen>(*map_, *registry_,
                                     MapgenParams{.mg_name = folder_.mg_name, .seed = folder_.seed,
                                                  .chunksize = folder_.chunksize, .flags = {}},
                                     [this] { return loading_; });
  // Read at call time, so it follows current_ from package to package; an empty string means no
  // package is loading.
  auto loading_package = [this] { return current_ ? current_->name : std::string(); };
  // The game_time and drop_item callbacks go through world_, which is created only further down:
  // they must not be called until the constructor has made it.
  services_ = std::make_unique<Services>(Services{
      .registry = *registry_,
      .craft = *craft_,
      .map = *map_,
      .mapgen = *mapgen_,
      .settings = settings_,
      .world_path = folder_.path,
      .current_package = loading_package,
      .game_time = [this] { return world_->game_time(); },
      .drop_item = [this](Vec3 pos, ItemStack stack) { world_->add_item(pos, std::move(stack)); },
  });
  players_ = std::make_unique<Players>(*services_);
  entities_ = std::make_unique<Entities>(*services_, *players_);
  world_ = std::make_unique<World>(*services_, *players_, *entities_);
  mapgen_->set_liquid_sink([w = world_.get()](Pos p) { w->liquid_flow().look_at(p); });
  mapgen_->set_package_source(loading_package);
  // A fixed seed for the shared source lets a console run be replayed.
  if (auto seed = settings_.get("random_seed")) {
    // Replaces the random source itself, so the numbers drawn afterwards depend on this seed.
    if (auto n = parse_int(*seed)) set_random(std::make_unique<PcgSource>((uint64_t)*n));
    else log().warning("random_seed: \"" + seed->substr(0, 40) + "\" is not a whole number; ignored");
  }
  // Player records go into the map's save points, so blocks and players never disagree.
  map_->set_save_point_part([this] { return players_->records_for_save_point(); },
                            [this](const PlayerRecords& r) { players_->records_saved(r); });
}

Api::~Api() = default;

// A linear search by exact name. The result points into packages_ and is null when no entry
// matches.
const PackageInfo* Api::package(std::string_view name) const {
  for (const auto& p : packages_)
    if (p.name == name) return &p;
  return nullptr;
}

namespace {

// A recipe naming an item nobody registers would show or hand out an unknown item: it is dropped.
void warn_skipped_recipe(const CraftDef& def, const std::string& item) {
  std::string what = craft_type_name(def.type) + " recipe";
  // A recipe without an output is named by its first item instead, and by its type alone if it has
  // neither.
  if (!def.output.empty()) what += " for \"" + def.output + "\"";
  else if (!def.items.empty()) what += " of \"" + def.items[0] + "\"";
  log().warning((def.package.empty() ? std::string("a ") : "package " + def.package + ": ") + what +
                " skipped: it names \"" + item + "\", which no enabled package registers");
}

}  // namespace

bool Api::register_craft(CraftDef def) {
  if (current_) def.package = current_->name;
  // Once loading is over every item is registered: a recipe is checked as it comes.
  if (loaded_) {
    // Checked before the move below, because the warning still needs def intact.
    if (std::string item = craft_->unknown_item(def); !item.empty()) {
      warn_skipped_recipe(def, item);
      return false;
    }
  }
  std::string err;
  if (!craft_->register_craft(std::move(def), &err)) {
    log().warning("register_craft: " + err + (current_ ? " (package " + current_->name + ")" : ""));
    return false;
  }
  return true;
}

// The generator is settled first so that its package can be recorded in the folder. loaded_ is set
// last: a recipe registered from one of the on_loaded calls is still accepted unchecked, then
// caught by the sweep of unknown items.
void Api::finish_loading() {
  mapgen_->on_loaded(folder_.generator);
  folder_.record_generator(mapgen_->generator_package());
  world_->on_loaded();
  players_->on_loaded();
  entities_->on_loaded();
  // Recipes may name items registered after them, by a later package: checked once all are in.
  for (const auto& [def, item] : craft_->remove_unknown()) warn_skipped_recipe(def, item);
  loaded_ = true;
}

bool Api::open_storage(std::string* error) {
  std::error_code ec;
  // A folder that already exists is no error here; ec is set only on a real failure.
  std::filesystem::create_directories(folder_.path, ec);
  if (ec) {
    if (error) *error = folder_.path + ": cannot create folder: " + ec.message();
    return false;
  }
  auto store = open_sqlite_storage(folder_.file("map.sqlite"), error, folder_.existing);
  // On failure the map's storage is left as it was.
  if (!store) return false;
  map_->set_storage(std::move(store));
  return true;
}

bool Api::save() { return world_->save(); }

std::vector<std::string> Api::unread_settings() const {
  std::vector<std::string> out;
  // These two keys are left out of the result even when nothing has read them.
  for (std::string& key : settings_.unread_keys())
    if (key != "creative_mode" && key != "save_interval") out.push_back(std::move(key));
  return out;
}

}  // namespace engine
