// Two-part doors of three kinds: plain, owner-locked and key-code. Global place, punch and dig
// handlers turn the placed item block into two halves, toggle them and remove them together.
#include <cmath>

#include "engine/api/api.h"
#include "engine/core/digest.h"
#include "engine/map/nodemeta.h"
#include "engine/players/players.h"
#include "engine/world/world.h"
#include "mods/haskeld/haskeld.h"

namespace haskeld {

using namespace engine;

namespace {

// These are wallmounted param2 values for the four side walls. Floor and ceiling values have no
// name here, and next_facing passes them through unchanged.
constexpr int WALLPX = 2, WALLMX = 3, WALLPZ = 4, WALLMZ = 5;

// One row describes one kind of door. n goes into the node names and also selects behaviour in
// toggle and load_doors, while owned turns on the ownership checks.
struct Kind {
  int n;
  const char* word;  // in the halves' descriptions
  const char* description;
  const char* stem;
  Groups groups;
  const char* sound;
  bool owned;
};

// The order matters: on_door3_punched takes the key-code kind by index 2. The callbacks keep
// references to these rows, which works because the array lives as long as the program.
const Kind kKinds[] = {
    {1, "plain stick", "plain stick door", "quenordoor", {{"choppy", 2}, {"dig_immediate", 2}, {"flammable", 2}},
     "woodengate", false},
    {2, "user-locked", "user-locked door", "quenordoor2",
     {{"snappy", 1}, {"bendy", 3}, {"cracky", 1}, {"melty", 2}, {"dig_immediate", 2}}, "metalgate", true},
    {3, "keycode-locked", "keycode-locked door", "quenordoor3",
     {{"snappy", 1}, {"bendy", 3}, {"cracky", 1}, {"melty", 2}, {"dig_immediate", 2}}, "metalgate", true},
};

std::string item_of(const Kind& k) { return "haskeld:door" + std::to_string(k.n); }
// Builds the name that parse_half takes apart: kind 1 with part a and state c gives
// haskeld:door1_a_c. Part a is the top and b the bottom; c is closed and o is open.
std::string half(const Kind& k, char part, char state) {
  std::string s = item_of(k);
  s += {'_', part, '_', state};
  return s;
}

// A half's name taken apart; nothing for any other name.
struct Half {
  char part, state;
};
// The length test comes first, so the indexing below stays inside the name. For kind 1 the stem
// has 14 characters and a half's name 17; the placed item haskeld:door1 has 13 and is refused.
std::optional<Half> parse_half(const Kind& k, const std::string& name) {
  std::string stem = item_of(k) + "_";
  if (name.size() != stem.size() + 3 || name.compare(0, stem.size(), stem) != 0) return std::nullopt;
  char part = name[stem.size()], state = name[stem.size() + 2];
  if ((part != 'a' && part != 'b') || name[stem.size() + 1] != '_' || (state != 'c' && state != 'o'))
    return std::nullopt;
  return Half{part, state};
}

// A position that is not loaded gives an empty name, which is neither air nor a door half, so
// callers treat it as occupied by something else.
std::string name_at(Api& api, Pos p) {
  auto n = api.map().get_node_or_nothing(p);
  return n ? api.registry().node_name(n->content) : "";
}

// The top half looks one cell down and the bottom half one cell up.
Pos partner_of(Pos p, char part) { return part == 'a' ? p - Pos{0, 1, 0} : p + Pos{0, 1, 0}; }

// The partner cell counts only when it holds the other half of the same kind.
bool partner_matches(Api& api, const Kind& k, Pos p, char part) {
  auto h = parse_half(k, name_at(api, partner_of(p, part)));
  return h && h->part != part;
}

std::string player_name(const ObjectPtr& o) { return player_name_of(o); }

// The half must already be registered by load_doors. Metadata has to be written after this call,
// since a fresh key-code half starts with an empty owner.
void write_half(Api& api, const Kind& k, Pos p, char part, char state, int facing) {
  api.map().set_node(p, Node(*api.registry().content_id(half(k, part, state)), 0, (uint8_t)facing));
}

// Returns true when the door could not be built: the placed item then stays in the placer's
// stack (the engine takes none), so it is never lost, whatever holds the stack.
bool on_placed(Api& api, const Kind& k, Pos p, Node newnode, const ObjectPtr& placer) {
  if (api.registry().node_name(newnode.content) != item_of(k)) return false;
  Map& map = api.map();
  World& world = api.world();
  std::string who = player_name(placer);
  int facing = door_facing(is_player(placer) ? static_cast<Player*>(placer.get())->look_dir() : Vec3(0, 0, 1));
  Pos below = p - Pos{0, 1, 0}, above = p + Pos{0, 1, 0};
  std::optional<Pos> top, bottom;
  // The cell below is tried first, so the placed cell becomes the top whenever there is air under
  // it. Placed at y 10 on stone at y 9, the door uses 10 as its bottom and 11 as its top.
  if (name_at(api, below) == "air") {
    top = p, bottom = below;
  } else if (name_at(api, above) == "air") {
    bottom = p, top = above;
  }
  // This is the cell the player did not click. Its protection is checked here, because the second
  // half would otherwise reach into an area the placer may not change.
  Pos second = top && *top == p ? *bottom : top ? *top : p;
  bool protected_second = top && world.is_protected(second, who);
  if (!top || protected_second) {
    // The item block already stands at p, so it has to be taken away again before the placement is
    // reported as failed.
    map.remove_node(p);
    if (protected_second) world.record_protection_violation(second, who);
    else world.chat_send_player(who, "not enough space");
    return true;
  }
  write_half(api, k, *top, 'a', 'c', facing);
  write_half(api, k, *bottom, 'b', 'c', facing);
  if (k.owned)
    for (Pos h : {*top, *bottom})
      if (NodeMeta* m = map.get_meta(h)) m->set_string("owner", who);
  return false;
}

// Opening steps through the cycle 2, 5, 3, 4 and back to 2; closing steps through it backwards. A
// door closed at 2 opens to 5, and closing takes 5 back to 2, so repeated use does not turn it.
int next_facing(int f, bool opening) {
  if (opening) {
    switch (f) {
      case WALLPX: return WALLMZ;
      case WALLMZ: return WALLMX;
      case WALLMX: return WALLPZ;
      case WALLPZ: return WALLPX;
    }
  } else {
    switch (f) {
      case WALLMZ: return WALLPX;
      case WALLMX: return WALLMZ;
      case WALLPZ: return WALLMX;
      case WALLPX: return WALLPZ;
    }
  }
  return f;  // no wall value: the door keeps what it has
}

// Swaps a door between closed and open. The clicked half decides the new state and facing for
// both, so a partner that was out of step is brought into line. With skip set, a key-code door
// opens without the ownership check, as the code has been verified by then.
void toggle(Api& api, const Kind& k, Pos p, Node node, const ObjectPtr& puncher, bool skip) {
  auto h = parse_half(k, api.registry().node_name(node.content));
  if (!h) return;
  Map& map = api.map();
  std::string who = player_name(puncher);
  // Read before the halves are rewritten, so that owner and code can be put back on both
  // afterwards.
  std::string keycode, owner;
  if (k.n == 3)
    if (const NodeMeta* m = map.find_meta(p)) keycode = m->get_string("keycode"), owner = m->get_string("owner");
  if (k.owned && !(k.n == 3 && skip) && !has_privilege(map.get_meta(p), puncher)) {
    api.world().chat_send_player(who, "door is locked");
    return;
  }
  bool opening = h->state == 'c';
  char state = opening ? 'o' : 'c';
  int facing = next_facing(node.param2, opening);
  Pos other = partner_of(p, h->part);
  // If the partner cell holds anything but the matching half, only the clicked half changes and
  // the other block is left alone.
  bool both = partner_matches(api, k, p, h->part);
  write_half(api, k, p, h->part, state, facing);
  if (both) write_half(api, k, other, h->part == 'a' ? 'b' : 'a', state, facing);
  for (Pos q : both ? std::vector<Pos>{p, other} : std::vector<Pos>{p}) {
    NodeMeta* m = map.get_meta(q);
    if (!m) continue;
    // A user-locked door gets this far only after has_privilege accepted the puncher, so the name
    // written here is the owner's.
    if (k.n == 2) m->set_string("owner", who);
    if (k.n == 3) {
      m->set_string("owner", owner);
      m->set_string("keycode", keycode);
    }
  }
  SoundParams sp;
  sp.pos = Vec3(p);
  sp.gain = 1.5;
  api.world().sound_play(k.sound, sp);
}

// The old node is passed in because the dug cell no longer holds it. The handler runs for each
// kind on every dig, and parse_half filters out whatever is not a half of this kind.
void on_dug(Api& api, const Kind& k, Pos p, Node old) {
  auto h = parse_half(k, api.registry().node_name(old.content));
  if (!h) return;
  // Only the other half of this door goes with it: never a block that stands there now.
  Pos other = partner_of(p, h->part);
  auto oh = parse_half(k, name_at(api, other));
  if (oh && oh->part != h->part) api.map().remove_node(other);
}

std::string keycode_form() {
  return "size[6,2]field[0.5,0.5;5.5,1;keycode;Key code:;]button_exit[1.5,1.3;3,1;button;Proceed]";
}

// The form does two jobs. Someone who is not the owner enters the code to toggle the door, while
// the owner's entry becomes the new code and leaves the door as it stands. A door without an owner
// goes to the sender, whose entry then sets the code.
void keycode_fields(Api& api, const Kind& k, Pos p, const Fields& fields, const ObjectPtr& sender) {
  auto field = fields.find("keycode");
  if (field == fields.end()) return;  // closed without the code: nothing to do
  Map& map = api.map();
  NodeMeta* meta = map.get_meta(p);
  if (!meta) return;
  std::string who = player_name(sender);
  if (!has_privilege(meta, sender)) {
    if (verify_secret(field->second, meta->get_string("keycode"))) {
      api.world().chat_send_player(who, "pass");
      on_door3_punched(api, p, map.get_node(p), sender, true);
    } else {
      api.world().chat_send_player(who, "you shall not pass");
    }
    return;
  }
  // The code is kept as a hash rather than as text; an empty entry is stored as an empty string.
  std::string stored = field->second.empty() ? "" : hash_secret(field->second);
  meta->set_string("keycode", stored);
  auto h = parse_half(k, api.registry().node_name(map.get_node(p).content));
  // Both halves carry the code, so the form works the same on either one.
  if (h && partner_matches(api, k, p, h->part))
    if (NodeMeta* m = map.get_meta(partner_of(p, h->part))) m->set_string("keycode", stored);
}

}  // namespace

// This check can write: when no owner is set, the asking player becomes the owner and is accepted.
// Callers should ask only when claiming is acceptable, and missing metadata counts as a refusal.
// The books use the same check.
bool has_privilege(NodeMeta* meta, const ObjectPtr& player) {
  if (!meta) return false;
  std::string name = player_name_of(player);
  std::string owner = meta->get_string("owner");
  if (owner.empty()) {
    meta->set_string("owner", name);
    return true;
  }
  return owner == name;
}

// Turns a look direction into the wall value for a new door. A look of (0.8, 0, 0.6) rounds to 1
// on both axes, and x is tested first, so the result is WALLMX.
int door_facing(Vec3 look) {
  auto round_away = [](double n) { return n >= 0 ? std::floor(n + 0.5) : std::ceil(n - 0.5); };
  double x = round_away(look.x), z = round_away(look.z);
  if (x == 1) return WALLMX;
  if (x == -1) return WALLPX;
  if (z == 1) return WALLMZ;
  if (z == -1) return WALLPZ;
  // Looking steeply up or down: the larger horizontal part decides, x first.
  if (std::abs(look.x) >= std::abs(look.z) && look.x != 0) return look.x > 0 ? WALLMX : WALLPX;
  return look.z >= 0 ? WALLMZ : WALLPZ;
}

void on_door3_punched(Api& api, Pos pos, Node node, ObjectPtr puncher, bool skip) {
  toggle(api, kKinds[2], pos, node, puncher, skip);
}

// Registers the item block and four halves for each kind, then the global handlers. The handlers
// are separate for each kind, and each ignores nodes that are not its own.
void load_doors(Api& api) {
  Api* a = &api;
  for (const Kind& k : kKinds) {
    NodeDef item;
    item.description = k.description;
    item.drawtype = DrawType::signlike;
    item.tiles = {std::string(k.stem) + ".png"};
    item.inventory_image = item.wield_image = std::string(k.stem) + ".png";
    item.paramtype2 = ParamType2::wallmounted;
    item.selection_box.type = NodeBox::Type::wallmounted;
    item.groups = k.groups;
    api.register_node(item_of(k), std::move(item));

    for (char part : {'a', 'b'})
      for (char state : {'c', 'o'}) {
        NodeDef d;
        d.description = std::string(state == 'c' ? "closed " : "open ") + k.word + " door " +
                        (part == 'a' ? "top" : "bottom");
        std::string img = std::string(k.stem) + "_" + part + (state == 'o' ? "_r" : "") + ".png";
        d.drawtype = DrawType::signlike;
        d.tiles = {img};
        d.inventory_image = img;
        d.paramtype = ParamType::light;
        d.paramtype2 = ParamType2::wallmounted;
        d.selection_box.type = NodeBox::Type::wallmounted;
        d.legacy_wallmounted = true;
        // Only a closed half blocks the way.
        d.walkable = state == 'c';
        d.groups = k.groups;
        d.groups["not_in_creative_inventory"] = 1;
        if (k.n == 3 && part == 'a' && state == 'o') d.groups["bendy"] = 2;
        // Each half drops the whole door item. Digging one half gives one door, as on_dug takes
        // the other away with remove_node instead of digging it.
        d.drop = Drops::of(item_of(k));
        if (k.owned)
          d.can_dig = [a](Pos p, ObjectPtr player) { return has_privilege(a->map().get_meta(p), player); };
        if (k.n == 3) {
          // Blanks the owner on each new half, which is why on_placed and toggle write the owner
          // after placing the nodes.
          d.on_construct = [a](Pos p) {
            if (NodeMeta* m = a->map().get_meta(p)) {
              m->set_string("formspec", keycode_form());
              m->set_string("owner", "");
            }
          };
          d.on_receive_fields = [a, &k](Pos p, const std::string&, const Fields& f, ObjectPtr sender) {
            keycode_fields(*a, k, p, f, sender);
          };
        }
        api.register_node(half(k, part, state), std::move(d));
      }
  }
  World& w = api.world();
  for (const Kind& k : kKinds) {
    w.register_on_placenode([a, &k](Pos p, Node n, ObjectPtr placer, Node, const ItemStack&, const PointedThing&) {
      return on_placed(*a, k, p, n, placer);
    });
    w.register_on_punchnode([a, &k](Pos p, Node n, ObjectPtr puncher, const PointedThing&) {
      toggle(*a, k, p, n, puncher, false);
    });
    w.register_on_dignode([a, &k](Pos p, Node old, ObjectPtr) { on_dug(*a, k, p, old); });
  }
  api.register_alias("stickdoor", "haskeld:door1");
  api.register_alias("uldoor", "haskeld:door2");
  api.register_alias("kldoor", "haskeld:door3");
}

}  // namespace haskeld
