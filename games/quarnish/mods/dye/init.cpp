// The dyes other packages' recipes take and give.
#include "games/quarnish/mods/dye/dye.h"

#include "engine/api/api.h"

namespace dye {

namespace {
// `name` goes into the item name, the image file and the colour group, so changing it changes all
// three.
struct Colour {
  const char* name;
  const char* description;
};
constexpr Colour kColours[] = {
    {"dark_green", "Dark Green Dye"}, {"cyan", "Cyan Dye"},   {"orange", "Orange Dye"},
    {"pink", "Pink Dye"},             {"green", "Green Dye"}, {"yellow", "Yellow Dye"},
};
}  // namespace

void load(engine::Api& api) {
  for (const Colour& c : kColours) {
    engine::ItemDef d;
    d.description = c.description;
    d.inventory_image = std::string("dye_") + c.name + ".png";
    // `cyan` gives `dye:cyan` the groups `dye` and `color_cyan`: one shared by the whole table,
    // one for its own colour.
    d.groups = {{"dye", 1}, {std::string("color_") + c.name, 1}};
    api.register_craftitem(std::string("dye:") + c.name, std::move(d));
  }
}

}  // namespace dye
