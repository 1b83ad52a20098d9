// The package's own beds.
#include "engine/api/api.h"
#include "games/quarnish/mods/beds/beds.h"

namespace beds {

namespace {

struct OwnBed {
  const char* name;
  const char* description;
  const char* look;  // prefix of the bed's images
  std::vector<engine::Box> bottom, top;
  std::vector<std::vector<std::string>> recipe;
};

}  // namespace

void load_beds(engine::Api&, Beds& b) {
  // Both beds lie over two blocks, the lower block at the foot; the selection covers both.
  const engine::Box mattress{-0.5, -0.5, -0.5, 0.5, 0.0625, 0.5};
  const engine::Box frame{-0.5, -0.5, -0.5, 0.5, -0.25, 0.5};
  const engine::Box cushion{-0.4375, -0.25, -0.5, 0.4375, 0, 0.5};
  const engine::Box headboard{-0.5, -0.25, 0.375, 0.5, 0.5, 0.5};
  const std::vector<std::string> wool(3, "group:wool"), wood(3, "group:wood");
  const OwnBed own[] = {
      {"beds:bed", "Simple Bed", "beds_simple", {mattress}, {mattress}, {wool, wood}},
      {"beds:fancy_bed", "Fancy Bed", "beds_fancy", {frame, cushion}, {frame, cushion, headboard},
       {{"group:stick", "", "group:stick"}, wool, wood}},
  };
  for (const OwnBed& o : own) {
    const std::string look = o.look;
    auto image = [&look](const char* part) { return look + "_" + part + ".png"; };
    BedDef def;
    def.description = o.description;
    def.inventory_image = def.wield_image = image("item");
    // Faces: top, bottom, +x, -x, +z (toward the head), -z.
    def.tiles.bottom = {image("foot_top"), "default_wood.png", image("foot_side"),
                        image("foot_side") + "^[transformfx", "default_wood.png", image("foot")};
    def.tiles.top = {image("head_top"), "default_wood.png", image("head_side"),
                     image("head_side") + "^[transformfx", image("head"), "default_wood.png"};
    def.nodebox.bottom = o.bottom;
    def.nodebox.top = o.top;
    def.selectionbox = {{-0.5, -0.5, -0.5, 0.5, 0.0625, 1.5}};
    def.recipe = o.recipe;
    b.register_bed(o.name, def);
  }
}

}  // namespace beds
