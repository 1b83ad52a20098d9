// Linking books: a blank book is written through its form into a public or a private book,
// which carries whoever punches it with an empty hand to the written coordinates.
#include <cstdlib>

#include "engine/api/api.h"
#include "engine/map/nodemeta.h"
#include "engine/players/players.h"
#include "engine/world/world.h"
#include "mods/haskeld/haskeld.h"

namespace haskeld {

using namespace engine;

namespace {

// Both bounds are themselves allowed. kRangeMessage repeats them as text, so the two have to
// change together.
constexpr double kMin = -30912, kMax = 30927;

const char* kFormatMessage =
    "You failed to provide correct coordinates for the linking book. Please enter the X, Y, and Z coordinates of the "
    "desired destination in a comma seperated list. Example: The input \"10,20,30\" means the destination at the "
    "coordinates X=10, Y=20 and Z=30.";
const char* kRangeMessage =
    "The coordinates of your linking book do not exist in our coordinate system. Correct coordinates range from "
    "-30912 to 30927 in all axes.";

// The same rule as the doors'.
bool has_linkingbook_privilege(NodeMeta* meta, const ObjectPtr& player) { return has_privilege(meta, player); }

// A minus counts at any position, so parse_destination cuts out a token such as 1-2 whole and
// leaves it to decimal to refuse it.
bool number_char(char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-'; }

// An optional minus sign, digits, and an optional fractional part.
std::optional<double> decimal(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && s[i] == '-') ++i;
  size_t digits = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  // At least one digit must stand before the point, so .5 and a lone minus are refused.
  if (i == digits) return std::nullopt;
  if (i < s.size() && s[i] == '.') {
    size_t frac = ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    // A point needs a digit after it: 5. is refused, -12.5 is accepted.
    if (i == frac) return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  // A string_view need not end in a zero byte, so strtod gets a copy. The form has been checked in
  // full by now. A number too large for a double becomes infinity, which the range check in
  // write_book turns away.
  return std::strtod(std::string(s).c_str(), nullptr);
}

// Replaces the blank book at p with a written one, or tells the writer why not and leaves the node
// standing. The ownership check comes before the input is checked, and it claims a book that has
// no owner. After a failed first try, the book therefore belongs to that player.
void write_book(Api& api, Pos p, const Fields& fields, const ObjectPtr& writer) {
  if (!fields.count("okay_button")) return;
  Map& map = api.map();
  World& world = api.world();
  std::string who = player_name_of(writer);
  auto field = [&](const char* k) {
    auto it = fields.find(k);
    return it == fields.end() ? std::string() : it->second;
  };
  // Read before remove_node empties the cell, so that the written book can take over the light
  // value.
  uint8_t light = map.get_node(p).param1;
  int facing = is_player(writer) ? World::dir_to_facedir(static_cast<Player*>(writer.get())->look_dir()) : 0;
  if (!has_linkingbook_privilege(map.get_meta(p), writer)) {
    world.chat_send_player(who, "You cannot edit other people's books.");
    return;
  }
  std::string location = field("location");
  auto dest = parse_destination(location);
  if (!dest) {
    world.chat_send_player(who, kFormatMessage);
    return;
  }
  for (double v : {dest->x, dest->y, dest->z})
    if (v > kMax || v < kMin) {
      world.chat_send_player(who, kRangeMessage);
      return;
    }
  std::string priv = field("private");
  std::string name = field("bookname");
  std::string book, infotext;
  // Only a lower-case n or y is accepted; the form comes with n filled in.
  if (priv == "n") {
    book = "haskeld:linkingbook", infotext = name;
  } else if (priv == "y") {
    book = "haskeld:plinkingbook", infotext = name + " (property of " + who + ")";
  } else {
    world.chat_send_player(who, "You failed to write a linking book. (Illegal input)");
    return;
  }
  // The new node has to stand before its metadata is written. The location is stored as typed, not
  // as numbers, and travel parses it again at each punch.
  map.remove_node(p);
  map.set_node(p, Node(*api.registry().content_id(book), light, (uint8_t)facing));
  if (NodeMeta* m = map.get_meta(p)) {
    m->set_string("infotext", infotext);
    m->set_string("location", location);
    m->set_string("owner", who);
  }
}

// Ends silently when the puncher is not a player, holds an item or does not own a private book, or
// when the location cannot be parsed. A public book carries anyone, though digging it still takes
// the owner.
void travel(Api& api, Pos p, const ObjectPtr& puncher, bool is_private) {
  Player* pl = is_player(puncher) ? static_cast<Player*>(puncher.get()) : nullptr;
  if (!pl || !pl->wielded_item().empty()) return;
  Map& map = api.map();
  if (is_private && !has_linkingbook_privilege(map.get_meta(p), puncher)) return;
  const NodeMeta* m = map.find_meta(p);
  auto dest = parse_destination(m ? m->get_string("location") : "");
  if (!dest) return;
  // Played once at the book and once at the destination, so it can be heard at both ends.
  linkingbook_sound(api, Vec3(p));
  pl->set_pos(*dest);
  linkingbook_sound(api, *dest);
}

std::string writing_form() {
  return "size[8,3]field[0.5,0.5;7.5,1;bookname;Book name;]"
         "field[0.5,1.5;4,1;location;Destination coordinates (X,Y,Z);]"
         "field[4.5,1.5;3.5,1;private;Private? (y/n);n]button_exit[3,2.3;2,1;okay_button;Write]";
}

}  // namespace

// Reads exactly three numbers. Between two of them stands one comma or space, then any number of
// spaces: "10, 20 30" gives (10, 20, 30), but "10 ,20,30" fails because a comma may not follow a
// space. Blanks before the first or after the last number fail too.
std::optional<Vec3> parse_destination(const std::string& text) {
  double v[3];
  size_t i = 0;
  for (int k = 0; k < 3; ++k) {
    if (k > 0) {
      if (i >= text.size() || (text[i] != ',' && text[i] != ' ')) return std::nullopt;
      ++i;
      while (i < text.size() && text[i] == ' ') ++i;
    }
    size_t start = i;
    while (i < text.size() && number_char(text[i])) ++i;
    if (i == start) return std::nullopt;
    auto d = decimal(std::string_view(text).substr(start, i - start));
    if (!d) return std::nullopt;
    v[k] = *d;
  }
  if (i != text.size()) return std::nullopt;
  return Vec3(v[0], v[1], v[2]);
}

void linkingbook_sound(Api& api, Vec3 pos) {
  SoundParams sp;
  sp.pos = pos;
  sp.gain = 1.5;
  api.world().sound_play("linkingbook", sp);
}

// Registers the three books from one table. The written flag divides them: written books react to
// punches and limit digging, while the blank one carries the form that leads to write_book.
void load_books(Api& api) {
  Api* a = &api;
  const Haskeld* h = api.tables().find<Haskeld>("haskeld");
  struct Book {
    const char* name;
    const char* description;
    const char* image;
    bool hidden, written, is_private;
  };
  const Book books[] = {
      {"haskeld:blinkingbook", "blank linking book", "haskeld_blinkingbook.png", false, false, false},
      {"haskeld:linkingbook", "linking book", "haskeld_linkingbook.png", true, true, false},
      {"haskeld:plinkingbook", "private linking book", "haskeld_plinkingbook.png", true, true, true},
  };
  for (const Book& b : books) {
    NodeDef d;
    d.description = b.description;
    d.drawtype = DrawType::nodebox;
    d.tiles = {b.image, "haskeld_bookunder.png", "haskeld_bookside.png"};
    d.inventory_image = b.image;
    d.node_box = d.selection_box = NodeBox::fixed_box({{-0.45, -0.5, -0.3, 0.45, -0.4, 0.3}});
    d.paramtype = ParamType::light;
    d.paramtype2 = ParamType2::facedir;
    d.groups = {{"choppy", 2}, {"dig_immediate", 2}, {"flammable", 3}};
    if (b.hidden) d.groups["not_in_creative_inventory"] = 1;
    // Without the haskeld table the books are still registered, just with no sounds set here.
    if (h) d.sounds = fresh(h->node_sound_defaults);
    if (b.written) {
      d.drop = Drops::nothing();
      // Copied out of the row because books is a local array that is gone by the time the callback
      // runs.
      bool priv = b.is_private;
      d.on_punch = [a, priv](Pos p, Node, ObjectPtr puncher, const PointedThing&) { travel(*a, p, puncher, priv); };
      d.can_dig = [a](Pos p, ObjectPtr player) { return has_linkingbook_privilege(a->map().get_meta(p), player); };
    } else {
      // The empty owner is what lets has_privilege hand the book to the first player who submits
      // the form with Write.
      d.on_construct = [a](Pos p) {
        if (NodeMeta* m = a->map().get_meta(p)) {
          m->set_string("formspec", writing_form());
          m->set_string("infotext", "Blank Linking Book");
          m->set_string("owner", "");
        }
      };
      d.on_receive_fields = [a](Pos p, const std::string&, const Fields& f, ObjectPtr sender) {
        write_book(*a, p, f, sender);
      };
    }
    api.register_node(b.name, std::move(d));
  }
}

}  // namespace haskeld
