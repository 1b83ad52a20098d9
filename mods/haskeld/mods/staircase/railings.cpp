// Railings and catwalks: thin box-drawn pieces built from one table of floor plate, posts and
// rails, with their recipes.
#include "engine/api/api.h"
#include "mods/haskeld/mods/staircase/staircase.h"

namespace staircase {

using namespace engine;

namespace {

// Rails of the railings (height 0.2 to 0.3) and the support strips above them (0.3 to 0.5).
constexpr Box kBackRail{-0.5, 0.2, 0.35, 0.5, 0.3, 0.5};
// The side rails end at z 0.35, where the back rail begins, so the boxes meet without overlapping.
constexpr Box kLeftRail{-0.5, 0.2, -0.5, -0.35, 0.3, 0.35};
constexpr Box kRightRail{0.35, 0.2, -0.5, 0.5, 0.3, 0.35};
// The strips are 0.1 thick where the rails are 0.15, so the side strips run on to z 0.4 before
// they meet the back one.
constexpr Box kBackStrip{-0.5, 0.3, 0.4, 0.5, 0.5, 0.5};
constexpr Box kLeftStrip{-0.5, 0.3, -0.5, -0.4, 0.5, 0.4};
constexpr Box kRightStrip{0.4, 0.3, -0.5, 0.5, 0.5, 0.4};
// Posts run from the block's bottom at -0.5 up to 0.2, the underside of the rails. The two left
// ones are 0.1 wide, the right one 0.05.
constexpr Box kPostBackL{-0.5, -0.5, 0.4, -0.4, 0.2, 0.5};
constexpr Box kPostBackR{0.45, -0.5, 0.4, 0.5, 0.2, 0.5};
constexpr Box kPostFrontL{-0.5, -0.5, -0.5, -0.4, 0.2, -0.45};

// Catwalks: the floor plate, corner posts, and hand rails at height 0.2 to 0.3.
constexpr Box kFloor{-0.5, -0.5, -0.5, 0.5, -0.45, 0.5};
constexpr Box kCatSelection{-0.5, -0.5, -0.5, 0.5, 0.3, 0.5};
// These posts stand on the floor plate, whose top is at -0.45, and end at 0.2 under the hand
// rails; they are 0.05 square.
const std::vector<Box> kCornerPosts = {{-0.5, -0.45, 0.45, -0.45, 0.2, 0.5},
                                       {0.45, -0.45, 0.45, 0.5, 0.2, 0.5},
                                       {-0.5, -0.45, -0.5, -0.45, 0.2, -0.45},
                                       {0.45, -0.45, -0.5, 0.5, 0.2, -0.45}};
// Same as the corner posts except at the front, where the two are 0.1 wide instead of 0.05.
const std::vector<Box> kDeadEndPosts = {{-0.5, -0.45, 0.45, -0.45, 0.2, 0.5},
                                        {0.45, -0.45, 0.45, 0.5, 0.2, 0.5},
                                        {-0.5, -0.45, -0.5, -0.4, 0.2, -0.45},
                                        {0.4, -0.45, -0.5, 0.5, 0.2, -0.45}};
// The arguments go x1, x2, z1, z2, unlike a Box, which lists one corner and then the other:
// rail(-0.5, -0.4, -0.5, 0.5) gives {-0.5, 0.2, -0.5, -0.4, 0.3, 0.5}.
constexpr Box rail(double x1, double x2, double z1, double z2) { return {x1, 0.2, z1, x2, 0.3, z2}; }
constexpr Box kRailMinusX = rail(-0.5, -0.4, -0.5, 0.5), kRailPlusX = rail(0.4, 0.5, -0.5, 0.5);
constexpr Box kRailFront = rail(-0.5, 0.5, -0.5, -0.4);
// Short rail ends for corners that no full rail reaches, so that the post there is still topped.
constexpr Box kCornerBackL = rail(-0.5, -0.4, 0.4, 0.5), kCornerBackR = rail(0.4, 0.5, 0.4, 0.5);
constexpr Box kCornerFrontL = rail(-0.5, -0.4, -0.5, -0.4), kCornerFrontR = rail(0.4, 0.5, -0.5, -0.4);

// Joins the floor plate, the posts and the rails into one box list; a straight catwalk gets 1 + 4
// + 2 = 7 boxes.
std::vector<Box> catwalk(std::vector<Box> rails, const std::vector<Box>& posts = kCornerPosts) {
  std::vector<Box> out = {kFloor};
  out.insert(out.end(), posts.begin(), posts.end());
  out.insert(out.end(), rails.begin(), rails.end());
  return out;
}

// Registers one block per piece; within a call they differ only in name, text, boxes and sunlight.
// With subname "metal" and word "black metal", the first railing becomes
// "staircase:railing_metal", described as "black metal railing". The piece descriptions begin with
// a space for this joining.
void register_pieces(Api& api, const std::vector<Piece>& pieces, const std::string& subname, const Groups& groups,
                     const std::vector<Tile>& images, const std::string& word, const SoundSet& sounds) {
  for (const Piece& p : pieces) {
    NodeDef d;
    d.description = word + p.description;
    d.drawtype = DrawType::nodebox;
    d.tiles = images;
    d.groups = groups;
    d.sounds = sounds;
    d.paramtype = ParamType::light;
    d.paramtype2 = ParamType2::facedir;
    d.sunlight_propagates = p.sunlight;
    d.set_ground_content(true);
    d.node_box = NodeBox::fixed_box(p.boxes);
    // An empty selection means that the drawn boxes themselves are what a player points at.
    d.selection_box = NodeBox::fixed_box(p.selection.empty() ? p.boxes : p.selection);
    api.register_node(std::string("staircase:") + p.kind + "_" + subname, std::move(d));
  }
}

struct Recipe {
  int count;
  const char* output;  // piece kind
  const char* grid;    // R rail, F floor, L railing, C corner railing, H dead-end railing
};

void register_recipes(Api& api, const std::string& subname, const std::vector<Recipe>& recipes) {
  // Turns one grid token into an item name. Tokens not listed fall through to the last line, which
  // is how "leftcatwalk" becomes "staircase:leftcatwalk_metal"; a mistyped letter would likewise
  // give an item name here, not an error.
  auto cell = [&](const std::string& t) -> std::string {
    if (t == "R") return "haskeld:stick_" + subname;
    if (t == "F") return "staircase:slab_" + subname;
    if (t == "L") return "staircase:railing_" + subname;
    if (t == "C") return "staircase:crailing_" + subname;
    if (t == "H") return "staircase:hrailing_" + subname;
    if (t == ".") return "";
    return "staircase:" + t + "_" + subname;  // a piece of the same subname
  };
  for (const Recipe& r : recipes) {
    CraftDef c;
    // The count follows the name after a space, as in "staircase:catwalk_metal 3".
    c.output = std::string("staircase:") + r.output + "_" + subname + " " + std::to_string(r.count);
    c.recipe = parse_grid(r.grid, cell);
    api.register_craft(std::move(c));
  }
}

}  // namespace

// Built on the first call and shared after that, so the returned reference stays valid. The plain
// railing and the corner piece have a selection of one solid box per side, so the gap under the
// rail can be pointed at too; the other pieces use their drawn boxes.
const std::vector<Piece>& railing_pieces() {
  static const std::vector<Piece> t = {
      {"railing", " railing", {kBackRail, {-0.5, -0.5, 0.4, -0.45, 0.2, 0.5}, kPostBackR}, {{-0.5, -0.5, 0.35, 0.5, 0.3, 0.5}}, true},
      {"urailing", " railing (support piece)", {kBackStrip}, {}, true},
      {"crailing", " railing (corner piece)", {kBackRail, kLeftRail, kPostBackL, kPostBackR, kPostFrontL},
       {{-0.5, -0.5, 0.35, 0.5, 0.3, 0.5}, {-0.5, -0.5, -0.5, -0.35, 0.3, 0.35}}, true},
      {"ucrailing", " railing (corner support piece)", {kBackStrip, kLeftStrip}, {}, true},
      {"hrailing", " railing (dead-end piece)",
       {kBackRail, kLeftRail, kRightRail, kPostBackL, {0.4, -0.5, 0.4, 0.5, 0.2, 0.5}, kPostFrontL,
        {0.4, -0.5, -0.5, 0.5, 0.2, -0.45}},
       {}, false},
      {"uhrailing", " railing (dead-end support piece)", {kBackStrip, kLeftStrip, kRightStrip}, {}, true},
  };
  return t;
}

// Rails close the sides that are not walked through: the straight piece is open at both z ends,
// the left turn at +x and +z, the right turn at -x and +z, the T junction everywhere but -z. In
// the dead end, open at -z, the side rails stop at z 0.4, where the back rail starts.
const std::vector<Piece>& catwalk_pieces() {
  static const std::vector<Piece> t = {
      {"supcatwalk", " catwalk side piece", {{-0.1, -0.5, -0.1, 0.1, -0.45, 0.5}, {-0.1, -0.45, -0.1, 0.1, 0.5, 0.1}}, {},
       false},
      {"catwalk", " catwalk", catwalk({kRailMinusX, kRailPlusX}), {kCatSelection}, false},
      {"leftcatwalk", " catwalk (left turn)", catwalk({kRailFront, kRailMinusX, kCornerBackR}), {kCatSelection}, false},
      {"rightcatwalk", " catwalk (right turn)", catwalk({kRailFront, kRailPlusX, kCornerBackL}), {kCatSelection}, false},
      {"tjuncatwalk", " catwalk (T junction)", catwalk({kRailFront, kCornerBackL, kCornerBackR}), {kCatSelection}, false},
      {"crosscatwalk", " catwalk (crossing)", catwalk({kCornerFrontL, kCornerBackL, kCornerFrontR, kCornerBackR}),
       {kCatSelection}, false},
      {"deadcatwalk", " catwalk (dead end)",
       catwalk({rail(-0.5, 0.5, 0.4, 0.5), rail(-0.5, -0.4, -0.5, 0.4), rail(0.4, 0.5, -0.5, 0.4)}, kDeadEndPosts),
       {kCatSelection}, false},
  };
  return t;
}

// Sets three functions in the table and registers no block itself. They keep the Api pointer, so
// they may be called only while that Api exists.
void define_railings(Api& api, Staircase& s) {
  Api* a = &api;
  // Registers six pieces and their recipes for one material. The corner piece has two mirrored
  // grids, and a support piece is made from one matching full piece. R needs an item named
  // "haskeld:stick_" plus the subname, which has to come from elsewhere.
  s.register_railings = [a](const std::string& subname, const Groups& groups, const std::vector<Tile>& images,
                            const std::string& word, const SoundSet& sounds) {
    register_pieces(*a, railing_pieces(), subname, groups, images, word, sounds);
    register_recipes(*a, subname,
                     {{1, "railing", "R R R"},
                      {1, "crailing", "R R R / R . . / R . ."},
                      {1, "crailing", "R R R / . . R / . . R"},
                      {1, "hrailing", "R R R / R . R / R . R"},
                      {1, "urailing", "L"},
                      {1, "uhrailing", "H"},
                      {1, "ucrailing", "C"}});
  };
  // F in these grids is the slab of the same subname, so the slab of that material has to be
  // registered as well. The T junction has a grid for each of four directions, and left and right
  // turns convert into each other one for one.
  s.register_catwalk = [a](const std::string& subname, const Groups& groups, const std::vector<Tile>& images,
                           const std::string& word, const SoundSet& sounds) {
    register_pieces(*a, catwalk_pieces(), subname, groups, images, word, sounds);
    register_recipes(*a, subname,
                     {{3, "catwalk", "R F R / R F R / R F R"},
                      {3, "catwalk", "R R R / F F F / R R R"},
                      {3, "tjuncatwalk", "R F R / F F F / R R R"},
                      {3, "tjuncatwalk", "R F R / R F F / R F R"},
                      {3, "tjuncatwalk", "R R R / F F F / R F R"},
                      {3, "tjuncatwalk", "R F R / F F R / R F R"},
                      {3, "crosscatwalk", "R F R / F F F / R F R"},
                      {3, "rightcatwalk", "R R R / R F F / R F R"},
                      {3, "leftcatwalk", "R R R / F F R / R F R"},
                      {2, "deadcatwalk", "R R R / R F R / R F R"},
                      {1, "rightcatwalk", "leftcatwalk"},
                      {1, "leftcatwalk", "rightcatwalk"},
                      {1, "supcatwalk", "R . / R . / R R"}});
  };
  // Further recipes, with finished railings among the ingredients. Both functions above should be
  // called with the same subname too, since their pieces are the ingredients and results here. The
  // turns have two grids each, one being the other rotated by half a turn: "C . . / . F F / . F R"
  // becomes "R F . / F F . / . . C".
  s.register_railings_and_catwalk_crafts = [a](const std::string& subname) {
    register_recipes(*a, subname,
                     {{2, "deadcatwalk", "H / F / F"},
                      {3, "leftcatwalk", "C . . / . F F / . F R"},
                      {3, "rightcatwalk", ". . C / F F . / R F ."},
                      {3, "leftcatwalk", "R F . / F F . / . . C"},
                      {3, "rightcatwalk", ". F R / . F F / C . ."},
                      {3, "catwalk", ". F . / L F L / . F ."},
                      {3, "catwalk", ". L . / F F F / . L ."},
                      {3, "tjuncatwalk", ". L . / F F F / R F R"},
                      {3, "tjuncatwalk", "R F R / F F F / . L ."},
                      {3, "tjuncatwalk", ". F R / L F F / . F R"},
                      {3, "tjuncatwalk", "R F . / F F L / R F ."}});
  };
}

}  // namespace staircase
