#pragma once
// The pack's three crops share one shape: an item planted through the farming package's seed
// placement, a row of stage blocks with drop tables, and a growth action on wet soil.
#include <string>
#include <vector>

#include "engine/content/defs.h"

namespace engine {
class Api;
}

namespace solvenna {

struct CropDrop {
  const char* item;  // item string with its count
  int rarity;        // 1 in rarity; 0 always
};

struct Crop {
  const char* group;         // the crop group, its level the stage
  const char* stage_prefix;  // stage blocks: <prefix><n>
  const char* image_prefix;  // stage images: <prefix><n>.png
  const char* grow_prefix;   // the names growth writes (aliases of the stages)
  int stages;
  bool waving;
  int min_light;
  double interval;
  int chance;
  // drops[n - 1]: what stage n gives; every entry that comes up is given.
  std::vector<std::vector<CropDrop>> drops;
  // The item that plants the first stage.
  const char* item;
  const char* item_description;
  const char* item_image;
  bool in_creative;
  double hp;  // eaten on use; 0: not edible
};

// Registers the item, the stages and (unless the farming edition is "drellon") the growth action.
void register_crop(engine::Api& api, const Crop& crop);

}  // namespace solvenna
