// Crafting. Recipes are compiled (names resolved, grids trimmed) into buckets keyed on the kind,
// the trimmed shape and one anchor ingredient, so a lookup checks only the few recipes that
// share the input's shape and hold one of its items (or groups) at the anchor.
#include "engine/content/craft.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "engine/content/registry.h"
#include "engine/core/numtext.h"

namespace engine {

namespace {

// One recipe cell or ingredient: empty, one item, or an item of every listed group.
struct Token {
  enum class Kind { empty, item, group } kind = Kind::empty;
  std::string name;                 // item: resolved through the registry when compiled
  std::vector<std::string> groups;  // group: all are required
};

constexpr std::string_view kGroupPrefix = "group:";

// Syntax only; names are resolved later because recipes may name items not registered yet.
std::optional<Token> parse_token(std::string_view s) {
  // Blank text is a sound, empty token, while nullopt means bad syntax. Callers that need a real
  // ingredient test for Kind::empty themselves.
  s = trim(s);
  Token t;
  if (s.empty()) return t;
  if (s.substr(0, kGroupPrefix.size()) == kGroupPrefix) {
    t.kind = Token::Kind::group;
    std::string_view rest = s.substr(kGroupPrefix.size());
    while (true) {
      size_t comma = rest.find(',');
      std::string_view g = trim(rest.substr(0, comma));
      // A missing name, as in "group:" or "group:wood,", spoils the whole token. A group token
      // therefore holds at least one group, which index() relies on when it reads groups[0].
      if (g.empty()) return std::nullopt;
      t.groups.emplace_back(g);
      if (comma == std::string_view::npos) break;
      rest = rest.substr(comma + 1);
    }
    return t;
  }
  ItemStack st = ItemStack::from_string(s);  // a count in a cell is tolerated and ignored
  if (st.empty()) return std::nullopt;
  t.kind = Token::Kind::item;
  t.name = std::move(st.name);
  return t;
}

// One input slot, resolved once per lookup.
struct Slot {
  // Views either the name in the registry's definition or `own` of the same slot, so a Slot must
  // stay where it is once this is set.
  std::string_view name;  // resolved; empty for an empty slot
  const ItemDef* def = nullptr;
  std::string own;  // backs `name` for an unregistered item
};

// A group listed with level 0 counts as not being in it, and an unregistered item, having no
// definition, is in no group.
bool has_group(const ItemDef* d, const std::string& g) {
  if (!d) return false;
  auto it = d->groups.find(g);
  return it != d->groups.end() && it->second != 0;
}

// Names are compared as they stand, so the token and the slot must both have gone through the
// registry's aliases before. An empty slot has no definition and so fails a group token too.
bool accepts(const Token& t, const Slot& s) {
  switch (t.kind) {
    case Token::Kind::empty: return s.name.empty();
    case Token::Kind::item: return !s.name.empty() && s.name == t.name;
    case Token::Kind::group:
      for (const auto& g : t.groups)
        if (!has_group(s.def, g)) return false;
      return true;
  }
  return false;
}

// Folds one value into a running key. The order matters: a 2 by 3 shape and a 3 by 2 shape get
// different keys, short of a collision. Collisions are possible, so lookups test the recipe itself
// and take the key as a hint.
uint64_t mix(uint64_t h, uint64_t v) {
  uint64_t z = h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}
// Recipe names arrive as std::string and input names as views; hashing both as string_view gives
// equal text the same key. std::hash may differ between runs of the program, so these keys belong
// in memory and not in a file.
uint64_t mix(uint64_t h, std::string_view s) { return mix(h, std::hash<std::string_view>{}(s)); }

// Bucket tags keep the kinds' keys apart.
enum Tag : uint64_t { kShapedItem = 1, kShapedGroup, kShapelessItem, kShapelessGroup, kCookItem, kCookGroup,
                      kFuelItem, kFuelGroup };

// The trimmed shape: its size and which cells are filled. `filled(i)` tells cell i (row by row).
template <class Filled>
uint64_t shape_key(int w, int h, Filled filled) {
  // The size goes in first, because the same fill bits can belong to grids of different widths. A
  // 2 by 2 shape with cells 0, 2 and 3 filled then adds the bits 1 + 4 + 8 = 13.
  uint64_t k = mix(mix(0, (uint64_t)w), (uint64_t)h);
  uint64_t bits = 0;
  int n = w * h;
  for (int i = 0; i < n; ++i) {
    if (filled(i)) bits |= 1ULL << (i % 64);
    // Flushes a full word of 64 cells, and the last partial one, so grids of more than 64 cells
    // still have every cell in the key.
    if (i % 64 == 63 || i == n - 1) {
      k = mix(k, bits);
      bits = 0;
    }
  }
  return k;
}

// The form of a CraftDef that matching works on. Times and additional wear are not copied here;
// lookups read them from the definition at the same index.
struct Compiled {
  CraftType type = CraftType::shaped;
  int w = 0, h = 0;           // shaped: the trimmed size
  std::vector<Token> cells;   // shaped: h rows of w cells; otherwise the ingredients
  ItemStack output;
  std::vector<std::pair<Token, ItemStack>> replacements;
};

// Names the recipe in error messages. Fuel has no output to name, so the first input stands in,
// and a recipe with neither is named by its type alone.
std::string describe(const CraftDef& def) {
  std::string s = craft_type_name(def.type) + " recipe";
  if (!def.output.empty()) s += " of \"" + def.output + "\"";
  else if (!def.items.empty()) s += " of \"" + def.items[0] + "\"";
  return s;
}

// Why a definition cannot be registered, or nothing when it is sound.
std::optional<std::string> check(const CraftDef& def) {
  auto fail = [&](const std::string& why) { return std::optional<std::string>(describe(def) + ": " + why); };
  auto output_ok = [&] { return !ItemStack::from_string(def.output).empty(); };
  // Returns the error, not the item: nothing means that the single input is sound.
  auto one_item = [&]() -> std::optional<std::string> {
    if (def.items.size() != 1) return fail("needs exactly one input item, has " + std::to_string(def.items.size()));
    auto t = parse_token(def.items[0]);
    if (!t || t->kind == Token::Kind::empty) return fail("input \"" + def.items[0] + "\" is not an item or group");
    return std::nullopt;
  };
  switch (def.type) {
    case CraftType::shaped: {
      if (!output_ok()) return fail("output \"" + def.output + "\" is not an item string");
      if (def.recipe.empty()) return fail("empty grid");
      size_t width = def.recipe[0].size();
      bool any = false;
      for (const auto& row : def.recipe) {
        // index() finds a cell at y * cols + x with the first row's width, so a row of another
        // width would shift the cells after it.
        if (row.size() != width)
          return fail("rows of different widths (" + std::to_string(width) + " and " + std::to_string(row.size()) + ")");
        for (const auto& cell : row) {
          auto t = parse_token(cell);
          if (!t) return fail("cell \"" + cell + "\" is not an item or group");
          any = any || t->kind != Token::Kind::empty;
        }
      }
      // The trimming in index() needs a filled cell. In a blank grid of 3 columns its bounds would
      // stay at x0 = 3 and x1 = -1, a width of -3.
      if (!any) return fail("every cell is empty");
      break;
    }
    case CraftType::shapeless:
      if (!output_ok()) return fail("output \"" + def.output + "\" is not an item string");
      if (def.items.empty()) return fail("no ingredients");
      for (const auto& it : def.items) {
        // Unlike a grid cell, a blank ingredient is refused: the ingredients are matched one to
        // one with the filled input slots.
        auto t = parse_token(it);
        if (!t || t->kind == Token::Kind::empty) return fail("ingredient \"" + it + "\" is not an item or group");
      }
      break;
    case CraftType::toolrepair:
      // The value is later passed to std::lround, which has no meaningful result for NaN or
      // infinity. Negative values are allowed.
      if (!std::isfinite(def.additional_wear)) return fail("additional wear is not a number");
      break;
    case CraftType::cooking:
      if (!output_ok()) return fail("output \"" + def.output + "\" is not an item string");
      if (auto e = one_item()) return e;
      // Zero is a valid cooking time, distinct from an unset one, which becomes kDefaultCookTime
      // at lookup.
      if (def.cooktime && !(std::isfinite(*def.cooktime) && *def.cooktime >= 0)) return fail("bad cooking time");
      break;
    case CraftType::fuel:
      if (auto e = one_item()) return e;
      // fuel_time() answers 0 for an item that is no fuel, so a burn time of 0 could not be told
      // from having no recipe.
      if (!(std::isfinite(def.burntime) && def.burntime > 0)) return fail("burn time must be above 0");
      break;
    // Reached by a value outside the enumerators, such as one cast from an integer. Refusing it
    // here keeps it out of defs_ and so out of the switch in index().
    default: return std::string("recipe of unknown type ") + std::to_string((int)def.type);
  }
  // Checked for every recipe type, since index() parses replacements whatever the type and
  // dereferences the parsed token without a test.
  for (const auto& [from, to] : def.replacements) {
    auto t = parse_token(from);
    if (!t || t->kind == Token::Kind::empty) return fail("replacement of \"" + from + "\" names no item or group");
    if (ItemStack::from_string(to).empty()) return fail("replacement \"" + to + "\" is not an item string");
  }
  return std::nullopt;
}

}  // namespace

std::string craft_type_name(CraftType t) {
  switch (t) {
    case CraftType::shaped: return "shaped";
    case CraftType::shapeless: return "shapeless";
    case CraftType::toolrepair: return "toolrepair";
    case CraftType::cooking: return "cooking";
    case CraftType::fuel: return "fuel";
  }
  return "shaped";
}

// Everything here is derived from defs_ and the registry's names, and recipes are referred to by
// their position in defs_. Code that adds, removes or reorders definitions must therefore set
// `dirty`, or lookups would return the wrong recipe.
struct CraftRegistry::Index {
  bool dirty = true;
  // The registry's generation at the last build. A different one now means that names may resolve
  // differently, so the index is rebuilt even if no recipe changed.
  uint64_t generation = 0;
  std::vector<Compiled> recipes;  // parallel to defs_
  // Candidate recipe indices per key, ascending (registration order).
  std::unordered_map<uint64_t, std::vector<int>> buckets;
  // Per trimmed shape: the cells that recipes of that shape anchor an item on, and whether some
  // recipe of it holds only groups (anchored on the first cell's first group).
  struct ShapeInfo {
    std::vector<int> item_anchors;
    bool group_anchor = false;
  };
  std::unordered_map<uint64_t, ShapeInfo> shapes;
  // Lets a lookup skip collecting the input's groups while no shapeless recipe consists of groups
  // alone.
  bool shapeless_group_anchor = false;
  std::vector<int> toolrepair;
  std::unordered_map<std::string, std::vector<int>> by_output;

  void add(uint64_t key, int i) { buckets[key].push_back(i); }
};

// Only a reference to the registry is kept, so the registry must outlive this object.
CraftRegistry::CraftRegistry(const Registry& reg) : reg_(reg), index_(std::make_unique<Index>()) {}
// Defined here because Index is incomplete in the header, and unique_ptr needs the full type to
// delete it.
CraftRegistry::~CraftRegistry() = default;

std::vector<std::vector<std::string>> parse_grid(std::string_view grid,
                                                 const std::function<std::string(const std::string&)>& cell) {
  // Starts with one row, so empty text gives a single row without cells. A "/" opens a further
  // row, which means that a trailing one leaves an empty last row that register_craft() refuses
  // for its width.
  std::vector<std::vector<std::string>> rows(1);
  size_t i = 0;
  while (i < grid.size()) {
    if (grid[i] == ' ') {
      ++i;
      continue;
    }
    size_t end = grid.find(' ', i);
    if (end == std::string_view::npos) end = grid.size();
    // A token is whatever stands between blanks: "A/B" is one cell, not two rows. No cell text has
    // a meaning of its own here, "." included; `cell` decides what is empty.
    std::string token(grid.substr(i, end - i));
    if (token == "/") rows.emplace_back();
    else rows.back().push_back(cell(token));
    i = end;
  }
  return rows;
}

// The definition is moved into defs_ only after the check, and `error` is left alone on success.
// Items not registered yet are accepted, since only syntax is checked.
bool CraftRegistry::register_craft(CraftDef def, std::string* error) {
  if (auto why = check(def)) {
    if (error) *error = *why;
    return false;
  }
  defs_.push_back(std::move(def));
  index_->dirty = true;
  return true;
}

int CraftRegistry::clear_craft_output(const std::string& output) {
  // Both sides are compared by resolved name, so an alias clears the recipes of its item, and a
  // count in the text plays no part.
  std::string name = reg_.resolve(ItemStack::from_string(output).name);
  auto token_is = [&](const std::string& s) {
    auto t = parse_token(s);
    if (!t) return false;
    if (t->kind == Token::Kind::item) return reg_.resolve(t->name) == name;
    // The match is on the whole text: "group:wood" clears a fuel recipe written that way but not
    // one for "group:wood,tree".
    return trim(s) == trim(output);  // a group input is cleared by its own text
  };
  size_t before = defs_.size();
  std::erase_if(defs_, [&](const CraftDef& d) {
    switch (d.type) {
      case CraftType::shaped:
      case CraftType::shapeless: return !name.empty() && reg_.resolve(ItemStack::from_string(d.output).name) == name;
      case CraftType::cooking:
      case CraftType::fuel: return !d.items.empty() && token_is(d.items[0]);
      // A repair recipe has neither an output nor an input to be named by, so it cannot be cleared
      // this way.
      case CraftType::toolrepair: return false;
    }
    return false;
  });
  int removed = (int)(before - defs_.size());
  if (removed) index_->dirty = true;
  return removed;
}

// Looks at the output first, then the grid, then the item list, and stops at the first unknown
// name. Replacements are not looked at.
std::string CraftRegistry::unknown_item(const CraftDef& def) const {
  auto unknown = [&](std::string_view s) {
    auto tk = parse_token(s);
    return tk && tk->kind == Token::Kind::item && !reg_.registered(tk->name);
  };
  if (!def.output.empty()) {
    std::string out = ItemStack::from_string(def.output).name;
    if (!out.empty() && !reg_.registered(out)) return out;
  }
  for (const auto& row : def.recipe)
    for (const std::string& cell : row)
      if (unknown(cell)) return parse_token(cell)->name;
  for (const std::string& item : def.items)
    if (unknown(item)) return parse_token(item)->name;
  return "";
}

std::vector<std::pair<CraftDef, std::string>> CraftRegistry::remove_unknown() {
  std::vector<std::pair<CraftDef, std::string>> removed;
  std::vector<CraftDef> kept;
  kept.reserve(defs_.size());
  for (CraftDef& d : defs_) {
    // The name is found before the definition is moved, as the search reads the definition. The
    // kept ones stay in registration order, on which the rule that the latest recipe wins depends.
    std::string item = unknown_item(d);
    if (item.empty()) kept.push_back(std::move(d));
    else removed.emplace_back(std::move(d), std::move(item));
  }
  defs_ = std::move(kept);
  if (!removed.empty()) index_->dirty = true;
  return removed;
}

// Returns the current index, rebuilding it first if it is out of date. The rebuild overwrites the
// same object, so what a caller took from an earlier index does not survive it.
const CraftRegistry::Index& CraftRegistry::index() const {
  Index& x = *index_;
  if (!x.dirty && x.generation == reg_.generation()) return x;
  // A fresh Index is dirty, and the flag is cleared only at the end. If an allocation throws
  // halfway, the next lookup starts over instead of using half an index.
  x = Index();
  x.recipes.reserve(defs_.size());
  auto resolved = [&](std::string_view s) {
    Token t = *parse_token(s);  // register_craft checked the syntax
    if (t.kind == Token::Kind::item) t.name = reg_.resolve(t.name);
    return t;
  };
  for (size_t n = 0; n < defs_.size(); ++n) {
    const CraftDef& def = defs_[n];
    const int i = (int)n;
    Compiled c;
    c.type = def.type;
    if (def.type != CraftType::fuel && def.type != CraftType::toolrepair) {
      c.output = ItemStack::from_string(def.output);
      c.output.name = reg_.resolve(c.output.name);
      x.by_output[c.output.name].push_back(i);
    }
    for (const auto& [from, to] : def.replacements) {
      ItemStack st = ItemStack::from_string(to);
      st.name = reg_.resolve(st.name);
      c.replacements.emplace_back(resolved(from), std::move(st));
    }
    switch (def.type) {
      case CraftType::shaped: {
        // Trim to the bounding box of the filled cells.
        int rows = (int)def.recipe.size(), cols = (int)def.recipe[0].size();
        // The bounds start inverted, so the first filled cell sets all four. In a 3 by 3 grid with
        // only the top two cells of the middle column filled, they end as x 1..1 and y 0..1, which
        // keeps all[1] and all[4] as a 1 by 2 shape.
        int x0 = cols, x1 = -1, y0 = rows, y1 = -1;
        std::vector<Token> all;
        for (int y = 0; y < rows; ++y)
          for (int xx = 0; xx < cols; ++xx) {
            all.push_back(resolved(def.recipe[y][xx]));
            if (all.back().kind != Token::Kind::empty) {
              x0 = std::min(x0, xx), x1 = std::max(x1, xx), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
          }
        c.w = x1 - x0 + 1;
        c.h = y1 - y0 + 1;
        for (int y = y0; y <= y1; ++y)
          for (int xx = x0; xx <= x1; ++xx) c.cells.push_back(std::move(all[y * cols + xx]));
        // get_craft_result() computes the same key from the input's trimmed box. The two must
        // agree on cell order and on what counts as filled, or recipes would not be found.
        uint64_t shape = shape_key(c.w, c.h, [&](int k) { return c.cells[k].kind != Token::Kind::empty; });
        Index::ShapeInfo& info = x.shapes[shape];
        // An item makes a better anchor than a group, because the lookup then probes one name per
        // position and not every group of the input item.
        auto item = std::find_if(c.cells.begin(), c.cells.end(),
                                 [](const Token& t) { return t.kind == Token::Kind::item; });
        if (item != c.cells.end()) {
          int p = (int)(item - c.cells.begin());
          // Positions are kept once each, so a lookup does not probe the same bucket again for
          // every recipe sharing the anchor.
          if (std::find(info.item_anchors.begin(), info.item_anchors.end(), p) == info.item_anchors.end())
            info.item_anchors.push_back(p);
          // The values must be mixed in the same order as in get_craft_result().
          x.add(mix(mix(mix(kShapedItem, shape), (uint64_t)p), item->name), i);
        } else {
          // Equal shapes have their first filled cell in the same place, so an input that fits
          // must have this cell's first group on its own first filled slot.
          auto first = std::find_if(c.cells.begin(), c.cells.end(),
                                    [](const Token& t) { return t.kind != Token::Kind::empty; });
          info.group_anchor = true;
          x.add(mix(mix(kShapedGroup, shape), first->groups[0]), i);
        }
        break;
      }
      case CraftType::shapeless: {
        for (const auto& s : def.items) c.cells.push_back(resolved(s));
        // The ingredient count is part of the key, so recipes for other numbers of filled slots
        // are not tried.
        uint64_t n_items = c.cells.size();
        auto item = std::find_if(c.cells.begin(), c.cells.end(),
                                 [](const Token& t) { return t.kind == Token::Kind::item; });
        if (item != c.cells.end()) {
          x.add(mix(mix(kShapelessItem, n_items), item->name), i);
        } else {
          x.shapeless_group_anchor = true;
          x.add(mix(mix(kShapelessGroup, n_items), c.cells[0].groups[0]), i);
        }
        break;
      }
      case CraftType::cooking:
      case CraftType::fuel: {
        c.cells.push_back(resolved(def.items[0]));
        const Token& t = c.cells[0];
        bool cook = def.type == CraftType::cooking;
        if (t.kind == Token::Kind::item) x.add(mix(cook ? kCookItem : kFuelItem, t.name), i);
        else x.add(mix(cook ? kCookGroup : kFuelGroup, t.groups[0]), i);
        break;
      }
      // Repair goes into no bucket. Its Compiled entry is still appended below, which keeps
      // recipes[i] and defs_[i] the same recipe.
      case CraftType::toolrepair: x.toolrepair.push_back(i); break;
    }
    x.recipes.push_back(std::move(c));
  }
  x.dirty = false;
  x.generation = reg_.generation();
  return x;
}

namespace {

// Whether every ingredient can take a different input item (augmenting paths; a first fit
// fails where one item could serve two ingredients, e.g. a plank as wood or as flammable).
class Matching {
 public:
  // Keeps references to both lists, so they must outlive the object.
  Matching(const std::vector<Token>& tokens, const std::vector<const Slot*>& items)
      : tokens_(tokens), items_(items), owner_(items.size(), -1), seen_(items.size()) {}
  bool complete() {
    if (tokens_.size() != items_.size()) return false;
    for (size_t t = 0; t < tokens_.size(); ++t) {
      // The marks hold for one ingredient's search; left over from the last one, they would hide
      // slots that can still be handed on.
      std::fill(seen_.begin(), seen_.end(), 0);
      if (!place(t)) return false;
    }
    return true;
  }

 private:
  bool place(size_t t) {
    for (size_t k = 0; k < items_.size(); ++k) {
      if (seen_[k] || !accepts(tokens_[t], *items_[k])) continue;
      seen_[k] = 1;
      // Takes a free slot, or one whose owner can move elsewhere. Say the ingredients are
      // group:flammable and a plank, and the slots hold a plank and coal, both flammable. The
      // group takes the plank first; then the plank ingredient asks for it, the group moves to the
      // coal, and both are placed. The marks in seen_ keep this recursion from circling.
      if (owner_[k] < 0 || place((size_t)owner_[k])) {
        owner_[k] = (int)t;
        return true;
      }
    }
    return false;
  }
  const std::vector<Token>& tokens_;
  const std::vector<const Slot*>& items_;
  std::vector<int> owner_;  // item -> ingredient
  std::vector<char> seen_;
};

// Each used slot loses one item; a replacement (the first unused one that accepts the slot's
// item) takes the slot when it emptied, else it is returned as a leftover.
void use_slots(const Compiled& c, const std::vector<Slot>& slots, const std::vector<int>& used, CraftOutput& out) {
  // Each replacement entry serves one slot per craft, so two buckets in the input need two entries
  // to get both back.
  std::vector<char> taken(c.replacements.size());
  for (int i : used) {
    ItemStack& st = out.decremented[i];
    st.count -= 1;
    st.normalize();
    for (size_t r = 0; r < c.replacements.size(); ++r) {
      // Tests the slot as it was resolved before the craft, because the stack itself may be empty
      // by now.
      if (taken[r] || !accepts(c.replacements[r].first, slots[i])) continue;
      taken[r] = 1;
      // With one filled bucket in the slot, the replacement takes its place. With three, two stay
      // in the slot and the replacement goes to the leftovers.
      if (st.empty()) st = c.replacements[r].second;
      else out.leftovers.push_back(c.replacements[r].second);
      break;
    }
  }
}

}  // namespace

std::optional<CraftOutput> CraftRegistry::get_craft_result(const CraftInput& in) const {
  // The width is a divisor below, so anything under 1 is turned away first.
  if (in.width < 1 || in.items.empty()) return std::nullopt;
  const Index& x = index();
  const int W = in.width;
  // Rounds up, so an incomplete last row counts: 7 stacks at width 3 give (7 + 2) / 3 = 3 rows,
  // and the two missing cells stay empty slots.
  const int H = (int)((in.items.size() + W - 1) / W);
  std::vector<Slot> slots((size_t)W * H);  // never resized: `name` may point into `own`
  std::vector<int> used;
  for (size_t i = 0; i < in.items.size(); ++i) {
    const ItemStack& st = in.items[i];
    if (st.empty()) continue;
    Slot& s = slots[i];
    s.def = reg_.find_item(st.name);
    if (s.def) {
      s.name = s.def->name;
    } else {
      s.own = reg_.resolve(st.name);
      s.name = s.own;
    }
    used.push_back((int)i);
  }
  if (used.empty()) return std::nullopt;

  // Shaped, shapeless and repair recipes all compete through this one index, so the latest
  // registered wins across the kinds too.
  int best = -1;
  // Checks a bucket from its latest recipe down, stopping below the best match so far.
  auto consider = [&](uint64_t key, auto&& matches) {
    // Buckets are ascending, so the walk back meets the latest recipe first. With best = 5 and a
    // bucket of 2, 4 and 7, recipe 7 is tested and the walk ends at 4 even if 7 fails.
    auto it = x.buckets.find(key);
    if (it == x.buckets.end()) return;
    for (auto r = it->second.rbegin(); r != it->second.rend() && *r > best; ++r)
      if (matches(x.recipes[*r])) {
        best = *r;
        return;
      }
  };
  auto groups_of = [](const Slot& s, auto&& each) {
    if (!s.def) return;
    for (const auto& [g, level] : s.def->groups)
      if (level != 0) each(g);
  };

  CraftOutput out;
  if (in.method == CraftMethod::normal) {
    // Shaped: the input's bounding box against each recipe's trimmed grid.
    int x0 = W, x1 = -1, y0 = H, y1 = -1;
    for (int i : used) {
      int cx = i % W, cy = i / W;
      x0 = std::min(x0, cx), x1 = std::max(x1, cx), y0 = std::min(y0, cy), y1 = std::max(y1, cy);
    }
    const int tw = x1 - x0 + 1, th = y1 - y0 + 1;
    // Maps cell k of the trimmed box to its slot. With W = 3, a box 2 wide starting at x 1, y 1
    // has its cell 3 at (1 + 1) * 3 + 1 + 1 = 8.
    auto at = [&](int k) -> const Slot& { return slots[(size_t)(y0 + k / tw) * W + x0 + k % tw]; };
    uint64_t shape = shape_key(tw, th, [&](int k) { return !at(k).name.empty(); });
    auto shaped_ok = [&](const Compiled& c) {
      // The size is compared although it is part of the key: after a collision, c.cells could have
      // fewer cells than the loop reads.
      if (c.type != CraftType::shaped || c.w != tw || c.h != th) return false;
      for (int k = 0; k < tw * th; ++k)
        if (!accepts(c.cells[k], at(k))) return false;
      return true;
    };
    if (auto si = x.shapes.find(shape); si != x.shapes.end()) {
      for (int p : si->second.item_anchors)
        if (p < tw * th && !at(p).name.empty())
          consider(mix(mix(mix(kShapedItem, shape), (uint64_t)p), at(p).name), shaped_ok);
      if (si->second.group_anchor) {
        const Slot& first = slots[used[0]];  // the first filled cell row by row
        groups_of(first, [&](const std::string& g) { consider(mix(mix(kShapedGroup, shape), g), shaped_ok); });
      }
    }

    // Shapeless: any arrangement of the same items.
    std::vector<const Slot*> items;
    for (int i : used) items.push_back(&slots[i]);
    auto shapeless_ok = [&](const Compiled& c) { return c.type == CraftType::shapeless && Matching(c.cells, items).complete(); };
    const uint64_t n_items = items.size();
    // Equal names are reduced to one, so four planks probe the plank bucket once.
    std::vector<std::string_view> names;
    for (auto* s : items) names.push_back(s->name);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    for (auto nm : names) consider(mix(mix(kShapelessItem, n_items), nm), shapeless_ok);
    if (x.shapeless_group_anchor) {
      std::vector<std::string_view> groups;
      for (auto* s : items) groups_of(*s, [&](const std::string& g) { groups.push_back(g); });
      std::sort(groups.begin(), groups.end());
      groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
      for (auto g : groups) consider(mix(mix(kShapelessGroup, n_items), g), shapeless_ok);
    }

    // Tool repair: two tools of one name, whatever the cells.
    std::optional<ItemStack> repaired;
    // Only the latest repair recipe counts, and only if it was registered after the best match
    // found above.
    if (!x.toolrepair.empty() && x.toolrepair.back() > best && used.size() == 2) {
      const Slot& a = slots[used[0]];
      const Slot& b = slots[used[1]];
      if (a.def && a.def->kind == ItemKind::tool && a.name == b.name) {
        // Remaining life adds up; the recipe's additional wear (parts of a full life) is added
        // to the joined tool's wear, so a negative value gives life back. A join that leaves no
        // life offers nothing rather than a broken tool.
        const CraftDef& def = defs_[x.toolrepair.back()];
        // In parts of a full life: two tools worn 0.75 each leave 2 - 0.75 - 0.75 = 0.5, and an
        // additional wear of -0.02 makes that 0.52, so the result is worn 0.48. Two tools worn
        // 0.25 leave 1.5, and the wear is held at 0.
        long remaining = 2L * kWearMax - in.items[used[0]].wear - in.items[used[1]].wear -
                         std::lround(def.additional_wear * kWearMax);
        long wear = std::max(0L, (long)kWearMax - remaining);
        // When nothing is offered, `best` keeps its value, so an earlier shaped or shapeless match
        // still stands.
        if (wear < kWearMax) {
          best = x.toolrepair.back();
          repaired = ItemStack(std::string(a.name), 1, (int)wear);
        }
      }
    }
    if (best < 0) return std::nullopt;
    const Compiled& c = x.recipes[best];
    out.item = repaired && c.type == CraftType::toolrepair ? *repaired : c.output;
  } else {
    // Cooking and fuel take one item.
    if (used.size() != 1) return std::nullopt;
    const Slot& s = slots[used[0]];
    const bool cook = in.method == CraftMethod::cooking;
    const CraftType want = cook ? CraftType::cooking : CraftType::fuel;
    auto ok = [&](const Compiled& c) { return c.type == want && accepts(c.cells[0], s); };
    consider(mix(cook ? kCookItem : kFuelItem, s.name), ok);
    // An item recipe has no precedence over a group recipe: both go through `best`, and the later
    // registered one wins.
    groups_of(s, [&](const std::string& g) { consider(mix(cook ? kCookGroup : kFuelGroup, g), ok); });
    if (best < 0) return std::nullopt;
    const CraftDef& def = defs_[best];
    if (cook) {
      out.item = x.recipes[best].output;
      out.time = def.cooktime.value_or(kDefaultCookTime);
    } else {
      out.time = def.burntime;
    }
  }
  out.recipe_index = best;
  // Works on a copy, so the caller's input stays as it was until the caller takes this over.
  out.decremented = in.items;
  use_slots(x.recipes[best], slots, used, out);
  return out;
}

double CraftRegistry::fuel_time(const ItemStack& item) const {
  if (item.empty()) return 0;
  // Asks as a grid of one slot, so groups, aliases and the order of registration count just as in
  // a full lookup.
  auto r = get_craft_result(CraftInput{CraftMethod::fuel, 1, {item}});
  return r ? r->time : 0;
}

// The pointers lead into defs_, so they hold only until a recipe is registered, cleared or
// removed. A count in `output` is ignored.
std::vector<const CraftDef*> CraftRegistry::recipes_for(const std::string& output) const {
  const Index& x = index();
  std::vector<const CraftDef*> out;
  auto it = x.by_output.find(reg_.resolve(ItemStack::from_string(output).name));
  if (it != x.by_output.end())
    for (int i : it->second) out.push_back(&defs_[i]);
  return out;
}

}  // namespace engine
