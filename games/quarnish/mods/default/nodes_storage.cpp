// Blocks that keep state in their metadata: chest, locked chest, bookshelf and wall sign.
#include "engine/api/api.h"
#include "engine/core/numtext.h"
#include "engine/entities/object.h"
#include "engine/players/players.h"
#include "engine/world/world.h"
#include "games/quarnish/mods/default/nodes.h"

namespace default_ {

using namespace engine;

namespace {

// The look shared by the chest, locked chest and bookshelf forms. The pieces are joined as they
// are, so an empty one adds nothing.
std::string pieces_of(const Default& d) { return d.gui_bg + d.gui_bg_img + d.gui_slots; }
std::string hotbar_of(const Default& d, double x, double y) {
  // Calling an empty std::function throws, so a table without its own hotbar function falls back
  // to the package's.
  return d.get_hotbar_bg ? d.get_hotbar_bg(x, y) : hotbar_bg(x, y);
}

// Lays out a container of 8 by 4 slots above the player's own list; the location says whose main
// list the upper grid shows. The 32 slots must match the size the chests give their list on
// construction. The player's list comes in two parts: slots 0 to 7 in one row, then 8 by 3 slots
// from index 8. The hotbar background takes the same 0,4.85 as that first row, so move them
// together.
std::string chest_like_form(const Default& d, const std::string& location) {
  return "size[8,9]" + pieces_of(d) + "list[" + location + ";main;0,0.3;8,4;]" +
         "list[current_player;main;0,4.85;8,1;]list[current_player;main;0,6.08;8,3;8]" + hotbar_of(d, 0, 4.85);
}

// The pieces as they stand in the table now; the constants if some package dropped it.
const Default& current_pieces(Api& api) {
  // Looked up on each call, so a replaced table entry shows the next time a locked chest is
  // opened. The result is a reference into the table or to the static fallback; use it at once and
  // don't keep it.
  if (const Default* d = api.tables().find<Default>("default")) return *d;
  static const Default fallback = [] {
    Default f;
    f.gui_bg = kGuiBg;
    f.gui_bg_img = kGuiBgImg;
    f.gui_slots = kGuiSlots;
    f.get_hotbar_bg = hotbar_bg;
    return f;
  }();
  return fallback;
}

bool list_empty(Api& api, Pos pos, const char* list) {
  const NodeMeta* meta = api.map().find_meta(pos);
  // A block without metadata counts as empty, so the can_dig checks built on this don't block its
  // removal on that ground.
  return !meta || meta->inventory().is_empty(list);
}

// Log lines of a shared container, player first and position last.
void log_container(NodeDef& def, Api& api, const std::string& what, bool log_moves) {
  // The callbacks keep this pointer, so the Api has to outlive the block definitions. The
  // container's name is copied into each of them.
  Api* a = &api;
  // The locked chest passes false: rearranging inside it leaves no log line, while putting and
  // taking still do.
  if (log_moves)
    def.on_metadata_inventory_move = [a, what](Pos pos, const std::string&, int, const std::string&, int, int,
                                               ObjectPtr player) {
      a->log().action(player_name_of(player) + " moves stuff in " + what + " at " + pos_to_string(pos));
    };
  def.on_metadata_inventory_put = [a, what](Pos pos, const std::string&, int, const ItemStack&, ObjectPtr player) {
    a->log().action(player_name_of(player) + " moves stuff to " + what + " at " + pos_to_string(pos));
  };
  def.on_metadata_inventory_take = [a, what](Pos pos, const std::string&, int, const ItemStack&, ObjectPtr player) {
    a->log().action(player_name_of(player) + " takes stuff from " + what + " at " + pos_to_string(pos));
  };
}

void chest(NodeDef& def, Api& api, Default& d) {
  facing_simple(def);
  Api* a = &api;
  std::string form = chest_form(d);  // built once, from the pieces as they stand now
  def.on_construct = meta_constructor(api, [form](NodeMeta& meta) {
    // Each chest stores its own copy of the form when it is constructed. A later change to the
    // form reaches new chests and leaves the stored ones as they are.
    meta.set_string("formspec", form);
    meta.set_string("infotext", "Chest");
    meta.inventory().set_size("main", 32);
  });
  def.can_dig = [a](Pos pos, ObjectPtr) { return list_empty(*a, pos, "main"); };
  log_container(def, api, "chest", true);
}

// Only the owner passes; nobody passes an empty owner, so a chest no player placed stays shut.
bool owner_passes(Api& api, Pos pos, const ObjectPtr& player) {
  std::string name = player_name_of(player);
  const NodeMeta* meta = api.map().find_meta(pos);
  // The test for an empty name comes first for a reason: a freshly constructed chest has the owner
  // "", and a nameless player would otherwise compare equal to it. The metadata is tested before
  // it is read.
  return !name.empty() && meta && meta->get_string("owner") == name;
}

// Unlike the plain chest, this one stores no form in its metadata. The form is sent on a right
// click, after the owner check, and the same check guards digging, moving, putting and taking.
void locked_chest(NodeDef& def, Api& api, Default&) {
  facing_simple(def);
  Api* a = &api;
  def.on_construct = meta_constructor(api, [](NodeMeta& meta) {
    meta.set_string("infotext", "Locked Chest");
    meta.set_string("owner", "");
    meta.inventory().set_size("main", 32);
  });
  def.after_place_node = [a](Pos pos, ObjectPtr placer, const ItemStack&, const PointedThing&) {
    NodeMeta* meta = a->map().get_meta(pos);
    if (!meta) return false;
    // A placer without a name leaves the owner empty, and then owner_passes refuses everybody.
    std::string owner = player_name_of(placer);
    meta->set_string("owner", owner);
    meta->set_string("infotext", "Locked Chest (owned by " + owner + ")");
    return false;
  };
  def.can_dig = [a](Pos pos, ObjectPtr player) {
    // Both must hold: the owner can't dig a chest that still has something in it, and others can't
    // dig an empty one.
    return list_empty(*a, pos, "main") && owner_passes(*a, pos, player);
  };
  def.allow_metadata_inventory_move = [a](Pos pos, const std::string&, int, const std::string&, int, int count,
                                          ObjectPtr player) { return owner_passes(*a, pos, player) ? count : 0; };
  // All or nothing: the owner may move the full stack, anybody else 0. Put and take have the same
  // signature and share this one check.
  auto whole_stack = [a](Pos pos, const std::string&, int, const ItemStack& stack, ObjectPtr player) {
    return owner_passes(*a, pos, player) ? stack.count : 0;
  };
  def.allow_metadata_inventory_put = whole_stack;
  def.allow_metadata_inventory_take = whole_stack;
  def.on_rightclick = [a](Pos pos, Node, ObjectPtr clicker, ItemStack, const PointedThing&) -> std::optional<ItemStack> {
    if (owner_passes(*a, pos, clicker))
      a->players().show_formspec(player_name_of(clicker), "default:chest_locked",
                                 locked_chest_form(current_pieces(*a), pos));
    return std::nullopt;
  };
  log_container(def, api, "locked chest", false);
}

void bookshelf(NodeDef& def, Api& api, Default& d) {
  Api* a = &api;
  std::string form = bookshelf_form(d);
  def.on_construct = meta_constructor(api, [form](NodeMeta& meta) {
    meta.set_string("formspec", form);
    // 16 slots, matching the 8 by 2 grid in bookshelf_form.
    meta.inventory().set_size("books", 16);
  });
  def.can_dig = [a](Pos pos, ObjectPtr) { return list_empty(*a, pos, "books"); };
  // One book per slot: a put offers any item of the group, a move only the base book.
  def.allow_metadata_inventory_put = [a](Pos pos, const std::string& list, int index, const ItemStack& stack,
                                         ObjectPtr) {
    const NodeMeta* meta = a->map().find_meta(pos);
    if (!meta) return 0;
    // The count returned is how many items may go in. Five books offered to an empty slot give 1,
    // and the same offer to a filled slot gives 0.
    bool free = meta->inventory().get_stack(list, index).empty();
    return a->registry().get_group(stack.name, "book") != 0 && free ? 1 : 0;
  };
  def.allow_metadata_inventory_move = [a](Pos pos, const std::string& from_list, int from_index,
                                          const std::string& to_list, int to_index, int, ObjectPtr) {
    const NodeMeta* meta = a->map().find_meta(pos);
    if (!meta) return 0;
    const Inventory& inv = meta->inventory();
    return inv.get_stack(from_list, from_index).name == "default:book" && inv.get_stack(to_list, to_index).empty() ? 1
                                                                                                                   : 0;
  };
  log_container(def, api, "bookshelf", true);
}

void sign(NodeDef& def, Api& api, Default&) {
  def.drawtype = DrawType::nodebox;
  // A board 1/16 of a block thick (0.5 - 0.4375), given for ceiling, floor and wall in that order.
  def.node_box = NodeBox::wallmounted_box({-0.4375, 0.4375, -0.3125, 0.4375, 0.5, 0.3125},
                                          {-0.4375, -0.5, -0.3125, 0.4375, -0.4375, 0.3125},
                                          {-0.5, -0.3125, -0.4375, -0.4375, 0.3125, 0.4375});
  wall_mounted(def, "default_sign_wall.png");
  def.sunlight_propagates = true;
  Api* a = &api;
  def.on_construct = meta_constructor(api, [](NodeMeta& meta) {
    // The field is named text, the key on_receive_fields looks up. Rename both together.
    meta.set_string("formspec", "field[text;;${text}]");
    meta.set_string("infotext", "\"\"");
  });
  def.on_receive_fields = [a](Pos pos, const std::string&, const Fields& fields, ObjectPtr sender) {
    std::string name = player_name_of(sender);
    // The protection hook may be unset, so it is tested before the call. A refused write is
    // recorded and returns before the text is logged or stored.
    if (a->world().is_protected && a->world().is_protected(pos, name)) {
      a->world().record_protection_violation(pos, name);
      return;
    }
    auto it = fields.find("text");
    // A submission without the field leaves the sign alone, whereas an empty text would blank it.
    if (it == fields.end()) return;
    // Cleaned once, before both uses, so the log and the sign hold the same text.
    std::string text = clean_sign_text(it->second);
    a->log().action(name + " wrote \"" + text + "\" to sign at " + pos_to_string(pos));
    NodeMeta* meta = a->map().get_meta(pos);
    if (!meta) return;
    meta->set_string("text", text);
    meta->set_string("infotext", "\"" + text + "\"");
  };
}

}  // namespace

// This one string is stored in each chest, so it can't contain a position and names its container
// relatively.
std::string chest_form(const Default& d) { return chest_like_form(d, "current_name"); }

std::string locked_chest_form(const Default& d, Pos pos) {
  // Shown straight to a player, not from the block's metadata, so the form has to say which block
  // it means: position 10,-3,7 gives nodemeta:10,-3,7.
  return chest_like_form(d, "nodemeta:" + fmt_num(pos.x) + "," + fmt_num(pos.y) + "," + fmt_num(pos.z));
}

std::string bookshelf_form(const Default& d) {
  return "size[8,7;]" + pieces_of(d) + "list[context;books;0,0.3;8,2;]" +
         "list[current_player;main;0,2.85;8,1;]list[current_player;main;0,4.08;8,3;8]" + hotbar_of(d, 0, 2.85);
}

// Filters first and cuts afterwards, so dropped bytes don't count towards the limit. The result
// may be empty.
std::string clean_sign_text(std::string_view text) {
  std::string out;
  out.reserve(std::min(text.size(), kSignTextMax));
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = (unsigned char)text[i];
    // Line breaks and tabs go too, without a space in their place: "a", newline, "b" becomes "ab".
    if (c < 0x20 || c == 0x7f) continue;
    // C1 controls, U+0080 to U+009F, written in two bytes.
    if (c == 0xc2 && i + 1 < text.size() && (unsigned char)text[i + 1] >= 0x80 && (unsigned char)text[i + 1] <= 0x9f) {
      // Skips the second byte together with the first. A pair such as c2 a9 lies outside the range
      // and is kept.
      ++i;
      continue;
    }
    out += (char)c;
  }
  if (out.size() > kSignTextMax) {
    // The byte at the cut is the first one dropped. If it continues a character, the cut moves
    // back to that character's first byte. With 511 plain letters and then c3 a9, the size is 513
    // and byte 512 is a9, so the cut moves to 511 and the text keeps the letters alone.
    size_t cut = kSignTextMax;
    while (cut > 0 && ((unsigned char)out[cut] & 0xc0) == 0x80) --cut;  // never split a character
    out.resize(cut);
  }
  return out;
}


void register_storage_nodes(Api& api, Default& d) {
  constexpr Ground N = Ground::no;
  static const Row rows[] = {
      {"default:chest", "Chest",
       {"default_chest_top.png", "default_chest_top.png", "default_chest_side.png", "default_chest_side.png",
        "default_chest_side.png", "default_chest_front.png"},
       {{"choppy", 2}, {"oddly_breakable_by_hand", 2}}, nullptr, Sound::wood, {}, N, Shape::cube, 0, chest},
      {"default:chest_locked", "Locked Chest",
       {"default_chest_top.png", "default_chest_top.png", "default_chest_side.png", "default_chest_side.png",
        "default_chest_side.png", "default_chest_lock.png"},
       {{"choppy", 2}, {"oddly_breakable_by_hand", 2}}, nullptr, Sound::wood, {}, N, Shape::cube, 0, locked_chest},
      {"default:bookshelf", "Bookshelf", {"default_wood.png", "default_wood.png", "default_bookshelf.png"},
       {{"choppy", 3}, {"oddly_breakable_by_hand", 2}, {"flammable", 3}}, nullptr, Sound::wood, {}, N, Shape::cube, 0,
       bookshelf},
      {"default:sign_wall", "Sign", {"default_sign.png"}, {{"choppy", 2}, {"dig_immediate", 2}, {"attached_node", 1}},
       nullptr, Sound::plain, {}, N, Shape::cube, 0, sign},
  };
  register_rows(api, d, rows);
}

}  // namespace default_
