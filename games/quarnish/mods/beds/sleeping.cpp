// The sleeping logic a bed's right-click reaches: at night a player lies down on the bed; when every
// connected player lies in a bed the night is skipped to the morning and they all get up. Clicking
// the bed again, dying, respawning or leaving the game gets a player up.
#include "engine/api/api.h"
#include "engine/entities/object.h"
#include "engine/players/players.h"
#include "engine/world/world.h"
#include "games/quarnish/mods/beds/beds.h"

namespace beds {

namespace {

// Night: from 19:19 to 04:48, the dark part of the day.
constexpr double kNightFrom = 0.805, kNightTo = 0.2;
constexpr double kMorning = 0.23;

bool is_night(double time_of_day) { return time_of_day > kNightFrom || time_of_day < kNightTo; }

// Skips the night once every connected player but `leaving` lies in a bed.
void skip_night_when_all_sleep(engine::Api& api, Beds& b, const std::string& leaving = {}) {
  if (b.sleeping.empty() || !is_night(api.world().time_of_day())) return;
  int lying = 0;
  for (const engine::PlayerPtr& p : api.players().connected()) {
    if (p->name() == leaving) continue;
    if (!b.sleeping.count(p->name())) return;
    ++lying;
  }
  if (lying == 0) return;
  api.world().set_time_of_day(kMorning);
  b.sleeping.clear();
}

}  // namespace

void load_sleeping(engine::Api& api, Beds& b) {
  b.on_rightclick = [&api](engine::Pos pos, engine::ObjectPtr player) {
    std::string name = engine::player_name_of(player);
    Beds* t = api.tables().find<Beds>("beds");
    if (name.empty() || !t) return;
    if (t->sleeping.erase(name)) return;  // gets up
    if (!is_night(api.world().time_of_day())) return;
    t->sleeping[name] = pos;
    player->set_pos(engine::Vec3(pos));
    skip_night_when_all_sleep(api, *t);
  };
  auto get_up = [&api](const engine::PlayerPtr& player) {
    if (Beds* t = api.tables().find<Beds>("beds"); t && player) t->sleeping.erase(player->name());
  };
  api.players().register_on_dieplayer(get_up);
  api.players().register_on_respawnplayer([get_up](engine::PlayerPtr player) {
    get_up(player);
    return false;  // getting up does not place the player
  });
  // The others may be all asleep once this one has gone.
  api.players().register_on_leaveplayer([&api, get_up](engine::PlayerPtr player) {
    get_up(player);
    if (Beds* t = api.tables().find<Beds>("beds"); t && player) skip_night_when_all_sleep(api, *t, player->name());
  });
}

}  // namespace beds
