// Start-up of the wool package: the wool blocks, in the order of the colour table.
#include "games/quarnish/mods/wool/wool.h"

#include <string>

#include "engine/api/api.h"
#include "games/quarnish/mods/default/default.h"

namespace wool {

namespace {

struct Colour {
  const char* word;
  const char* name;
};
// The colours that other packages name: white for sheep, the armchair colours for furniture.
constexpr Colour kColours[] = {
    {"white", "White"}, {"black", "Black"},   {"yellow", "Yellow"},         {"red", "Red"},
    {"violet", "Violet"}, {"blue", "Blue"}, {"dark_green", "Dark Green"},
};

}  // namespace

void load(engine::Api& api) {
  const default_::Default* base = api.tables().find<default_::Default>("default");
  for (const Colour& c : kColours) {
    engine::NodeDef d;
    const std::string image = std::string("wool_") + c.word + ".png";
    d.description = std::string(c.name) + " Wool";
    d.tiles = {image};
    d.set_ground_content(false);
    d.groups = {{"snappy", 2}, {"choppy", 2}, {"oddly_breakable_by_hand", 3}, {"flammable", 3}, {"wool", 1}};
    if (base && base->node_sound_defaults) d.sounds = base->node_sound_defaults({});
    api.register_node(std::string("wool:") + c.word, std::move(d));
  }
}

}  // namespace wool
