// The sleeping logic a bed's right-click reaches: the player lies down until the next respawn
// or until leaving.
#include "engine/api/api.h"
#include "engine/entities/object.h"
#include "engine/players/players.h"
#include "games/quarnish/mods/beds/beds.h"

namespace beds {

void load_sleeping(engine::Api& api, Beds& b) {
  b.on_rightclick = [&api](engine::Pos pos, engine::ObjectPtr player) {
    std::string name = engine::player_name_of(player);
    if (name.empty()) return;
    if (Beds* t = api.tables().find<Beds>("beds")) t->sleeping[name] = pos;
  };
  auto wake = [&api](const engine::PlayerPtr& player) {
    if (Beds* t = api.tables().find<Beds>("beds"); t && player) t->sleeping.erase(player->name());
  };
  api.players().register_on_respawnplayer([wake](engine::PlayerPtr player) {
    wake(player);
    return false;  // waking does not place the player
  });
  api.players().register_on_leaveplayer(wake);
}

}  // namespace beds
