/*
 * Drives a test world through console lines and returns each answer as JSON. A scenario owns a
 * world and a console bound to that world's Api, so the console is dropped before the Api and made
 * again after it. The test blocks live in the Api too, which is why both construction and restart
 * register them.
 */
#include "tests/scenario.h"

#include <gtest/gtest.h>

#include "engine/map/map.h"
#include "engine/world/world.h"

namespace scenario {

using namespace engine;

void register_test_nodes(Api& api) {
  ItemDef hand;
  ToolCaps caps;
  // Ratings 1, 2 and 3 map to 2.0, 1.0 and 0.5 in all four groups, so t:stone with cracky 3 gets
  // 0.5.
  for (const char* g : {"crumbly", "cracky", "snappy", "choppy"}) caps.groupcaps[g] = {{{1, 2.0}, {2, 1.0}, {3, 0.5}}, 0, 1};
  hand.tool_capabilities = caps;
  api.registry().register_item(":", hand);

  NodeDef stone;
  stone.description = "Stone";
  stone.groups = {{"cracky", 3}};
  api.register_node("t:stone", stone);

  NodeDef dirt;
  dirt.groups = {{"crumbly", 3}};
  api.register_node("t:dirt", dirt);

  NodeDef sand;
  sand.groups = {{"crumbly", 3}, {"falling_node", 1}};
  api.register_node("t:sand", sand);

  NodeDef grass;
  grass.drawtype = DrawType::plantlike;
  grass.walkable = false;
  grass.buildable_to = true;
  grass.groups = {{"snappy", 3}};
  api.register_node("t:grass", grass);

  NodeDef torch;
  torch.drawtype = DrawType::torchlike;
  torch.paramtype2 = ParamType2::wallmounted;
  torch.walkable = false;
  torch.groups = {{"dig_immediate", 3}, {"attached_node", 1}};
  api.register_node("t:torch", torch);

  NodeDef box;
  box.paramtype2 = ParamType2::facedir;
  box.groups = {{"choppy", 3}};
  // The callbacks below copy this pointer and run after this function has returned, so the Api
  // must outlive them.
  Api* a = &api;
  box.on_construct = [a](Pos p) {
    NodeMeta* m = a->map().get_meta(p);
    m->set_string("formspec", "size[8,9]list[context;main;0,0;8,1;]");
    m->inventory().set_size("main", 8);
  };
  api.register_node("t:box", box);

  NodeDef sign;
  sign.drawtype = DrawType::signlike;
  sign.paramtype2 = ParamType2::wallmounted;
  sign.walkable = false;
  sign.groups = {{"dig_immediate", 2}, {"attached_node", 1}};
  sign.on_construct = [a](Pos p) { a->map().get_meta(p)->set_string("formspec", "field[text;;${text}]"); };
  // A form without a text field leaves the sign as it was. Otherwise hello is stored plain in text
  // and within double quotes in infotext.
  sign.on_receive_fields = [a](Pos p, const std::string&, const Fields& f, ObjectPtr) {
    auto it = f.find("text");
    if (it == f.end()) return;
    NodeMeta* m = a->map().get_meta(p);
    m->set_string("text", it->second);
    m->set_string("infotext", "\"" + it->second + "\"");
  };
  api.register_node("t:sign", sign);

  NodeDef fuse;
  // Placing the block starts a timer of 2.0, and when it fires the block turns into t:stone.
  fuse.on_construct = [a](Pos p) { a->world().start_timer(p, 2.0); };
  fuse.on_timer = [a](Pos p, double) {
    a->map().set_node(p, "t:stone");
    return false;
  };
  api.register_node("t:fuse", fuse);
}

// The packages are already loaded when the body runs, so the test blocks are registered after
// them.
Scenario::Scenario(std::vector<std::string> packages, std::vector<std::pair<std::string, std::string>> settings)
    : world(std::move(packages), std::move(settings), "singlenode") {
  engine::log().set_quiet(true);
  register_test_nodes(*world.api);
  console = std::make_unique<app::Console>(*world.api);
}

Scenario::~Scenario() { console.reset(); }

// Shutdown has to run on the old Api, before the restart saves and replaces it.
void Scenario::restart() {
  console.reset();
  world.api->world().shutdown();
  world.restart();
  register_test_nodes(*world.api);
  console = std::make_unique<app::Console>(*world.api);
}

// The answer is turned into text and parsed again, so the printed form must be valid JSON.
nlohmann::json Scenario::run(const std::string& line) {
  return nlohmann::json::parse(app::answer_text(console->execute(line)));
}

// A failed line is reported but the later ones still run. An answer without ok counts as failed,
// and an empty list returns null.
nlohmann::json Scenario::ok(const std::vector<std::string>& lines) {
  nlohmann::json last;
  for (const auto& l : lines) {
    last = run(l);
    EXPECT_EQ(last.value("ok", false), true) << l << " -> " << last.dump();
  }
  return last;
}

}  // namespace scenario
