/*
 * Publishes the `creative` table with an empty callable and registers a field handler that ignores
 * whatever it is sent.
 */
#include "mods/creative/creative.h"

#include "engine/api/api.h"
#include "engine/players/players.h"

namespace creative {

void load(engine::Api& api) {
  Creative& t = api.tables().create<Creative>("creative");
  t.set_creative_formspec = [] {};
  api.players().register_on_player_receive_fields([](engine::PlayerPtr, const std::string&, const engine::Fields&) {});
}

}  // namespace creative
