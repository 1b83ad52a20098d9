// The console's commands for what the world tells: chat, the action log, sounds and objects.
#include "app/console_commands.h"

namespace app {

ordered_json ConsoleCommands::chat(const Words& w) {
  need(w, 1, 1, "chat NAME");
  ordered_json j = ok();
  // Only the spelling of the name is checked, so the command also accepts a player who is not
  // connected.
  j["messages"] = api.world().take_chat(player_name(w[0]));
  return j;
}

ordered_json ConsoleCommands::log(const Words& w) {
  need(w, 0, 0, "log");
  ordered_json j = ok();
  // The lines are copied into the answer before they are cleared, so each one is reported by a
  // single "log".
  j["lines"] = c.log_lines_;
  c.log_lines_.clear();
  return j;
}

ordered_json ConsoleCommands::sounds(const Words& w) {
  need(w, 0, 0, "sounds");
  const auto& all = api.world().sounds();
  // With 120 sounds seen and only 80 now in the record, the old index points past the end, so
  // listing starts again at 0.
  if (c.sounds_seen_ > all.size()) c.sounds_seen_ = 0;  // the record was trimmed
  ordered_json list = ordered_json::array();
  for (size_t i = c.sounds_seen_; i < all.size(); ++i) {
    const engine::SoundEvent& s = all[i];
    ordered_json e{{"name", s.name}, {"gain", s.params.gain}, {"max_hear_distance", s.params.max_hear_distance}};
    // A sound without a position answers null here, whereas "to_player" below is left out when it
    // is empty.
    e["pos"] = s.params.pos ? vec_json(*s.params.pos) : ordered_json();
    if (!s.params.to_player.empty()) e["to_player"] = s.params.to_player;
    e["loop"] = s.params.loop;
    list.push_back(e);
  }
  // Moved to the end only after the loop, so the next call lists just the sounds added since.
  c.sounds_seen_ = all.size();
  ordered_json j = ok();
  j["sounds"] = list;
  return j;
}

ordered_json ConsoleCommands::objects(const Words& w) {
  need(w, 0, 0, "objects");
  ordered_json list = ordered_json::array();
  for (const engine::EntityPtr& e : api.entities().active()) {
    ordered_json o{{"id", e->id}, {"name", e->name()}, {"pos", vec_json(e->get_pos())},
                   {"velocity", vec_json(e->velocity)}};
    // Only dropped-item entities carry the "item" key; readers must expect it to be missing on
    // others.
    if (e->name() == engine::Entities::kItemEntity) o["item"] = e->item.to_string();
    o["yaw"] = e->yaw;
    o["hp"] = e->hp;
    o["mesh"] = e->mesh;
    o["textures"] = e->textures;
    o["animation"] = ordered_json{{"start", e->animation.start}, {"end", e->animation.end},
                                  {"speed", e->animation.speed}};
    // The definition's get_staticdata is optional, so it is tested before the call and an empty
    // text is answered without it.
    o["staticdata"] = e->def()->get_staticdata ? e->def()->get_staticdata(*e) : "";
    ordered_json attached = ordered_json::array();
    // Attached players are listed by name and entities by id, so the array can mix texts and
    // numbers. The cast relies on everything that is not a player being an Entity; a third kind of
    // object would need its own case here.
    for (const engine::ObjectPtr& a : api.entities().attached_to(e)) {
      if (a->is_player()) attached.push_back(a->get_player_name());
      else attached.push_back(static_cast<engine::Entity&>(*a).id);
    }
    o["attached"] = attached;
    list.push_back(o);
  }
  ordered_json j = ok();
  j["objects"] = list;
  return j;
}

}  // namespace app
