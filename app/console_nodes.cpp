// The console's commands that read and write nodes, their metadata and timers.
#include "app/console_commands.h"

namespace app {

// The position, the node name and param2 are all checked before the map is written, so a refusal
// leaves the node as it was.
ordered_json ConsoleCommands::set(const Words& w) {
  need(w, 2, 3, "set X,Y,Z NODENAME [PARAM2]");
  Pos at = writable(ready(position(w[0])));
  auto id = api.registry().content_id(w[1]);
  if (!id) refuse("unknown node \"" + w[1].substr(0, 80) + "\"");
  int param2 = w.size() == 3 ? (int)whole(w[2], 0, 255, "param2") : 0;
  // param1 is written as 0, and so is param2 when the command leaves it out; neither is kept from
  // the old node.
  if (!api.map().set_node(at, engine::Node(*id, 0, (uint8_t)param2))) refuse("position is not loaded");
  ordered_json j = ok();
  j["pos"] = pos_json(at);
  // Read back from the id, so the answer shows the registry's name for it and not the word typed.
  j["name"] = api.registry().node_name(*id);
  return j;
}

ordered_json ConsoleCommands::node(const Words& w) {
  need(w, 1, 1, "node X,Y,Z");
  Pos at = ready(position(w[0]));
  ordered_json j = ok();
  j["pos"] = pos_json(at);
  auto n = api.map().get_node_or_nothing(at);
  j["loaded"] = n.has_value();
  // A position that is still not loaded answers with the ignore node, and "loaded": false tells it
  // from a stored one.
  engine::Node nn = n.value_or(engine::Node(engine::CONTENT_IGNORE));
  j["name"] = api.registry().node_name(nn.content);
  j["param1"] = nn.param1;
  j["param2"] = nn.param2;
  return j;
}

ordered_json ConsoleCommands::meta(const Words& w) {
  need(w, 1, 1, "meta X,Y,Z");
  Pos at = ready(position(w[0]));
  ordered_json j = ok();
  j["pos"] = pos_json(at);
  ordered_json fields = ordered_json::object();
  // Null when the position has no metadata; "fields" and "lists" are then empty objects, not
  // missing keys.
  const engine::NodeMeta* m = api.map().find_meta(at);
  if (m)
    for (const auto& [k, v] : m->fields()) fields[k] = v;
  j["fields"] = fields;
  j["lists"] = m ? inventory_json(m->inventory()) : ordered_json::object();
  ordered_json timer = nullptr;
  // Without a timer the answer keeps null.
  if (auto t = api.map().get_timer(at)) timer = ordered_json{{"timeout", t->timeout}, {"elapsed", t->elapsed}};
  j["timer"] = timer;
  return j;
}

}  // namespace app
