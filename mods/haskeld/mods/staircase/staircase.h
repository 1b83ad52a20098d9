#pragma once
// The staircase package: its table `staircase` with the registrars of stairs, slabs, railings
// and catwalks.
#include <functional>
#include <string>
#include <vector>

#include "engine/content/defs.h"

namespace engine {
class Api;
}

namespace staircase {

struct Staircase {
  // style "classic" (also when empty) or "slim"; any other word gives a stair without boxes.
  std::function<void(const std::string& subname, const std::string& recipeitem, const engine::Groups& groups,
                     const std::vector<engine::Tile>& images, const std::string& description,
                     const engine::SoundSet& sounds, const std::string& style)>
      register_stair;
  std::function<void(const std::string& subname, const std::string& recipeitem, const engine::Groups& groups,
                     const std::vector<engine::Tile>& images, const std::string& description,
                     const engine::SoundSet& sounds)>
      register_slab;
  std::function<void(const std::string& subname, const std::string& recipeitem, const engine::Groups& groups,
                     const std::vector<engine::Tile>& images, const std::string& desc_stair,
                     const std::string& desc_slab, const engine::SoundSet& sounds, const std::string& style)>
      register_stair_and_slab;
  std::function<void(const std::string& subname, const engine::Groups& groups, const std::vector<engine::Tile>& images,
                     const std::string& word, const engine::SoundSet& sounds)>
      register_railings, register_catwalk;
  std::function<void(const std::string& subname)> register_railings_and_catwalk_crafts;
};

// The boxes of a railing or catwalk piece, and its selection boxes (empty: the drawn boxes).
struct Piece {
  const char* kind;
  const char* description;  // after the description word
  std::vector<engine::Box> boxes, selection;
  bool sunlight;
};
const std::vector<Piece>& railing_pieces();
const std::vector<Piece>& catwalk_pieces();

void load(engine::Api& api);
void define_stairs(engine::Api& api, Staircase& s);    // register_stair, register_slab, register_stair_and_slab
void define_railings(engine::Api& api, Staircase& s);  // the railing and catwalk registrars

}  // namespace staircase
