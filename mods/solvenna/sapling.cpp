// register_sapling, place_tree, the fourteen saplings and their growth on their own ground.
#include <map>

#include "engine/mapgen/schematic.h"
#include "engine/world/world.h"
#include "mods/solvenna/common.h"
#include "mods/solvenna/saplings.h"
#include "mods/solvenna/solvenna.h"

namespace solvenna {

using namespace engine;

// Fills two slots of the shared table, then registers the saplings and their growth through them.
// The callbacks keep pointers to api and s, so both must outlive them.
void load_sapling(Api& api, Solvenna& s) {
  Api* a = &api;
  s.register_sapling = [a](const std::string& name, const std::string& description, const std::string& image) {
    // The first registration of a name wins; a second call changes nothing.
    if (a->registry().registered(name)) return;
    NodeDef d = plant(description, image);
    d.sunlight_propagates = true;
    d.walkable = false;
    d.selection_box = low_box();
    d.groups = {{"snappy", 2}, {"dig_immediate", 3}, {"flammable", 2}, {"solvenna_sapling", 1}, {"attached_node", 1}};
    d.sounds = sounds(*a, Snd::plain);
    a->register_node(name, std::move(d));
  };
  Solvenna* self = &s;
  // The file is read before the sapling goes: a tree that cannot be grown leaves it standing.
  s.place_tree = [a, self](Pos pos, int ox, int oz, const std::string& name) {
    std::shared_ptr<Schematic> schem = self->schematic(*a, name);
    if (!schem) return;
    // The sapling is cleared first, so the tree is placed over air at that spot.
    a->map().set_node(pos, Node(CONTENT_AIR));
    PlaceOptions opt;
    opt.rotation = Rotation::r0;
    // The corner lies below the sapling's x and z by the offset: with redwood's 9, a sapling at x
    // 100 gives corner 91.
    place_schematic_on_map(a->map(), a->registry(), *schem, pos - Pos{ox, 0, oz}, opt);
  };

  std::map<std::string, const SaplingRow*> rows;
  for (const SaplingRow& r : kSaplings) {
    s.register_sapling(r.name, r.description, r.image);
    // Points into kSaplings, which lives as long as the program; the callback takes its own copy
    // of the map.
    rows[r.name] = &r;
  }

  register_action(api, "sapling growth", {"group:solvenna_sapling"}, {}, 20, 25, [a, self, rows](Pos p, Node n) {
    auto it = rows.find(a->registry().node_name(n.content));
    // The group also admits saplings registered elsewhere through register_sapling. Without a row
    // they do not grow.
    if (it == rows.end()) return;
    const SaplingRow& r = *it->second;
    if (name_at(*a, p - Pos{0, 1, 0}) != r.ground) return;
    if (self->place_tree) self->place_tree(p, r.offset, r.offset, r.schematic);
  });
}

}  // namespace solvenna
