#pragma once
// The shape tables of the castle set and its two placement rules (used by the registrars and
// by tests).
#include <optional>
#include <string>
#include <vector>

#include "mods/mirrowen/mirrowen.h"

namespace mirrowen {

struct Shape {
  const char* suffix;
  std::vector<engine::Box> boxes;
  double size;       // volume, a fraction of a block
  const char* drop;  // null: itself; else this suffix of the same family, named by the drop sub-name
  const char* twin;  // the ceiling twin's suffix, or null
  int merge = 0;     // slab merging: -1 partner below the target cell, +1 above, 0 none
  bool horizontal_slab = false;  // stores a facing only when the facing mode keeps one
};

struct MergeRow {
  const char* placed;
  const char* partner;
  const char* result;  // "=" the material's full block
};

const std::vector<Shape>& stair_shapes();
const std::vector<Shape>& slab_shapes();
const std::vector<Shape>& panel_shapes();
const std::vector<Shape>& micro_shapes();
const std::vector<MergeRow>& merge_rows();

std::string shape_name(const std::string& modname, const std::string& family, const std::string& subname,
                       const std::string& suffix);

engine::ItemStack place_ceiling_twin(engine::Api& api, engine::ItemStack stack, engine::ObjectPtr placer,
                                     const engine::PointedThing& pt, const std::string& twin);
engine::ItemStack place_merging(engine::Api& api, engine::ItemStack stack, engine::ObjectPtr placer,
                                const engine::PointedThing& pt, const Material& m, const std::string& placed_suffix,
                                int partner_dy);

}  // namespace mirrowen
