// Every recipe of the survival package, blocks included.
#include "engine/api/api.h"
#include "mods/survival-master/survival.h"

namespace survival {

using engine::CraftDef;
using engine::CraftType;

namespace {

// A shaped recipe (grid) or, with `items`, a shapeless one.
struct Grid {
  // May carry a count after a space, as in "default:stick 9"; without one the recipe gives a
  // single item.
  const char* output;
  // Rows from top to bottom, with an empty string for a cell that must stay empty.
  std::vector<std::vector<std::string>> grid;
  std::vector<std::string> items;
};

struct Cooking {
  const char* output;
  const char* input;
  double time;
  const char* leaves;  // what takes the input's place, or nullptr
};

// A machete: the blade material on the diagonal, the stick at the lower left.
std::vector<std::vector<std::string>> machete(const std::string& m) {
  return {{"", "", m}, {"", m, ""}, {"group:stick", "", ""}};
}

}  // namespace

// Registers the crafting grid recipes first and the cooking ones second. Both tables are local,
// and their text is copied into each CraftDef.
void load_recipes(engine::Api& api) {
  const std::string w = "group:wood", t = "default:tree", c = "default:cobble", l = "default:leaves";
  const std::string cl = "default:clay", st = "group:stick", co = "farming:cotton", wo = "group:wool";
  const std::string g = "default:grass_1";
  // Most machetes use the diagonal pattern, but the diamond one is an upgrade made from a finished
  // steel machete and a diamond. A barrel takes six wood and two trunks and breaks up into nine
  // sticks.
  const Grid grids[] = {
      {"survival:barrel", {{w, t, w}, {w, "", w}, {w, t, w}}, {}},
      {"default:stick 9", {}, {"survival:barrel"}},
      {"survival:sleeping_bag", {{wo, wo, wo}}, {}},
      {"survival:leafy_bed", {{l, "", l}, {l, l, l}}, {}},
      {"survival:spigot", {{cl, "", ""}, {cl, st, ""}, {cl, "", st}}, {}},
      {"survival:well_bottom", {{c, c, c}, {c, co, c}, {c, c, c}}, {}},
      {"survival:well_top", {{"", w, ""}, {w, co, w}, {st, co, st}}, {}},
      {"farming:cotton", {{g, g, g}, {g, g, g}, {g, g, g}}, {}},
      {"survival:machete_wood", machete(w), {}},
      {"survival:machete_steel", machete("default:steel_ingot"), {}},
      {"survival:machete_bronze", machete("default:bronze_ingot"), {}},
      {"survival:machete_diamond", {}, {"survival:machete_steel", "default:diamond"}},
      {"survival:machete_mese", machete("default:mese_crystal"), {}},
      {"survival:energy_bar",
       {{"default:apple", "default:apple", "default:apple"},
        {"survival:sugar", "survival:sugar", "survival:sugar"},
        {"farming:seed_wheat", "farming:seed_wheat", "farming:seed_wheat"}},
       {}},
      {"survival:raw_kabob",
       {{"survival:mussel_raw", "survival:mussel_raw", "survival:mussel_raw"},
        {"survival:oyster_raw", "survival:oyster_raw", "survival:oyster_raw"},
        {st, "", ""}},
       {}},
      {"survival:salt 9", {}, {"survival:salt_lump"}},
  };
  for (const Grid& r : grids) {
    CraftDef d;
    // The item list alone decides the kind. The barrel row has no items and becomes shaped; the
    // stick row lists "survival:barrel" and becomes shapeless with an empty grid. A row that
    // filled both would count as shapeless.
    d.type = r.items.empty() ? CraftType::shaped : CraftType::shapeless;
    d.output = r.output;
    d.recipe = r.grid;
    d.items = r.items;
    api.register_craft(std::move(d));
  }
  // Some inputs come from the grids above: a raw kabob needs three mussels, three oysters and a
  // stick, then cooks for 7.
  const Cooking cooking[] = {
      {"survival:slug_cooked", "survival:slug_raw", 1, nullptr},
      {"survival:cricket_cooked", "survival:cricket_raw", 1, nullptr},
      {"survival:worm_cooked", "survival:worm_raw", 1, nullptr},
      {"survival:centipede_cooked", "survival:centipede_raw", 1, nullptr},
      {"survival:milipede_cooked", "survival:milipede_raw", 1, nullptr},
      {"survival:oyster_cooked", "survival:oyster_raw", 3, "survival:shell"},
      {"survival:mussel_cooked", "survival:mussel_raw", 3, "survival:shell"},
      {"survival:sugar", "survival:bucket_sap", 30, "bucket:bucket_empty"},
      {"survival:cooked_kabob", "survival:raw_kabob", 7, nullptr},
  };
  for (const Cooking& k : cooking) {
    CraftDef d;
    d.type = CraftType::cooking;
    d.output = k.output;
    d.items = {k.input};
    d.cooktime = k.time;
    // The pair maps the input to what remains of it, so cooking sap into sugar gives the bucket
    // back and an oyster leaves its shell. A null entry adds no replacement.
    if (k.leaves) d.replacements = {{k.input, k.leaves}};
    api.register_craft(std::move(d));
  }
}

}  // namespace survival
