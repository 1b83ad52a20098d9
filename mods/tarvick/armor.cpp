// The armor module: per-player armor state from six slots, protection, healing chance, wear,
// physics factors, model overlays and a preview, its own inventory form, and the pieces of a
// dead player put into bones, thrown or destroyed.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "engine/api/api.h"
#include "engine/core/numtext.h"
#include "engine/entities/entities.h"
#include "engine/players/players.h"
#include "engine/world/world.h"
#include "games/quarnish/mods/default/default.h"
#include "mods/pennrick/pennrick.h"
#include "mods/tarvick/armor.h"

namespace tarvick {

using namespace engine;

namespace {

constexpr const char* kTrans = "tarvick_trans.png";
constexpr const char* kModel = "tarvick_character.b3d";
// Size of the `armor` list in both inventories. The forms draw it as a grid of 2 by 3, so a change
// here needs the templates and the tessaly page changed as well.
constexpr int kSlots = 6;

// load_armor picks one value of each and nothing changes them afterwards. With `none` this module
// sets the player's inventory form itself.
enum class InvPackage { none, pennrick, tessaly, quelvar };
enum class SkinPackage { none, skins, brannow, vorrel, wardrobe };

// Pieces of a dead player waiting for the bones delay; delivered at shutdown at the latest.
struct PendingBones {
  ObjectPtr player;
  // Copied at death, since the player may be gone by delivery while the owner of the bones is
  // still matched by name.
  std::string name;
  Pos pos;
  std::vector<ItemStack> stacks;
  // Set by the first delivery, so the delayed call and the shutdown pass cannot hand out the same
  // pieces twice.
  bool done = false;
};

struct Module {
  Api& api;
  // A copy of its own: load_armor writes the final values to the shared `armor_settings` table,
  // and later changes there do not reach this one.
  ArmorSettings settings;
  InvPackage inv = InvPackage::none;
  SkinPackage skin = SkinPackage::none;
  bool shields = false;
  double timer = 0;
  std::vector<std::shared_ptr<PendingBones>> pending;
  explicit Module(Api& a) : api(a) {}
  // Dereferences the lookup unchecked, so it must not be called before load_armor has created the
  // `armor` table.
  Armor& armor() { return *api.tables().find<Armor>("armor"); }
};

// The templates spell this name as `player_name_armor`, so the suffix must stay the same in both.
std::string detached_name(const std::string& player) { return player + "_armor"; }

Player* as_player(const ObjectPtr& o) { return is_player(o) ? static_cast<Player*>(o.get()) : nullptr; }

// `player_name`, `armor_preview`, `armor_level` and `armor_heal` are placeholders for
// fill_template; the bare word `armor` is the list's name and passes through unchanged.
const char* kTemplatePlain =
    "size[8,8.5]list[detached:player_name_armor;armor;0,1;2,3;]image[2.5,0.75;2,4;armor_preview]"
    "list[current_player;main;0,4.5;8,4;]list[current_player;craft;4,1;3,3;]"
    "list[current_player;craftpreview;7,2;1,1;]";
const char* kTemplatePennrick =
    "size[8,8.5]button[0,0;2,0.5;main;Back]list[detached:player_name_armor;armor;0,1;2,3;]"
    "image[2.5,0.75;2,4;armor_preview]label[5,1;Level: armor_level]label[5,1.5;Heal:  armor_heal]"
    "list[current_player;main;0,4.5;8,4;]";

// Fills the placeholders in one pass over the template, so that a value put in (a player named
// "armor_heal") is never read again as a placeholder.
std::string fill_template(const std::string& tpl, const std::vector<std::pair<std::string, std::string>>& values) {
  std::string out;
  out.reserve(tpl.size() + 64);
  for (size_t i = 0; i < tpl.size();) {
    bool hit = false;
    // Keys are tried in the given order and the first match wins, so a key that begins with
    // another must stand before it. A key must not be empty: it would match without moving `i` on,
    // and the loop would not end. For ann, `player_name_armor` becomes `ann_armor`.
    for (const auto& [key, value] : values)
      if (tpl.compare(i, key.size(), key) == 0) {
        out += value;
        i += key.size();
        hit = true;
        break;
      }
    if (!hit) out.push_back(tpl[i++]);
  }
  return out;
}

void read_config(Module& m, const std::string& path) {
  bool missing = false;
  std::string error;
  auto file = read_assignments(path, &missing, &error);
  // Having no file is normal and stays silent; a file that fails to read costs a warning and
  // leaves the settings as they were.
  if (missing) return;
  if (!file) {
    m.api.log().warning("tarvick: " + error);
    return;
  }
  apply_armor_conf(m.settings, *file, path);
}

// A regular file only: opening a pipe put in its place would wait for a writer.
bool file_readable(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), R_OK) == 0;
}

// Puts a stack that could not be thrown back into the first free armor slot (both lists).
void return_to_armor(Module& m, const ObjectPtr& player, const ItemStack& stack) {
  Player* p = as_player(player);
  Inventory* det = p ? m.api.players().detached_inventory(detached_name(p->name())) : nullptr;
  if (p && det) {
    // The two lists mirror each other slot by slot, so a slot counts as free only when it is empty
    // in both.
    for (int i = 0; i < p->inventory.get_size("armor"); ++i)
      if (p->inventory.get_stack("armor", i).empty() && det->get_stack("armor", i).empty()) {
        p->inventory.set_stack("armor", i, stack);
        det->set_stack("armor", i, stack);
        Armor& a = m.armor();
        a.set_player_armor(a, player);
        return;
      }
    // The main list is the last resort. add_item returns what did not fit, and a remainder ends in
    // the error log.
    if (p->inventory.add_item("main", stack).empty()) return;
  }
  m.api.log().error("tarvick: could not throw or keep " + stack.to_string() + " of " +
                    (p ? p->name() : std::string("a player who left")));
}

void throw_stack(Module& m, const PendingBones& b, Vec3 pos, const ItemStack& s) {
  Armor& a = m.armor();
  // drop_armor is a replaceable field that may be unset, and it returns null when no item entity
  // came of the throw. In both cases the piece goes back to its owner.
  if (!a.drop_armor || !a.drop_armor(pos, s)) return_to_armor(m, b.player, s);
}

void deliver(Module& m, PendingBones& b) {
  if (b.done) return;
  b.done = true;
  Vec3 at(b.pos);
  // The cell is read now and not at death, because the bones may have been placed in between.
  // Where no node can be read, the pieces are thrown.
  auto n = m.api.map().get_node_or_nothing(b.pos);
  bool bones = n && m.api.registry().node_name(n->content) == "bones:bones";
  for (const ItemStack& s : b.stacks) {
    if (bones) {
      NodeMeta* meta = m.api.map().get_meta(b.pos);
      // Bones on this spot may belong to someone else, so the owner has to match. Room is checked
      // for each stack, and one that does not fit is thrown while the others still go in.
      if (meta && meta->get_string("owner") == b.name && meta->inventory().room_for_item("main", s)) {
        meta->inventory().add_item("main", s);
        continue;
      }
    }
    throw_stack(m, b, at, s);
  }
}

// A skin package's entry for a player, when it has a non-empty one.
std::optional<std::string> skin_entry(const std::map<std::string, std::string>& table, const std::string& name) {
  auto it = table.find(name);
  if (it == table.end() || it->second.empty()) return std::nullopt;
  return it->second;
}

// ---- the operations ----

std::optional<ValidPlayer> get_valid_player(Module& m, const ObjectPtr& player, const std::string& context) {
  // Logs the failed check with the caller's tag and gives back nothing, on which the callers
  // return without changing the player.
  auto fail = [&](const char* what) -> std::optional<ValidPlayer> {
    m.api.log().error(std::string("tarvick: ") + what + " " + context);
    return std::nullopt;
  };
  if (!player || !player->is_player()) return fail("Player reference is nil");
  // A handle kept after the player left answers no name, as an engine reference would.
  if (!player->valid()) return fail("Player name is nil");
  auto& p = static_cast<Player&>(*player);
  // on_join creates this inventory, so a call for a player before that ends here with an error.
  Inventory* det = m.api.players().detached_inventory(detached_name(p.name()));
  if (!det) return fail("Detached armor inventory is nil");
  // The inventory pointers lead into live objects: use them within the call and do not store them.
  return ValidPlayer{p.name(), &p.inventory, det, p.get_pos()};
}

// Computes the whole armor state anew from the slots instead of adjusting the old one, so it suits
// any kind of change. Call it after the slots have changed and before update_inventory, whose form
// shows the records written at the end here.
void set_player_armor(Module& m, Armor& a, const ObjectPtr& player) {
  auto v = a.get_valid_player(a, player, "[set_player_armor]");
  if (!v) return;
  Player& p = static_cast<Player&>(*player);
  const Registry& reg = m.api.registry();
  std::vector<std::string> overlays;
  double level = 0, heal = 0, state = 0;
  int count = 0;
  std::map<std::string, double> physics{{"speed", 1}, {"gravity", 1}, {"jump", 1}};
  std::optional<std::string> material;
  int material_count = 1;
  std::string preview = a.get_preview(a, v->name).value_or("character_preview.png");
  std::set<std::string> taken;
  for (int i = 0; i < kSlots; ++i) {
    ItemStack s = v->inventory->get_stack("armor", i);
    // Skips empty slots and stacks of more than one; allow_put in on_join lets in single items.
    if (s.count != 1) continue;
    const ItemDef* def = reg.find_item(s.name);
    static const Groups none;
    const Groups& g = def ? def->groups : none;
    for (const std::string& kind : a.elements) {
      // The first slot with a given kind wins: a second piece of that kind adds no level, texture,
      // heal or physics.
      if (taken.count(kind)) continue;
      auto level_of = g.find("armor_" + kind);
      if (level_of == g.end()) continue;
      std::string tex = s.name;
      // An item `a:b` thus needs the images `a_b.png` for the model and `a_b_preview.png` for the
      // form.
      std::replace(tex.begin(), tex.end(), ':', '_');
      overlays.push_back(tex + ".png");
      preview += "^" + tex + "_preview.png";
      level += level_of->second;
      state += s.wear;
      count += 1;
      heal += get_group(g, "armor_heal");
      for (const std::string& k : a.physics)
        if (auto it = g.find("physics_" + k); it != g.end()) physics[k] += it->second;
      std::optional<std::string> mat = material_of(s.name);
      // The count starts at 1 for the piece that sets the material, so four matching pieces give
      // 4. The set bonus below needs this to equal the number of kinds in `elements`.
      if (!material) material = mat;
      else if (mat == material) material_count += 1;
      taken.insert(kind);
    }
  }
  // Worked through with `shields` present: a base of 50 becomes 45, a full set of one material
  // makes it 49.5, and a multiplier of 1 keeps it there. The player then gets fleshy 50.5 and
  // level 2, which is 49.5 / 20 rounded down.
  if (m.shields) level *= 0.9;
  if (material && material_count == (int)a.elements.size()) level *= 1.1;
  level *= m.settings.ARMOR_LEVEL_MULTIPLIER;
  heal *= m.settings.ARMOR_HEAL_MULTIPLIER;
  std::string armor_texture = kTrans;
  if (!overlays.empty()) {
    armor_texture.clear();
    for (size_t i = 0; i < overlays.size(); ++i) armor_texture += (i ? "^" : "") + overlays[i];
  }
  // Without protection the player takes full damage and carries no `level` group.
  if (level == 0) {
    p.set_armor_groups({{"fleshy", 100}});
  } else {
    // A level above 100 would make hits heal: the protection stops at full.
    p.set_armor_groups({{"fleshy", std::max(0.0, 100 - level)}, {"level", std::floor(level / 20)}});
  }
  p.physics.speed = physics["speed"];
  p.physics.gravity = physics["gravity"];
  p.physics.jump = physics["jump"];
  // The skin and wielditem fields of the record are left alone; the skin is set in on_join and
  // on_fields.
  TextureRecord& t = a.textures[v->name];
  t.armor = armor_texture;
  t.preview = preview;
  ArmorRecord& r = a.def[v->name];
  r.state = state;
  r.count = count;
  r.level = level;
  r.heal = heal;
  r.jump = physics["jump"];
  r.speed = physics["speed"];
  r.gravity = physics["gravity"];
  a.update_player_visuals(a, player);
}

// Does nothing until on_join has made the texture record. The order skin, armor, wielditem has to
// match the textures of the model registered in load_armor.
void update_player_visuals(Module& m, Armor& a, const ObjectPtr& player) {
  std::string name = player_name_of(player);
  auto t = a.textures.find(name);
  if (name.empty() || t == a.textures.end()) return;
  if (auto* d = m.api.tables().find<default_::Default>("default"); d && d->player_set_textures)
    d->player_set_textures(player, {t->second.skin, t->second.armor, t->second.wielditem});
}

// Compares health with the value of the last check. Wear and the healing chance therefore follow a
// loss from any cause, and several hits between two checks count as one.
void update_armor(Module& m, Armor& a, const ObjectPtr& player) {
  auto v = a.get_valid_player(a, player, "[update_armor]");
  if (!v) return;
  Player& p = static_cast<Player&>(*player);
  int hp = p.hp;
  int& recorded = a.player_hp[v->name];
  // A dead player gets no healing roll, and unchanged health costs no wear.
  if (hp == 0 || hp == recorded) return;
  if (recorded > hp) {
    const Registry& reg = m.api.registry();
    double state = 0, heal_sum = 0;
    int count = 0;
    for (int i = 0; i < kSlots; ++i) {
      ItemStack s = v->inventory->get_stack("armor", i);
      if (s.empty()) continue;
      // The piece's data is looked up before the wear is added, because a worn-out stack is empty
      // afterwards and its message still needs the description.
      const ItemDef* def = reg.find_item(s.name);
      int use = def ? get_group(def->groups, "armor_use") : 0;
      int heal = def ? get_group(def->groups, "armor_heal") : 0;
      std::string description = def ? def->description : "";
      s.add_wear(use);
      // Both lists take the worn stack; otherwise the next action in the form would copy the
      // unworn piece back from the detached list.
      v->armor_inventory->set_stack("armor", i, s);
      v->inventory->set_stack("armor", i, s);
      state += s.wear;
      count += 1;
      if (s.empty()) {
        m.api.world().chat_send_player(v->name, "Your " + description + " got destroyed!");
        // A destroyed piece changes level, overlays and physics, so these are computed again at
        // once and the form follows.
        a.set_player_armor(a, player);
        a.update_inventory(a, player);
      }
      heal_sum += heal;
    }
    ArmorRecord& r = a.def[v->name];
    r.state = state;
    r.count = count;
    heal_sum *= m.settings.ARMOR_HEAL_MULTIPLIER;
    // One roll for the whole set: a sum of 30 beats the draws 1 to 29, a sum of 0 beats none, and
    // anything above 100 beats them all.
    if (heal_sum > (double)m.api.random().integer(1, 100)) {
      m.api.players().set_hp(p, a.player_hp[v->name]);  // the hit is undone
      // The recorded value stays, and health equals it again, so the next check sees no change.
      return;
    }
  }
  a.player_hp[v->name] = hp;
}

// Returns the name without `.png`, because callers append either `.png` or `_preview.png`. A
// player without an entry gets the default skin.
std::string get_player_skin(Module& m, Armor& a, const std::string& name) {
  auto entry = [&](const std::map<std::string, std::string>& t) { return skin_entry(t, name); };
  std::optional<std::string> skin;
  TableStore& ts = m.api.tables();
  switch (m.skin) {
    case SkinPackage::skins:
    case SkinPackage::brannow:
      if (auto* t = ts.find<SkinTable>("skins")) skin = entry(t->skins);
      break;
    case SkinPackage::vorrel:
      if (auto* t = ts.find<Vorrel>("vorrel")) skin = entry(t->vorrel);
      break;
    case SkinPackage::wardrobe:
      if (auto* t = ts.find<Wardrobe>("wardrobe")) {
        skin = entry(t->playerSkins);
        // Entries here may carry the extension: `red.png` becomes `red`.
        if (skin && skin->ends_with(".png")) skin->resize(skin->size() - 4);
      }
      break;
    case SkinPackage::none: break;
  }
  return skin.value_or(a.default_skin);
}

// Needs both records from on_join; without them the result is an empty form and an error line.
std::string get_armor_formspec(Module& m, Armor& a, const std::string& name) {
  auto t = a.textures.find(name);
  if (t == a.textures.end()) {
    m.api.log().error("tarvick: Player texture[" + name + "] is nil [get_armor_formspec]");
    return "";
  }
  auto d = a.def.find(name);
  if (d == a.def.end()) {
    m.api.log().error("tarvick: Armor def[" + name + "] is nil [get_armor_formspec]");
    return "";
  }
  return fill_template(a.formspec, {{"player_name", name},
                                    {"armor_preview", t->second.preview},
                                    {"armor_level", fmt_num(d->second.level)},
                                    {"armor_heal", fmt_num(d->second.heal)}});
}

void update_inventory(Module& m, Armor& a, const ObjectPtr& player) {
  auto v = a.get_valid_player(a, player, "[set_player_armor]");
  if (!v || m.inv == InvPackage::quelvar) return;
  if (m.inv == InvPackage::tessaly) {
    auto* t = m.api.tables().find<Tessaly>("tessaly");
    // Refreshed only while the player is on the armor page, so a change of armor does not pull
    // them away from another one.
    if (t && t->current_page[v->name] == "armor" && t->set_inventory_formspec) t->set_inventory_formspec(player, "armor");
    return;
  }
  std::string form = a.get_armor_formspec(a, v->name);
  Player& p = static_cast<Player&>(*player);
  if (m.inv == InvPackage::pennrick) {
    auto* t = m.api.tables().find<pennrick::Pennrick>("pennrick");
    // The player's own detached list in the current form shows that the armor page is open;
    // another page is left as it is.
    if (t && p.inventory_formspec.find("detached:" + detached_name(v->name)) != std::string::npos)
      t->set_inventory_formspec(player, form);
    return;
  }
  p.inventory_formspec = form;
}

// ---- events ----

void on_join(Module& m, const PlayerPtr& player) {
  Api& api = m.api;
  Armor& a = m.armor();
  std::string name = player->name();
  if (auto* d = api.tables().find<default_::Default>("default"); d && d->player_set_model)
    d->player_set_model(player, kModel);
  // Only the player whose name the inventory carries may act on it.
  Api* ap = &api;
  auto owner = [name](const ObjectPtr& who) { return player_name_of(who) == name; };
  auto after = [ap, name](const ObjectPtr& who) {
    Armor* t = ap->tables().find<Armor>("armor");
    if (!t) return;
    t->set_player_armor(*t, who);
    t->update_inventory(*t, who);
  };
  // Copies what the detached list now holds into the owner's own list.
  auto mirror = [ap, name](std::initializer_list<int> slots) {
    // Finds the player by name on each call instead of holding a handle, so a callback used after
    // they have left stops here.
    PlayerPtr p = ap->players().get(name);
    Inventory* det = ap->players().detached_inventory(detached_name(name));
    if (!p || !det) return;
    for (int i : slots) p->inventory.set_stack("armor", i, det->get_stack("armor", i));
  };
  DetachedCallbacks cb;
  // Accepts one item whatever the size of the stack offered, which keeps to the single pieces that
  // set_player_armor counts.
  cb.allow_put = [owner](const std::string&, int, const ItemStack&, ObjectPtr who) { return owner(who) ? 1 : 0; };
  cb.allow_take = [owner](const std::string&, int, const ItemStack& s, ObjectPtr who) {
    return owner(who) ? s.count : 0;
  };
  cb.allow_move = [owner](const std::string&, int, const std::string&, int, int count, ObjectPtr who) {
    return owner(who) ? count : 0;
  };
  cb.on_put = [mirror, after](const std::string&, int index, const ItemStack&, ObjectPtr who) {
    mirror({index});
    after(who);
  };
  // By the time of this call the detached slot already shows the take, so the same copy clears the
  // player's own slot.
  cb.on_take = cb.on_put;
  cb.on_move = [mirror, after](const std::string&, int from, const std::string&, int to, int, ObjectPtr who) {
    mirror({from, to});
    after(who);
  };
  Inventory& det = api.players().create_detached_inventory(detached_name(name), std::move(cb));
  if (m.inv == InvPackage::pennrick)
    if (auto* t = api.tables().find<pennrick::Pennrick>("pennrick")) t->register_button(player, "armor", "Armor");
  Inventory& own = player->inventory;
  // Sizes come before contents. The detached list is then filled from the player's own list, which
  // holds the pieces from earlier sessions.
  det.set_size("armor", kSlots);
  own.set_size("armor", kSlots);
  for (int i = 0; i < kSlots; ++i) det.set_stack("armor", i, own.get_stack("armor", i));
  for (const std::string& kind : a.elements) {
    // A list for one kind, such as `armor_` followed by the kind. Its piece moves to the first
    // free slot and the list is emptied, so the next join finds nothing more to move.
    std::string legacy = "armor_" + kind;
    ItemStack s = own.get_stack(legacy, 0);
    if (s.empty()) continue;
    // A piece with no free slot stays in its legacy list rather than being lost.
    for (int i = 0; i < kSlots; ++i)
      if (det.get_stack("armor", i).empty()) {
        det.set_stack("armor", i, s);
        own.set_stack("armor", i, s);
        own.set_stack(legacy, 0, ItemStack());
        break;
      }
  }
  // Zero lies below the health of any living player, so the first check only records the real
  // value and causes no wear.
  a.player_hp[name] = 0;
  a.def[name] = ArmorRecord{};
  std::string skin = a.default_skin + ".png";
  a.textures[name] = TextureRecord{skin, kTrans, kTrans, a.default_skin + "_preview.png"};
  TableStore& ts = api.tables();
  auto entry = [&](const std::map<std::string, std::string>& t) { return skin_entry(t, name); };
  switch (m.skin) {
    case SkinPackage::skins:
      // For skins and vorrel an entry counts only if its type is MODEL. For brannow and wardrobe
      // it is taken as it stands, the wardrobe one without an added extension.
      if (auto* t = ts.find<SkinTable>("skins"))
        if (auto e = entry(t->skins); e && t->get_type && t->get_type(*e) == t->type.MODEL) skin = *e + ".png";
      break;
    case SkinPackage::brannow:
      if (auto* t = ts.find<SkinTable>("skins"))
        if (auto e = entry(t->skins)) skin = *e + ".png";
      break;
    case SkinPackage::vorrel:
      if (auto* t = ts.find<Vorrel>("vorrel"))
        if (auto e = entry(t->vorrel); e && t->get_type && t->get_type(*e) == t->type.MODEL) skin = *e + ".png";
      break;
    case SkinPackage::wardrobe:
      if (auto* t = ts.find<Wardrobe>("wardrobe"))
        if (auto e = entry(t->playerSkins)) skin = *e;
      break;
    case SkinPackage::none: break;
  }
  // The name passed the engine's check (letters, digits, '_', '-') before it reaches a path.
  if (const PackageInfo* pt = api.package("player_textures"); pt && valid_player_name(name)) {
    std::string file = "player_" + name + ".png";
    // A texture made for this very player outranks the choice of the skin package.
    if (file_readable(pt->path + "/textures/" + file)) skin = file;
  }
  a.textures[name].skin = skin;
  ObjectPtr obj = player;
  Module* mp = &m;
  // Repeats the set-up at even distances: 3 times with a delay of 2 runs it 2, 4 and 6 seconds
  // after the join. A player who has left by then fails get_valid_player and nothing is changed.
  for (int i = 1; i <= m.settings.ARMOR_INIT_TIMES; ++i)
    api.world().after(m.settings.ARMOR_INIT_DELAY * i, [mp, obj] {
      Armor& t = mp->armor();
      t.set_player_armor(t, obj);
      if (mp->inv == InvPackage::none) t.update_inventory(t, obj);
    });
}

void on_fields(Module& m, const PlayerPtr& player, const Fields& fields) {
  Armor& a = m.armor();
  auto v = a.get_valid_player(a, player, "[on_player_receive_fields]");
  if (!v || m.inv == InvPackage::quelvar) return;
  if (m.inv == InvPackage::pennrick && fields.count("armor")) {
    if (auto* t = m.api.tables().find<pennrick::Pennrick>("pennrick"))
      t->set_inventory_formspec(player, a.get_armor_formspec(a, v->name));
    return;
  }
  Module* mp = &m;
  ObjectPtr obj = player;
  for (const auto& [field, value] : fields) {
    if (field.find("skins_set") == std::string::npos) continue;
    // Put off with a delay of 0 so that the other handlers of these fields can store the new skin
    // before it is read.
    m.api.world().after(0, [mp, obj] {
      Armor& t = mp->armor();
      std::string name = player_name_of(obj);
      // The player may have left in the meantime; without this test a record with an empty name
      // would be created.
      if (name.empty()) return;
      t.textures[name].skin = t.get_player_skin(t, name) + ".png";
      t.set_player_armor(t, obj);
    });
  }
}

void on_die(Module& m, const PlayerPtr& player) {
  Armor& a = m.armor();
  auto v = a.get_valid_player(a, player, "[on_dieplayer]");
  if (!v) return;
  auto b = std::make_shared<PendingBones>();
  b->player = player;
  b->name = v->name;
  b->pos = round_pos(v->pos);
  // Each piece leaves both lists as it is collected, so it cannot be worn and delivered at the
  // same time.
  for (int i = 0; i < v->inventory->get_size("armor"); ++i) {
    ItemStack s = v->armor_inventory->get_stack("armor", i);
    if (!s.empty()) b->stacks.push_back(s);
    v->armor_inventory->set_stack("armor", i, ItemStack());
    v->inventory->set_stack("armor", i, ItemStack());
  }
  a.set_player_armor(a, player);
  a.update_inventory(a, player);
  // Comes after the slots are cleared and the state is updated, so destroyed armor is gone from
  // the player too and nothing is queued.
  if (m.settings.ARMOR_DESTROY || b->stacks.empty()) return;
  // Delivered entries are cleared out here, at the next death, since deliver only marks them.
  std::erase_if(m.pending, [](const auto& e) { return e->done; });
  m.pending.push_back(b);
  Module* mp = &m;
  m.api.world().after(m.settings.ARMOR_BONES_DELAY, [mp, b] { deliver(*mp, *b); });
}

}  // namespace

void load_armor(Api& api) {
  // The registered handlers share ownership of the module, which keeps the raw pointer `mp` in the
  // table's functions and delayed calls valid after this function returns.
  auto mod = std::make_shared<Module>(api);
  Module& m = *mod;
  ArmorSettings& s = api.tables().create<ArmorSettings>("armor_settings");
  // Dropping is on by default when a bones package is present; the config files read below come
  // after this and may change it.
  s.ARMOR_DROP = api.package("bones") != nullptr;
  s.ARMOR_MATERIALS = default_materials();
  m.settings = s;
  if (const PackageInfo* self = api.current_package()) read_config(m, self->path + "/armor.conf");
  // Read last, so the world's file is applied over the package's own.
  read_config(m, api.world_path() + "/armor.conf");
  if (!api.package("dravenholt")) {
    // Done after both files, so mithril goes even if a config brought it in.
    auto& mats = m.settings.ARMOR_MATERIALS;
    mats.erase(std::remove_if(mats.begin(), mats.end(), [](const auto& e) { return e.first == "mithril"; }),
               mats.end());
  }
  // Publishes the final values, with both files applied, to whoever reads the `armor_settings`
  // table.
  s = m.settings;

  Armor& a = api.tables().create<Armor>("armor");
  a.formspec = kTemplatePlain;
  Module* mp = &m;
  // The operations are fields of the table and call each other through it, so a package that
  // replaces one changes the behaviour for the internal callers as well.
  a.get_valid_player = [mp](Armor&, ObjectPtr p, const std::string& ctx) { return get_valid_player(*mp, p, ctx); };
  a.set_player_armor = [mp](Armor& t, ObjectPtr p) { set_player_armor(*mp, t, p); };
  a.update_player_visuals = [mp](Armor& t, ObjectPtr p) { update_player_visuals(*mp, t, p); };
  a.update_armor = [mp](Armor& t, ObjectPtr p) { update_armor(*mp, t, p); };
  a.get_player_skin = [mp](Armor& t, const std::string& n) { return get_player_skin(*mp, t, n); };
  a.get_preview = [mp](Armor& t, const std::string& n) -> std::optional<std::string> {
    // Without a preview from `skins`, set_player_armor falls back to its fixed character preview.
    if (mp->skin != SkinPackage::skins) return std::nullopt;
    return t.get_player_skin(t, n) + "_preview.png";
  };
  a.get_armor_formspec = [mp](Armor& t, const std::string& n) { return get_armor_formspec(*mp, t, n); };
  a.update_inventory = [mp](Armor& t, ObjectPtr p) { update_inventory(*mp, t, p); };

  // One inventory package is served, in the order pennrick, tessaly, quelvar; a later one is
  // ignored if an earlier one is present.
  if (api.package("pennrick")) {
    m.inv = InvPackage::pennrick;
    a.formspec = kTemplatePennrick;
  } else if (api.package("tessaly")) {
    m.inv = InvPackage::tessaly;
    if (auto* t = api.tables().find<Tessaly>("tessaly")) {
      if (t->register_button) t->register_button("armor", "pennrick_armor.png");
      Api* ap = &api;
      if (t->register_page)
        t->register_page("armor", [ap](ObjectPtr player) {
          std::string name = player_name_of(player);
          Armor* at = ap->tables().find<Armor>("armor");
          // The page can be asked for before on_join has made the records, and the subscripts
          // below would then create blank ones.
          if (!at || !at->textures.count(name) || !at->def.count(name)) return std::string();
          const ArmorRecord& r = at->def[name];
          return "background[0,0;8,8.5;tarvick_ui_form.png]label[0,0;Armor]list[detached:" + detached_name(name) +
                 ";armor;0,0.5;2,3;]image[2.5,0.75;2,4;" + at->textures[name].preview + "]label[5,1;Level: " +
                 fmt_num(r.level) + "]label[5,1.5;Heal:  " + fmt_num(r.heal) + "]";
        });
    }
  } else if (api.package("quelvar")) {
    m.inv = InvPackage::quelvar;
  }
  // The first package present in this order wins, as the others are passed over once `skin` is
  // set.
  for (auto [pkg, kind] : {std::pair{"skins", SkinPackage::skins}, std::pair{"brannow", SkinPackage::brannow},
                           std::pair{"vorrel", SkinPackage::vorrel}, std::pair{"wardrobe", SkinPackage::wardrobe}})
    if (m.skin == SkinPackage::none && api.package(pkg)) m.skin = kind;
  m.shields = api.package("shields") != nullptr;

  if (auto* d = api.tables().find<default_::Default>("default"); d && d->player_register_model) {
    default_::ModelDef model;
    model.animation_speed = 30;
    // Three layers in the order in which update_player_visuals passes them: skin, armor, wielded
    // item.
    model.textures = {"character.png", kTrans, kTrans};
    model.animations = {{"stand", {0, 79}},     {"lay", {162, 166}},       {"walk", {168, 187}},
                        {"mine", {189, 198}},   {"walk_mine", {200, 219}}, {"sit", {81, 160}}};
    d->player_register_model(kModel, model);
  }

  api.players().register_on_player_receive_fields(
      [mod](PlayerPtr p, const std::string&, const Fields& f) { on_fields(*mod, p, f); });
  api.players().register_on_joinplayer([mod](PlayerPtr p) { on_join(*mod, p); });
  // With neither setting there is no death handler and the armor stays on. With ARMOR_DESTROY the
  // handler empties the slots and throws nothing.
  if (m.settings.ARMOR_DROP || m.settings.ARMOR_DESTROY) {
    Api* ap = &api;
    a.drop_armor = [ap](Vec3 pos, ItemStack stack) -> ObjectPtr {
      ObjectPtr obj = ap->world().add_item(pos, std::move(stack));
      auto* e = dynamic_cast<Entity*>(obj.get());
      // Null tells throw_stack that nothing was thrown, so it gives the piece back.
      if (!e) return nullptr;
      auto side = [ap] {
        // Draws 1 to 5 and then a sign, never 0, so the division below is defined. The sideways
        // speed lies between 0.2 and 1 either way: a 4 with a minus gives -0.25.
        int64_t v = ap->random().integer(1, 5);
        if (ap->random().integer(1, 2) == 1) v = -v;
        return (double)v;
      };
      double x = side(), z = side();
      e->velocity = {1 / x, e->velocity.y, 1 / z};
      return obj;
    };
    api.players().register_on_dieplayer([mod](PlayerPtr p) { on_die(*mod, p); });
    // Pieces still waiting for the bones delay are placed or thrown before the world stops.
    api.world().register_on_shutdown([mod] {
      for (auto& b : mod->pending) deliver(*mod, *b);
      mod->pending.clear();
    });
  }
  api.world().register_globalstep([mod](double dtime) {
    mod->timer += dtime;
    // Health is checked once the summed time exceeds the setting. The count restarts from 0 and
    // drops the excess, so the real interval is a little longer than the setting.
    if (mod->timer <= mod->settings.ARMOR_UPDATE_TIME) return;
    Armor& t = mod->armor();
    for (const PlayerPtr& p : mod->api.players().connected()) t.update_armor(t, p);
    mod->timer = 0;
  });
}

}  // namespace tarvick
