// The creative part: a shared list of every item offered to players, narrowed by tabs or a
// search, shown 45 at a time; an endless source, a trash slot, the creative hand, placing that
// keeps the stack and dug drops of one of each kind the digger lacks.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>

#include "engine/api/api.h"
#include "engine/core/log.h"
#include "engine/core/numtext.h"
#include "engine/players/players.h"
#include "engine/world/world.h"
#include "mods/crafting/crafting.h"

namespace crafting {

using namespace engine;

namespace {

// name is what a View stores and creative_form compares, while field is the button's name in a
// submission; they differ for "build" and "default". x is the column in the upper or lower row.
struct Tab {
  const char* name;
  const char* field;
  const char* filter;  // null: the list is not refilled
  const char* icon;
  bool bottom;
  double x;
};
// In the order submissions are looked at.
constexpr Tab kTabs[] = {
    {"blocks", "build", "#blocks", "crafting_creative_build.png", false, 0},
    {"deco", "deco", "#deco", "crafting_creative_deko.png", false, 1},
    {"mese", "mese", "#mese", "crafting_creative_mese.png", false, 2},
    {"rail", "rail", "#rail", "crafting_creative_rail.png", false, 3},
    {"misc", "misc", "#misc", "crafting_creative_misc.png", false, 4},
    {"nix", "default", "all", "crafting_creative_all.png", false, 9},
    {"food", "food", "#food", "crafting_food.png", true, 0},
    {"tools", "tools", "#tools", "crafting_creative_tool.png", true, 1},
    {"combat", "combat", "#combat", "crafting_creative_sword.png", true, 2},
    {"matr", "matr", "#matr", "crafting_creative_matr.png", true, 3},
    {"inv", "inv", nullptr, "crafting_creative_inv.png", true, 9},
};
constexpr double kTopY = 0.2, kBottomY = 7.25;

// Read at each call, so the rules below follow a change of the setting while the game runs.
bool creative_mode(Api& api) { return api.settings().get_bool_or("creative_mode", false); }

// Names and descriptions are compared in lower case, ASCII letters only (no locale).
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
  return s;
}

bool has(std::string_view hay, std::initializer_list<const char*> needles) {
  for (const char* n : needles)
    if (hay.find(n) != std::string::npos) return true;
  return false;
}

// What each player sees: the first entry shown and the tab.
struct View {
  // The defaults are what a player not seen before gets: the tab of all items, from its first
  // entry.
  int start = 0;
  std::string tab = "nix";
};

// One instance is shared by the table's function and the fields handler, which both hold it
// through a shared_ptr from setup_creative. Thus a form set by either is the one the next button
// press goes on from.
struct Part {
  Api& api;
  std::map<std::string, View> views;
  explicit Part(Api& a) : api(a) {}
};

// The icon is laid over a light background for the chosen tab and a dark one for the others.
std::string tab_button(const Tab& t, const std::string& chosen) {
  std::string bg = t.name == chosen ? "crafting_creative_bg.png" : "crafting_creative_bg_dark.png";
  return "image_button[" + fmt_num(t.x) + "," + fmt_num(t.bottom ? kBottomY : kTopY) + ";1,1;" + bg + "^" + t.icon +
         ";" + t.field + ";]";
}

// Stores the view and rewrites the player's inventory form, but shows nothing by itself. start is
// taken as given; on_fields brings it into range before the call. Without a tab the form falls
// back to "nix", and without the shared list the size counts as 0.
void set_creative_formspec(Part& part, const ObjectPtr& player, int start, double page,
                           std::optional<std::string> tab) {
  if (!is_player(player)) return;
  auto& p = static_cast<Player&>(*player);
  std::string chosen = tab.value_or("nix");
  Inventory* list = part.api.players().detached_inventory("creative");
  int size = list ? list->get_size("main") : 0;
  part.views[p.name()] = View{start, chosen};
  p.inventory_formspec = creative_form(size, start, page, chosen);
}

// Works in a fixed order: a search, then tabs, then paging, then the range check against the list
// as it is after any refill. The list is shared, so a search or tab of one player changes what the
// others see too.
void on_fields(Part& part, const PlayerPtr& p, const Fields& fields) {
  Api& api = part.api;
  if (!creative_mode(api)) return;
  // A copy; the new state is written back by set_creative_formspec at the end.
  View view = part.views[p->name()];
  if (auto s = fields.find("suche"); s != fields.end() && !s->second.empty()) {
    // Lowered because passes compares with lowered names and descriptions, so "Wool" finds "wool".
    set_inv(api, lower(s->second));
    view.start = 0;
    ObjectPtr obj = p;
    Api* a = &api;
    // The form is shown again half a second later. By then the player may have left, hence the
    // validity check, and the form text is read only then, so it is the one set at the end of this
    // call.
    api.world().after(0.5, [a, obj] {
      if (!obj->valid()) return;
      auto& pl = static_cast<Player&>(*obj);
      a->players().show_formspec(pl.name(), "detached:creative", pl.inventory_formspec);
    });
  }
  for (const Tab& t : kTabs) {
    if (!fields.count(t.field)) continue;
    // The "inv" tab has no filter: the shared list keeps its contents while the form shows the
    // player's own slots. If several fields arrive at once, the last in the table decides.
    if (t.filter) set_inv(api, t.filter);
    view.tab = t.name;
    view.start = 0;
  }
  int start = view.start;
  if (fields.count("creative_prev")) start -= kPageSize;
  if (fields.count("creative_next")) start += kPageSize;
  Inventory* list = api.players().detached_inventory("creative");
  int size = list ? list->get_size("main") : 0;
  // Keeps start on a page that exists. With 100 items, next from 90 gives 135 and goes back to 90;
  // previous from 0 gives -45 and returns to 0. If the list shrank to 10 while start was 90, one
  // step back gives 45, still too far, so the last check sets 0. That check also catches an empty
  // list, where 0 becomes -45.
  if (start < 0) start += kPageSize;
  if (start >= size) start -= kPageSize;
  if (start < 0 || start >= size) start = 0;
  // Pages count from 1, and the integer division makes start 90 page 3.
  set_creative_formspec(part, p, start, start / kPageSize + 1, view.tab);
}

void print_take(const ObjectPtr& player, const std::string& list, int index, const ItemStack& stack) {
  print_line(player_name_of(player) + " takes item from creative inventory; listname=" + dump_text(list) +
             ", index=" + std::to_string(index) + ", stack=" + dump_text(stack.to_string()));
  if (!stack.empty()) print_line(stack.name + " " + std::to_string(stack.count));
}

}  // namespace

// Shared with the creative inventory sub-package's rules: an endless source in creative mode.
DetachedCallbacks creative_list_rules(Api& api) {
  Api* a = &api;
  DetachedCallbacks cb;
  cb.allow_move = [a](const std::string&, int, const std::string&, int, int count, ObjectPtr) {
    return creative_mode(*a) ? count : 0;
  };
  cb.allow_put = [](const std::string&, int, const ItemStack&, ObjectPtr) { return 0; };
  // -1 allows the take without using up the entry, which makes the list endless; 0 refuses it
  // outside creative mode. Puts are refused at all times, so players cannot add to the shared
  // list.
  cb.allow_take = [a](const std::string&, int, const ItemStack&, ObjectPtr) { return creative_mode(*a) ? -1 : 0; };
  cb.on_take = [](const std::string& list, int index, const ItemStack& s, ObjectPtr player) {
    print_take(player, list, index, s);
  };
  return cb;
}

DetachedCallbacks creative_trash_rules(Api& api) {
  Api* a = &api;
  DetachedCallbacks cb;
  cb.allow_put = [a](const std::string&, int, const ItemStack& s, ObjectPtr) { return creative_mode(*a) ? s.count : 0; };
  cb.allow_take = [](const std::string&, int, const ItemStack&, ObjectPtr) { return 0; };
  cb.allow_move = [](const std::string&, int, const std::string&, int, int, ObjectPtr) { return 0; };
  // By now the stack lies in the slot, and emptying the slot destroys it. As takes and moves are
  // refused, nothing could be fetched back in any case.
  cb.on_put = [a](const std::string& list, int index, const ItemStack&, ObjectPtr) {
    if (Inventory* inv = a->players().detached_inventory("creative_trash")) inv->set_stack(list, index, ItemStack());
  };
  return cb;
}

namespace {

// The items offered to players, sorted by name, with their lowered name and description: built
// again only when a definition changed, so a refill is one pass over it. The texts of all entries
// stand in one buffer (name, lowered name, lowered description), so sorting compares nearby
// memory and no entry owns a string.
struct Offered {
  // Points into the registry, so an entry is good only for the generation it was built for.
  const ItemDef* def;
  // Offsets rather than views, because the buffer may move while it grows. With at 10, a name of 3
  // bytes and a description of 2, the name stands at 10, the lowered name at 13 and the lowered
  // description at 16.
  uint32_t at, name_len, desc_len;
};
struct OfferedCache {
  // Starts at the highest value so that the first call finds a difference and builds the list.
  uint64_t generation = UINT64_MAX;
  std::vector<Offered> items;
  std::string text;
  std::string_view name(const Offered& o) const { return std::string_view(text).substr(o.at, o.name_len); }
  std::string_view lname(const Offered& o) const {
    return std::string_view(text).substr(o.at + o.name_len, o.name_len);
  }
  std::string_view ldesc(const Offered& o) const {
    return std::string_view(text).substr(o.at + 2 * o.name_len, o.desc_len);
  }
};

// Writes exactly one byte for each byte read and leaves bytes outside A to Z alone. The offsets
// rely on this: name_len serves the name and its lowered copy alike.
void append_lower(std::string& out, std::string_view s) {
  for (char c : s) out.push_back(c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c);
}

// Returns the one cache kept in the tables. A later call may rebuild it in place, so views and
// Offered pointers taken from it must not be kept across a change of the registry.
const OfferedCache& offered(Api& api) {
  OfferedCache& c = api.tables().find_or_create<OfferedCache>("crafting:offered_items");
  const Registry& reg = api.registry();
  if (c.generation == reg.generation()) return c;
  c.items.clear();
  c.text.clear();
  static const std::string kHidden = "not_in_creative_inventory";
  reg.for_each_item([&](const ItemDef& def) {
    // Left out are items without a description and those whose hidden group is not zero.
    if (def.description.empty() || get_group(def.groups, kHidden) != 0) return;
    auto at = (uint32_t)c.text.size();
    // These three appends must stay in this order, which the accessors of OfferedCache count on.
    c.text += def.name;
    append_lower(c.text, def.name);
    append_lower(c.text, def.description);
    c.items.push_back({&def, at, (uint32_t)def.name.size(), (uint32_t)def.description.size()});
  });
  // Only the entries move; the text stays where it is, so their offsets remain right.
  std::sort(c.items.begin(), c.items.end(),
            [&c](const Offered& x, const Offered& y) { return c.name(x) < c.name(y); });
  c.generation = reg.generation();
  return c;
}

// n, d and a search text must already be in lower case. An empty filter passes nothing, "all"
// passes everything, and a text that matches no tab filter is looked for in name and description.
// The name includes the package prefix, so a search for a package finds its items.
bool passes(const ItemDef& def, std::string_view n, std::string_view d, const std::string& filter) {
  bool node = def.kind == ItemKind::node;
  bool tool = def.tool_capabilities.has_value();
  // The cast is made only for definitions of kind node, and nd stays null for the rest, which the
  // "#blocks" and "#deco" tests rely on.
  auto* nd = node ? static_cast<const NodeDef*>(&def) : nullptr;
  if (filter.empty()) return false;
  if (filter == "all") return true;
  if (filter == "#blocks") return nd && nd->walkable;
  // Overlaps with "#blocks" on purpose of the test: a walkable node drawn as allfaces passes both.
  if (filter == "#deco")
    return nd && (!nd->walkable || nd->drawtype == DrawType::plantlike || nd->drawtype == DrawType::allfaces ||
                  nd->drawtype == DrawType::allfaces_optional);
  if (filter == "#mese") return has(n, {"mese"}) || has(d, {"mese"});
  if (filter == "#rail") return has(n, {"rail", "cart"}) || has(d, {"rail", "cart", "boat"});
  if (filter == "#misc")
    return !node && !tool && !has(d, {"ingot", "lump", "dye", "clay"}) && !has(n, {"diamond", "mese", "obsidian"});
  if (filter == "#food") return def.groups.count("food") || has(d, {"apple", "bread"});
  if (filter == "#tools") return tool && !has(d, {"sword"});
  // A tool described as a bow passes here and under "#tools", while a sword passes only here.
  // Armor is known by its name and need not be a tool.
  if (filter == "#combat") return (tool && has(d, {"sword", "bow", "arrow"})) || has(n, {"armor"});
  // Takes the ingots, lumps, dyes and gems that "#misc" leaves out. Sticks, flint and seeds are
  // not excluded there, so they pass both filters.
  if (filter == "#matr")
    return !node && !tool &&
           (has(d, {"ingot", "lump", "dye", "clay", "stick", "flint", "seed"}) || has(n, {"diamond", "mese", "obsidian"}));
  return n.find(filter) != std::string::npos || d.find(filter) != std::string::npos;
}

}  // namespace

// Lowers both texts at each call; the refill below uses the cached ones instead.
bool creative_filter(const ItemDef& def, const std::string& filter) {
  return passes(def, lower(def.name), lower(def.description), filter);
}

// Every registered item offered to players, sorted by name (byte order).
std::vector<std::string> offered_items(Api& api, const std::string& filter) {
  std::vector<std::string> names;
  const OfferedCache& c = offered(api);
  for (const Offered& o : c.items)
    if (passes(*o.def, c.lname(o), c.ldesc(o), filter)) names.emplace_back(c.name(o));
  return names;
}

// Refills the list all players share, and does nothing while that list has not been made. The
// pointers in chosen lead into the cache, which is not rebuilt during this call.
void set_inv(Api& api, const std::string& filter) {
  Inventory* inv = api.players().detached_inventory("creative");
  if (!inv) return;
  const OfferedCache& c = offered(api);
  std::vector<const Offered*> chosen;
  chosen.reserve(c.items.size());
  for (const Offered& o : c.items)
    if (passes(*o.def, c.lname(o), c.ldesc(o), filter)) chosen.push_back(&o);
  // Going through size 0 drops the old stacks, so the new slots start blank and only name and
  // count have to be written.
  inv->set_size("main", 0);
  inv->set_size("main", (int)chosen.size());
  InventoryList* list = inv->find("main");
  for (size_t i = 0; list && i < chosen.size(); ++i) {
    ItemStack& slot = list->slots[i];
    slot.name = c.name(*chosen[i]);
    slot.count = 1;
  }
  // Keeps the published size in step with the list; without the table there is nothing to update.
  if (auto* t = api.tables().find<Crafting>("crafting")) t->creative_inventory_size = (int)chosen.size();
}

std::string creative_form(int size, int start, double page_number, const std::string& tab) {
  // 45 items give one page and 46 give two. For an empty list the floor of -1/45 is -1, which
  // makes 0 pages, so the maximum with 1 keeps the division for the slider possible.
  int pages = std::max(1, (int)std::floor((size - 1) / (double)kPageSize) + 1);
  int page = (int)std::floor(page_number);
  // The sixth entry, "nix", stands in for an unknown tab name, so a change to the order of kTabs
  // has to be followed here.
  const Tab* chosen = &kTabs[5];
  for (const Tab& t : kTabs)
    if (tab == t.name) chosen = &t;
  std::string form = "size[10,9.3]background[-0.2,-0.26;10.4,9.82;crafting_inventory_creative.png]" +
                     std::string(kColours) + "label[-5,-5;" + tab + "]";
  // The marker is flipped top to bottom for the lower row.
  form += "image[" + fmt_num(chosen->x) + "," + fmt_num(chosen->bottom ? kBottomY : kTopY) +
          ";1,1;crafting_creative_active.png" + (chosen->bottom ? "^[transformfy" : "") + "]";
  for (const Tab& t : kTabs)
    if (!t.bottom) form += tab_button(t, tab);
  form += "image[5,1.2;3,0.5;fnt_" + tab + ".png]";
  form += "list[current_player;main;0.02,8.3;9,1;]";
  // Shows the player's 27 slots from slot 9 on; slots 0 to 8 are already in the row drawn above
  // for all tabs.
  if (tab == "inv")
    form += "image[-0.2,1.7;10.4,4.5;crafting_creative_bg.png]list[current_player;main;0.02,1.75;9,3;9]";
  else
    form += "list[detached:creative;main;0.02,1.75;9,5;" + std::to_string(start) + "]";
  // The slider's track is 4 high and shared out among the pages. With 100 items there are 3 pages,
  // so the slider is 1.33 high and page 2 puts it at 3.58.
  double height = 4.0 / pages;
  form += "image_button[9.03,1.74;0.85,0.6;crafting_creative_up.png;creative_prev;]"
          "image[9.05," + fmt_num(2.25 + height * (page - 1)) + ";0.8," + fmt_num(height) + ";crafting_slider.png]"
          "image_button[9.03,6.42;0.85,0.6;crafting_creative_down.png;creative_next;]";
  for (const Tab& t : kTabs)
    if (t.bottom) form += tab_button(t, tab);
  form += "list[detached:creative_trash;main;9.02,8.3;1,1;]image[9.02,8.3;1,1;crafting_creative_trash.png]";
  // Only this tab has the search field, so the other tabs send no search text.
  if (tab == "nix") form += "field[5.3,1.3;2.6,1;suche;;]";
  return form + "p" + std::to_string(page);
}

// Meant to run once: another call would register the fields and placing handlers a second time.
void setup_creative(Api& api) {
  auto part = std::make_shared<Part>(api);
  Crafting& t = api.tables().create<Crafting>("crafting");
  t.creative_inventory_size = 0;
  t.set_creative_formspec = [part](ObjectPtr player, int start, double page, std::optional<std::string> tab) {
    set_creative_formspec(*part, player, start, page, std::move(tab));
  };
  api.players().create_detached_inventory("creative_trash", creative_trash_rules(api)).set_size("main", 1);
  Api* a = &api;
  // The list is made and filled in a later step, not within this call. A form built while there is
  // no list counts 0 items and shows a single page.
  api.world().after(0, [a] {
    a->players().create_detached_inventory("creative", creative_list_rules(*a));
    set_inv(*a, "all");
  });
  api.players().register_on_player_receive_fields(
      [part](PlayerPtr p, const std::string&, const Fields& f) { on_fields(*part, p, f); });

  ItemDef hand;
  hand.wield_image = "wieldhand.png";
  hand.wield_scale = {1, 1, 2.5};
  ToolCaps caps;
  caps.full_punch_interval = 0.5;
  caps.max_drop_level = 3;
  for (const char* g : {"crumbly", "cracky", "snappy", "choppy", "oddly_breakable_by_hand"})
    caps.groupcaps[g] = ToolGroupCap{{{1, 0.5}, {2, 0.5}, {3, 0.5}}, 0, 3};
  hand.tool_capabilities = caps;
  api.registry().register_item(":", std::move(hand));

  // Asks neither for the player nor for the setting, so once registered it holds for everyone who
  // places a node.
  api.world().register_on_placenode([](Pos, Node, ObjectPtr, Node, const ItemStack&, const PointedThing&) {
    return true;  // the placed item stays in the stack
  });
  // Takes over the handling of all dug drops. The count of a drop is ignored: four of an item give
  // one, and none if the digger already has it. A name listed twice is found on the second pass
  // and not added again. Without a player as digger the drops are discarded.
  api.world().handle_node_drops = [](Pos, const std::vector<ItemStack>& drops, ObjectPtr digger) {
    if (!is_player(digger)) return;
    Inventory& inv = static_cast<Player&>(*digger).inventory;
    for (const ItemStack& d : drops)
      if (!inv.contains_item("main", ItemStack(d.name, 1))) inv.add_item("main", ItemStack(d.name, 1));
  };
}

}  // namespace crafting
