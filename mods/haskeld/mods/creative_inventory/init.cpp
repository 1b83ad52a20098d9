/*
 * Builds the creative page shown to players and moves it a page at a time as form buttons arrive.
 * The page position is kept in the text of the player's own form: a submission reads the start
 * index back out of that text, shifts it by a page and writes a new form. The item list is filled
 * from a zero-delay callback, while the trash slot and the event handlers are set up at once.
 * Joins and submissions are acted on only in creative mode.
 */
#include "mods/haskeld/mods/creative_inventory/creative_inventory.h"

#include <cmath>

#include "engine/api/api.h"
#include "engine/core/log.h"
#include "engine/core/numtext.h"
#include "engine/players/players.h"
#include "engine/world/world.h"
#include "mods/crafting/crafting.h"

namespace creative_inventory {

using namespace engine;

namespace {

bool creative_mode(Api& api) { return api.settings().get_bool_or("creative_mode", false); }

// The list does not exist until the deferred callback in load has run; until then the size is 0
// and the form comes out in its empty layout.
int list_size(Api& api) {
  Inventory* inv = api.players().detached_inventory("creative");
  return inv ? inv->get_size("main") : 0;
}

bool plain_number(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || c == '.')) return false;
  return true;
}

}  // namespace

std::string creative_form(int size, int start, double page_number) {
  // Counting from size - 1 keeps a full last page from opening another: 24 items give 1 page, 25
  // give 2. With 0 items the sum is 0, and max lifts it to 1.
  int pages = std::max(1, (int)std::floor((size - 1) / (double)kPageSize) + 1);
  int page = (int)std::floor(page_number);
  bool empty = size == 0;
  // With no item list on the left, the rest moves 5 units left to fit the 8-wide form: the main
  // list goes from x 5 to 0, the craft grid from 8 to 3.
  double shift = empty ? -5 : 0;
  auto x = [&](double v) { return fmt_num(v + shift); };
  std::string form = empty ? "size[8,7.5]" : "size[13,7.5]";
  form += "list[current_player;main;" + x(5) + ",3.5;8,4;]list[current_player;craft;" + x(8) + ",0;3,3;]"
          "list[current_player;craftpreview;" + x(12) + ",1;1,1;]";
  if (empty)
    form += "label[0,1.5;The creative inventory is empty.]";
  else
    form += "list[detached:creative;main;0.3,0.5;4,6;" + std::to_string(start) + "]";
  if (pages > 1)
    form += "label[1.3,6.55;" + std::to_string(page) + "/" + std::to_string(pages) + "]"
            "button[0.3,6.5;1,0.5;creative_prev;<<]button[2.7,6.5;1,0.5;creative_next;>>]";
  return form + "label[" + x(5) + ",1.5;Trash:]list[detached:creative_trash;main;" + x(5) + ",2;1,1;]";
}

// Cuts out the text between the head and the next bracket, such as "0.3,0.5;4,6;24", checks its
// parts and returns 24 if size is larger than that.
int start_index_of(const std::string& form, int size) {
  const std::string head = "list[detached:creative;main;";
  size_t at = form.find(head);
  if (at == std::string::npos) return 0;
  size_t end = form.find(']', at);
  if (end == std::string::npos) return 0;
  std::string_view body = std::string_view(form).substr(at + head.size(), end - at - head.size());
  // position;size;start, the first two numbers with digits and points.
  size_t a = body.find(';'), b = a == std::string_view::npos ? a : body.find(';', a + 1);
  if (b == std::string_view::npos) return 0;
  for (std::string_view part : {body.substr(0, a), body.substr(a + 1, b - a - 1)}) {
    size_t comma = part.find(',');
    if (comma == std::string_view::npos || !plain_number(part.substr(0, comma)) || !plain_number(part.substr(comma + 1)))
      return 0;
  }
  std::string_view last = body.substr(b + 1);
  for (char c : last)
    if (c < '0' || c > '9') return 0;
  // Nine digits at most stay below the limit of a 32-bit int, so stoi cannot go out of range, and
  // it is never given an empty text.
  if (last.empty() || last.size() > 9) return 0;
  int v = std::stoi(std::string(last));
  return v < size ? v : 0;
}

void load(Api& api) {
  CreativeInventory& t = api.tables().create<CreativeInventory>("creative_inventory");
  t.creative_inventory_size = 0;
  Api* a = &api;
  t.set_creative_formspec = [a](ObjectPtr player, int start, double page) {
    if (!is_player(player)) return;
    static_cast<Player&>(*player).inventory_formspec = creative_form(list_size(*a), start, page);
  };
  // Deferred so that the names are gathered after load has returned, when packages loaded later
  // may have added items.
  api.world().after(0, [a] {
    Inventory& inv = a->players().create_detached_inventory("creative", crafting::creative_list_rules(*a));
    std::vector<std::string> names = crafting::offered_items(*a, "all");
    inv.set_size("main", (int)names.size());
    for (size_t i = 0; i < names.size(); ++i)
      inv.set_stack("main", (int)i, ItemStack(names[i], a->registry().stack_max(names[i])));
    if (auto* t = a->tables().find<CreativeInventory>("creative_inventory"))
      t->creative_inventory_size = (int)names.size();
    print_line("creative inventory size: " + std::to_string(names.size()));
  });
  api.players().create_detached_inventory("creative_trash", crafting::creative_trash_rules(api)).set_size("main", 1);
  api.players().register_on_joinplayer([a](PlayerPtr p) {
    if (!creative_mode(*a)) return;
    if (auto* t = a->tables().find<CreativeInventory>("creative_inventory")) t->set_creative_formspec(p, 0, 1);
  });
  api.players().register_on_player_receive_fields([a](PlayerPtr p, const std::string&, const Fields& fields) {
    if (!creative_mode(*a)) return;
    int size = list_size(*a);
    int start = start_index_of(p->inventory_formspec, size);
    if (fields.count("creative_prev")) start -= kPageSize;
    if (fields.count("creative_next")) start += kPageSize;
    // A step off either end is taken back: prev at 0 gives -24, then 0; next at 48 of 50 items
    // gives 72, then 48.
    if (start < 0) start += kPageSize;
    if (start >= size) start -= kPageSize;
    // Needed for an empty list, where 0 >= 0 has just made start -24.
    if (start < 0 || start >= size) start = 0;
    // Whole division turns the start into the page number: 48 / 24 + 1 = 3.
    if (auto* t = a->tables().find<CreativeInventory>("creative_inventory"))
      t->set_creative_formspec(p, start, start / kPageSize + 1);
  });
}

}  // namespace creative_inventory
