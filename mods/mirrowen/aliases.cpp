// Names of related packages, old one-word names and former base names, kept as aliases onto
// the castle set's shapes and blocks and onto base items. Every name is persisted in worlds.
#include "engine/api/api.h"
#include "mods/mirrowen/mirrowen.h"

namespace mirrowen {

using namespace engine;

namespace {

using Pair = std::pair<const char*, const char*>;  // target, alias

// The 27 shape names: slabs, then stairs, panels and microblocks.
const std::pair<const char*, std::vector<const char*>> kPatterns[] = {
    {"slab_",
     {"", "_inverted", "_wall", "_quarter", "_quarter_inverted", "_quarter_wall", "_three_quarter",
      "_three_quarter_inverted", "_three_quarter_wall"}},
    {"stair_",
     {"", "_inverted", "_wall", "_wall_half", "_wall_half_inverted", "_half", "_half_inverted", "_right_half",
      "_right_half_inverted", "_inner", "_inner_inverted", "_outer", "_outer_inverted"}},
    {"panel_", {"_bottom", "_top", "_vertical"}},
    {"micro_", {"_bottom", "_top"}},
};

// Registers one alias per shape, 27 in all, for a single material word of one package. The old and
// new words are separate arguments because some materials have a different word in the castle set;
// pass the same word twice when only the package part differs. Each name built here carries a
// shape prefix, so the plain full block is not covered and needs its own entry in a table of whole
// names such as kCastleItems.
void register_mirrowen_alias(Api& api, const std::string& package, const std::string& old_word,
                             const std::string& new_word) {
  // The material word goes between prefix and suffix. With package "kelterin", old word
  // "stonesquare" and new word "stone_tile", the pair "slab_" and "_wall" gives the alias
  // "kelterin:slab_stonesquare_wall" onto "mirrowen:slab_stone_tile_wall". An empty suffix gives
  // the basic shape, "kelterin:slab_stonesquare". Both sides take the same prefix and suffix, so
  // an alias keeps its shape and position, and an entry added to kPatterns adds one alias for
  // every material of both packages.
  for (const auto& [prefix, suffixes] : kPatterns)
    for (const char* suffix : suffixes)
      api.register_alias(package + ":" + prefix + old_word + suffix, std::string("mirrowen:") + prefix + new_word + suffix);
}

// Whole item names of the four basic castle blocks. The target stands first, so a target may
// repeat while each alias appears once: "mirrowen:mirrowenwood" is reached from both
// "kelterin:mirrowenwood" and the bare "mirrowenwood".
const Pair kFirst[] = {
    {"mirrowen:mirrowenwood", "kelterin:mirrowenwood"}, {"mirrowen:mirrowenstone", "default:mirrowenstone"},
    {"mirrowen:mirrowenwood", "mirrowenwood"},          {"mirrowen:mirrowenstone", "mirrowenstone"},
    {"mirrowen:redblock", "redblock"},                  {"mirrowen:blackblock", "blackblock"},
};

// Material words that are the same in the old package and in the castle set, so one word serves as
// both old and new. Every word here must have shapes under "mirrowen:", since 27 aliases are made
// from it without any check that the targets exist.
const char* const kGrenwick[] = {"mirrowenwood", "mirrowenstone", "redblock",    "blackblock", "stone",
                                 "wood",         "cobble",        "brick",       "sandstone",  "glass",
                                 "tree",         "jungletree",    "desert_stone", "steelblock", "mossycobble"};

// Unlike the other Pair tables, the old name comes first here and the new one second, and the
// entries are bare material words without package or shape. Swapping a pair such as "stonesquare",
// "stone_tile" would register aliases under the wrong names and point them at the wrong shapes.
// Pairs with two equal words are still needed, because the package part of the name changes even
// when the word does not.
const Pair kKelterin[] = {  // old word, new word
    {"mirrowenwood", "mirrowenwood"},
    {"mirrowenstone", "mirrowenstone"},
    {"redblock", "redblock"},
    {"blackblock", "blackblock"},
    {"plankstone", "plankstone"},
    {"coalstone", "coalstone"},
    {"junglewood", "junglewood"},
    {"stonebrick", "stonebrick"},
    {"circlestonebrick", "circlestonebricks"},
    {"ironstone", "ironstone"},
    {"coalglass", "coalglass"},
    {"ironglass", "ironglass"},
    {"glowglass", "glowglass"},
    {"superglowglass", "superglowglass"},
    {"coalchecker", "coalchecker"},
    {"ironchecker", "ironchecker"},
    {"cactuschecker", "cactuschecker"},
    {"ironstonebrick", "ironstonebricks"},
    {"stonesquare", "stone_tile"},
    {"splitstonesquare", "split_stone_tile"},
    {"woodtile", "wood_tile"},
    {"woodtile_centered", "wood_tile_centered"},
    {"woodtile_full", "wood_tile_full"},
};

// Whole items, target first, which the shape patterns cannot produce: full blocks, glass, fences,
// rope and tools. An alias without a colon is the complete old name and not a material word, so
// "stonesquare" and "kelterin:stonesquare" need separate entries. Several spellings may share one
// target, as the five that lead to "mirrowen:stone_tile" do.
const Pair kCastleItems[] = {
    {"mirrowen:stone_tile", "stonesquare"},
    {"mirrowen:stone_tile", "stonesquares"},
    {"mirrowen:stone_tile", "stone_square"},
    {"mirrowen:stone_tile", "stone_squares"},
    {"mirrowen:stone_tile", "kelterin:stonesquare"},
    {"mirrowen:split_stone_tile", "splitstonesquare"},
    {"mirrowen:split_stone_tile", "splitstonesquares"},
    {"mirrowen:split_stone_tile", "split_stone_square"},
    {"mirrowen:split_stone_tile", "split_stone_squares"},
    {"mirrowen:split_stone_tile", "split_stonesquare"},
    {"mirrowen:split_stone_tile", "split_stonesquares"},
    {"mirrowen:split_stone_tile", "kelterin:splitstonesquare"},
    {"mirrowen:circlestonebricks", "kelterin:circlestonebrick"},
    {"mirrowen:circlestonebricks", "kelterin:circle_stone_bricks"},
    {"mirrowen:ironstonebricks", "ironstone"},
    {"mirrowen:ironstonebricks", "kelterin:ironstonebrick"},
    {"mirrowen:ironstone", "kelterin:ironstone"},
    {"mirrowen:coalstone", "coalstone"},
    {"mirrowen:coalstone", "kelterin:coalstone"},
    {"mirrowen:coalglass", "coalglass"},
    {"mirrowen:coalglass", "kelterin:coalglass"},
    {"mirrowen:ironglass", "ironglass"},
    {"mirrowen:ironglass", "kelterin:ironglass"},
    {"mirrowen:superglowglass", "superglowglass"},
    {"mirrowen:superglowglass", "kelterin:superglowglass"},
    {"mirrowen:plankstone", "plankstone"},
    {"mirrowen:plankstone", "kelterin:plankstone"},
    {"mirrowen:cactuschecker", "cactuschecker"},
    {"mirrowen:cactuschecker", "kelterin:cactuschecker"},
    {"mirrowen:coalchecker", "coalchecker"},
    {"mirrowen:coalchecker", "kelterin:coalchecker"},
    {"mirrowen:ironchecker", "ironchecker"},
    {"mirrowen:ironchecker", "kelterin:ironchecker"},
    {"mirrowen:junglewood", "kelterin:junglewood"},
    {"mirrowen:cleanglass", "kelterin:cleanglass"},
    {"mirrowen:emptybookshelf", "kelterin:emptybookshelf"},
    {"mirrowen:trapstone", "kelterin:trapstone"},
    {"mirrowen:trapglass", "kelterin:trapglass"},
    {"mirrowen:fence_junglewood", "kelterin:fence_junglewood"},
    {"mirrowen:horizontaltree", "kelterin:horizontaltree"},
    {"mirrowen:allfacestree", "kelterin:allfacestree"},
    {"mirrowen:rope", "kelterin:rope"},
    {"mirrowen:wood_tile", "kelterin:wood_tile"},
    {"mirrowen:wood_tile_full", "kelterin:wood_tile_full"},
    {"mirrowen:wood_tile_center", "kelterin:wood_tile_center"},
    {"mirrowen:sweeper", "kelterin:sweeper"},
    {"mirrowen:junglestick", "kelterin:junglestick"},
};

// Old names that lead to items of the base package instead of the castle set, target first. Tools
// with "iron" in the name go to the steel tools, as "ironpick" to "default:pick_steel", but the
// bare "iron" goes to the lump and "steel" to the ingot.
const Pair kBaseItems[] = {
    {"default:stonebrick", "kelterin:stone_bricks"},
    {"default:stonebrick", "kelterin:stonebrick"},
    {"default:stonebrick", "stonebrick"},
    {"default:stonebrick", "stonebricks"},
    {"default:stonebrick", "stone_brick"},
    {"default:stonebrick", "stone_bricks"},
    {"default:pick_wood", "woodpick"},
    {"default:pick_wood", "woodenpick"},
    {"default:pick_stone", "stonepick"},
    {"default:pick_steel", "steelpick"},
    {"default:pick_steel", "ironpick"},
    {"default:pick_mese", "mesepick"},
    {"default:axe_wood", "woodaxe"},
    {"default:axe_wood", "woodenaxe"},
    {"default:axe_stone", "stoneaxe"},
    {"default:axe_steel", "steelaxe"},
    {"default:axe_steel", "ironaxe"},
    {"default:shovel_wood", "woodshovel"},
    {"default:shovel_wood", "woodenshovel"},
    {"default:shovel_stone", "stoneshovel"},
    {"default:shovel_steel", "steelshovel"},
    {"default:shovel_steel", "ironshovel"},
    {"default:sword_wood", "woodsword"},
    {"default:sword_wood", "woodensword"},
    {"default:sword_stone", "stonesword"},
    {"default:sword_steel", "steelsword"},
    {"default:sword_steel", "ironsword"},
    {"default:dirt_with_grass", "grass"},
    {"default:dirt_with_grass", "grassblock"},
    {"default:dirt_with_grass", "grass_block"},
    {"default:dirt_with_grass_footsteps", "grassfootsteps"},
    {"default:dirt_with_grass_footsteps", "grass_footsteps"},
    {"default:stick", "stick"},
    {"default:sign_wall", "sign"},
    {"default:fence_wood", "fence"},
    {"default:coal_lump", "coal"},
    {"default:iron_lump", "iron"},
    {"default:clay_lump", "clay"},
    {"default:steel_ingot", "steel"},
    {"default:steelblock", "steel_block"},
};

}  // namespace

// Feeds the five tables to the registry. The two word tables go through the shape patterns and
// give 15 × 27 = 405 and 23 × 27 = 621 aliases; the other three give one alias per entry.
void load_aliases(Api& api) {
  // The tables hold target then alias, while register_alias takes the alias first, so the bindings
  // are passed in swapped order.
  for (auto [target, alias] : kFirst) api.register_alias(alias, target);
  for (const char* word : kGrenwick) register_mirrowen_alias(api, "grenwick", word, word);
  // The bindings follow this table's own order, old word then new word, and are passed on
  // unswapped.
  for (auto [old_word, new_word] : kKelterin) register_mirrowen_alias(api, "kelterin", old_word, new_word);
  for (auto [target, alias] : kCastleItems) api.register_alias(alias, target);
  for (auto [target, alias] : kBaseItems) api.register_alias(alias, target);
}

}  // namespace mirrowen
