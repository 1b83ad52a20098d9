// Old item names, from before the package had a namespace, mapped to the current ones.
#include "engine/api/api.h"
#include "games/quarnish/mods/default/default.h"

namespace default_ {

void load_aliases(engine::Api& api, Default&) {
  static const char* const names[] = {"stone", "cobble", "dirt", "sand", "gravel", "tree", "wood",
                                      "leaves", "glass", "torch", "chest", "ladder", "stick", "apple"};
  for (const char* n : names) api.register_alias(n, std::string("default:") + n);
}

}  // namespace default_
