#include "app/catalogue.h"

#include "games/quarnish/mods/default/default.h"

namespace app {

const std::vector<engine::CatalogueEntry>& catalogue() {
  // Game packages first, then the content packages; within each, dependencies decide.
  static const std::vector<engine::CatalogueEntry> entries = {
      {"default", "games/quarnish/mods/default", default_::load},
  };
  return entries;
}

std::vector<std::string> default_packages() { return {"default"}; }

}  // namespace app
