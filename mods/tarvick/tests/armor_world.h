#pragma once
// A world with the player-screen packages and, on request, stand-ins of the optional packages the
// armor looks for (only the tables it reads). The stand-ins live in a temporary folder of their
// own, beside the world folder; "armor.conf" may be written into the world before loading.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/catalogue.h"
#include "engine/api/api.h"
#include "engine/api/loader.h"
#include "engine/core/log.h"
#include "engine/players/players.h"
#include "engine/world/world.h"
#include "mods/tarvick/armor.h"
#include "tests/fixture.h"

namespace armor_testing {

// What the optional-package stand-ins record of the calls they get.
struct Calls {
  std::vector<std::string> tessaly;  // "button armor pennrick_armor.png", "page armor", "set <name> <page>"
};

struct Options {
  // Setting this replaces the whole default list, so it must name every real package the test
  // needs; the fixtures are added after it.
  std::vector<std::string> packages{"default", "playermodel", "simplehand", "tarvick"};
  std::vector<std::string> fixtures;  // tessaly, quelvar, skins, brannow, vorrel, wardrobe, shields, ...
  std::vector<std::pair<std::string, std::string>> settings;
  std::string armor_conf;  // written into the world folder when not empty
};

class ArmorWorld {
 public:
  explicit ArmorWorld(Options opt = {}) : opt_(std::move(opt)) {
    engine::log().set_quiet(true);
    dir_ = testing_world::temp_dir("armor");
    std::string root = engine::project_root();
    for (engine::CatalogueEntry e : app::catalogue()) {
      e.folder = root + "/" + e.folder;
      catalogue_.push_back(std::move(e));
    }
    for (const std::string& f : opt_.fixtures) add_fixture(f);
    engine::WorldOptions wo;
    wo.path = dir_ + "/world";
    std::vector<std::string> enabled = opt_.packages;
    enabled.insert(enabled.end(), opt_.fixtures.begin(), opt_.fixtures.end());
    wo.packages = enabled;
    wo.mapgen = "singlenode";
    wo.seed = 1;
    std::string err;
    auto folder = engine::WorldFolder::open(wo, enabled, &err);
    if (!folder || !folder->commit(&err)) throw std::runtime_error(err);
    if (!opt_.armor_conf.empty()) testing_world::write_file(wo.path + "/armor.conf", opt_.armor_conf);
    engine::Settings s;
    for (auto& [k, v] : opt_.settings) s.set(k, v);
    api_ = std::make_unique<engine::Api>(std::move(*folder), std::move(s));
    auto plan = engine::prepare_load(catalogue_, enabled, "");
    result_ = engine::load_packages(*api_, plan, catalogue_);
    if (!result_.ok) throw std::runtime_error(result_.error);
  }
  ~ArmorWorld() {
    // The Api took over the world folder, so it has to go before the directory is deleted. The
    // error_code overload keeps a failed delete from throwing out of the destructor.
    api_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  engine::Api& api() { return *api_; }
  // Usable only when a loaded package has created the table "armor".
  tarvick::Armor& armor() { return *api_->tables().find<tarvick::Armor>("armor"); }
  Calls& calls() { return *calls_; }
  engine::PlayerPtr join(const std::string& name) { return api_->players().join(name); }
  void step(double seconds, double dt = 0.1) {
    // Rounds instead of truncating: 0.3 / 0.1 comes out just under 3 in floating point, and a
    // plain cast would run two steps instead of three.
    for (int i = 0; i < (int)std::lround(seconds / dt); ++i) api_->world().step(dt);
  }
  // Puts a stack into an armor slot the way a player's move would leave both lists.
  void wear(const engine::PlayerPtr& p, int slot, const engine::ItemStack& s) {
    // Only the two lists are written here; call recompute() afterwards when a test checks the
    // resulting armor values.
    p->inventory.set_stack("armor", slot, s);
    api_->players().detached_inventory(p->name() + "_armor")->set_stack("armor", slot, s);
  }
  void recompute(const engine::PlayerPtr& p) { armor().set_player_armor(armor(), p); }
  // Registers a piece for tests: groups given, description "<name>".
  void piece(const std::string& name, engine::Groups groups) {
    engine::ItemDef d;
    // "tarvick:helmet_x" gives "helmet_x". Without a colon, find() returns npos, npos + 1 wraps to
    // 0 and the whole name is used.
    d.description = name.substr(name.find(':') + 1);
    d.groups = std::move(groups);
    api_->register_tool(name, d);
  }

 private:
  void add_fixture(const std::string& name) {
    std::string folder = dir_ + "/packages/" + name;
    std::filesystem::create_directories(folder + "/textures");
    testing_world::write_file(folder + "/package.conf", "name = " + name + "\n");
    if (name == "player_textures") testing_world::write_file(folder + "/textures/player_ann.png", "png");
    auto calls = calls_;
    catalogue_.push_back({name, folder, [name, calls](engine::Api& api) {
                            using namespace tarvick;
                            if (name == "tessaly") {
                              Tessaly& t = api.tables().create<Tessaly>("tessaly");
                              t.register_button = [calls](const std::string& b, const std::string& img) {
                                calls->tessaly.push_back("button " + b + " " + img);
                              };
                              t.register_page = [calls](const std::string& p, auto) {
                                calls->tessaly.push_back("page " + p);
                              };
                              t.set_inventory_formspec = [calls](engine::ObjectPtr pl, const std::string& page) {
                                calls->tessaly.push_back("set " + engine::player_name_of(pl) + " " + page);
                              };
                            } else if (name == "skins" || name == "brannow") {
                              SkinTable& t = api.tables().create<SkinTable>("skins");
                              t.skins = {{"ann", "alien"}, {"bob", "flat"}};
                              t.get_type = [](const std::string& s) { return s == "flat" ? 2 : 1; };
                            } else if (name == "vorrel") {
                              Vorrel& t = api.tables().create<Vorrel>("vorrel");
                              t.vorrel = {{"ann", "knight"}};
                              t.get_type = [](const std::string&) { return 1; };
                            } else if (name == "wardrobe") {
                              api.tables().create<Wardrobe>("wardrobe").playerSkins = {{"ann", "robe.png"}};
                            } else if (name == "dravenholt") {
                              // the ingot the mithril pieces are made of; a recipe of an unknown item is dropped
                              api.register_craftitem("dravenholt:mithril_ingot", {});
                            }
                          }});
  }

  Options opt_;
  std::string dir_;
  std::vector<engine::CatalogueEntry> catalogue_;
  // Initialised before the constructor body runs, so add_fixture already has a record to share.
  std::shared_ptr<Calls> calls_ = std::make_shared<Calls>();
  std::unique_ptr<engine::Api> api_;
  engine::LoadResult result_;
};

}  // namespace armor_testing
