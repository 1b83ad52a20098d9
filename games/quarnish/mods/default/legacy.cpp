// Names that blocks had in older worlds, kept so that such worlds load with the current blocks.
#include "engine/api/api.h"
#include "games/quarnish/mods/default/default.h"

namespace default_ {

void load_legacy(engine::Api& api, Default&) {
  static const std::pair<const char*, const char*> renamed[] = {
      {"default:stone_brick", "default:stonebrick"},
      {"default:desert_stone_brick", "default:desert_stonebrick"},
      {"default:sandstone_brick", "default:sandstonebrick"},
      {"default:mese_block", "default:mese"},
      {"default:sign_wall_wood", "default:sign_wall"},
  };
  for (auto& [old_name, name] : renamed) api.register_alias(old_name, name);
}

}  // namespace default_
