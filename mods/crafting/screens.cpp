// The survival inventory and workbench forms, closing forms (the craft grid is thrown), the
// join (hotbar, the wrapper around the armor's recomputation), the workbench and its recipe.
#include <memory>

#include "engine/api/api.h"
#include "engine/entities/entities.h"
#include "engine/players/players.h"
#include "engine/world/world.h"
#include "mods/crafting/crafting.h"
#include "mods/tarvick/armor.h"

namespace crafting {

using namespace engine;

namespace {

// Both markers close a form's text, and on_fields compares the last three characters with them, so
// a marker has to stay three characters long and come last in the form.
constexpr const char* kInvMarker = "inv";
constexpr const char* kWorkbenchMarker = "wob";
constexpr double kHotbarDelay = 0.5;
const std::string kPlayerRows = "list[current_player;main;0,4.5;9,3;9]list[current_player;main;0,7.74;9,1;]";

// Created in load_screens and owned by the two registered callbacks. The armor wrapper and a
// delayed call in on_join hold plain pointers to it, so those callbacks must stay registered as
// long as either can run.
struct State {
  Api& api;
  bool armor = false;      // decided while loading
  bool wrapped = false;    // the armor's recomputation is wrapped (once per run)
  bool creative_set_up = false;
  explicit State(Api& a) : api(a) {}
};

bool creative_mode(Api& api) { return api.settings().get_bool_or("creative_mode", false); }

// The 36 main slots match the 27 plus 9 shown by kPlayerRows. The width of 3 makes the nine craft
// slots a square grid, which the start indices in the inventory form depend on.
void size_lists(Player& p) {
  p.inventory.set_size("craft", 9);
  p.inventory.set_width("craft", 3);
  p.inventory.set_size("main", 36);
}

// Writes the survival form at once, in creative mode too; there the creative form replaces it half
// a second later. Until then the stored text ends in "inv".
void set_inventory(State& s, const PlayerPtr& p) {
  if (!p || !p->valid()) return;
  Api& api = s.api;
  if (creative_mode(api)) {
    ObjectPtr obj = p;
    Api* a = &api;
    api.world().after(0.5, [a, obj] {
      // The table and the player are checked when the call fires, because the player may have left
      // during the delay.
      if (auto* t = a->tables().find<Crafting>("crafting"); t && t->set_creative_formspec && obj->valid())
        t->set_creative_formspec(obj, 0, 1, std::nullopt);
    });
  }
  size_lists(*p);
  p->inventory_formspec = inventory_form(api, *p, s.armor);
}

// Throws one stack from near pos, raised 1.2 and moved 0.2, 0.4 or 0.6 towards +x and +z, along
// the player's look. False when no entity took it.
bool item_drop(Api& api, const ItemStack& stack, const Player& player, Vec3 pos) {
  // x is drawn before z, and a scripted random source depends on that order.
  double dx = 0.2 * (double)api.random().integer(1, 3);
  double dz = 0.2 * (double)api.random().integer(1, 3);
  ObjectPtr obj = api.world().add_item({pos.x + dx, pos.y + 1.2, pos.z + dz}, stack);
  auto* e = dynamic_cast<Entity*>(obj.get());
  if (!e) return false;
  // The throw is 4 along the look plus 2 upwards, so a level look along +z gives (0, 2, 4).
  Vec3 v = player.look_dir() * 4;
  e->velocity = {v.x, v.y + 2, v.z};
  return true;
}

// A slot is emptied only once its stack is out in the world.
void drop_fields(Api& api, Player& player, const std::string& list) {
  for (int i = 0; i < player.inventory.get_size(list); ++i) {
    ItemStack s = player.inventory.get_stack(list, i);
    if (s.empty()) continue;
    if (item_drop(api, s, player, player.get_pos())) player.inventory.set_stack(list, i, ItemStack());
  }
}

// Does nothing without an armor table, leaving the flag unset so that a later join tries again.
// Once set, the flag keeps further joins from stacking wrappers, which would rebuild the form once
// per layer.
void install_wrapper(State& s) {
  auto* armor = s.api.tables().find<tarvick::Armor>("armor");
  if (!armor || s.wrapped) return;
  s.wrapped = true;
  // Copied out before the field is overwritten; the wrapper needs the previous function to call.
  auto inner = armor->set_player_armor;
  State* sp = &s;
  armor->set_player_armor = [inner, sp](tarvick::Armor& a, ObjectPtr player) {
    // The armor's own work comes first, so the form is built from the state it leaves behind.
    if (inner) inner(a, player);
    std::string name = player_name_of(player);
    if (PlayerPtr p = name.empty() ? nullptr : sp->api.players().get(name)) set_inventory(*sp, p);
  };
}

// The creative setup comes before set_inventory, whose delayed call looks for the "crafting"
// table. The hotbar settings and the wrapper wait for kHotbarDelay.
void on_join(State& s, const PlayerPtr& p) {
  Api& api = s.api;
  if (creative_mode(api) && !s.creative_set_up) {
    s.creative_set_up = true;
    setup_creative(api);
  }
  set_inventory(s, p);
  ObjectPtr obj = p;
  api.world().after(kHotbarDelay, [obj] {
    if (obj->valid()) static_cast<Player&>(*obj).hotbar_itemcount = 9;
  });
  State* sp = &s;
  api.world().after(kHotbarDelay, [sp, obj] {
    if (obj->valid()) {
      auto& pl = static_cast<Player&>(*obj);
      pl.hotbar_image = "crafting_hotbar.png";
      pl.hotbar_selected_image = "crafting_hotbar_selected.png";
    }
    // Outside the validity check: the wrapper serves the whole run, so it is installed even if
    // this player has already left.
    if (sp->armor) install_wrapper(*sp);
  });
}

// The decision rests on the player's stored inventory form, not on the form being closed. Closing
// the workbench therefore throws the grid as long as the stored form ends in "inv", while a
// creative form, ending in "p1" or the like, stops here.
void on_fields(State& s, const PlayerPtr& p, const Fields& fields) {
  if (!fields.count("quit")) return;
  const std::string& form = p->inventory_formspec;
  // Taken as a copy, because form refers to the very string that set_inventory overwrites.
  std::string tail = form.size() >= 3 ? form.substr(form.size() - 3) : form;
  if (tail != kInvMarker && tail != kWorkbenchMarker) return;
  set_inventory(s, p);
  drop_fields(s.api, *p, "craft");
}

}  // namespace

std::string inventory_form(Api& api, const Player& player, bool armor) {
  std::string name = player.name();
  std::string bg = "crafting_formspec_bg.png^crafting_inventory.png";
  if (armor) bg += "^crafting_inventory_armor.png";
  std::string image = "image[0,0;3,4;crafting_inventory_player.png]";
  const tarvick::Armor* a = armor ? api.tables().find<tarvick::Armor>("armor") : nullptr;
  if (a) {
    auto t = a->textures.find(name);
    if (t != a->textures.end() && !t->second.preview.empty()) {
      std::string preview = t->second.preview;
      // The default skin's preview is drawn flat; what follows it are the pieces' overlays.
      constexpr std::string_view kDefault = "character_preview";
      // 21 is the length of "character_preview.png", so "character_preview.png^helmet.png" becomes
      // "crafting_player2d.png^helmet.png". The min keeps substr from throwing when the text ends
      // sooner.
      if (auto at = preview.find(kDefault); at != std::string::npos)
        preview = "crafting_player2d.png" + preview.substr(std::min(preview.size(), at + 21));
      // Two columns wide instead of three, which leaves the column at x = 2 to the armor slots.
      image = "image[0,0;2,4;" + preview + "]";
    }
  }
  std::string form = "size[9,8.75]background[-0.19,-0.25;9.41,9.49;" + bg + "]" + kColours + image;
  if (armor) {
    std::string loc = "detached:" + name + "_armor";
    // With a record for the player, the four cells are start indices 1 to 4 of a single "armor"
    // list. Otherwise four separately named lists fill the same cells.
    if (a && a->def.count(name)) {
      for (int i = 1; i <= 4; ++i)
        form += "list[" + loc + ";armor;2," + std::to_string(i - 1) + ";1,1;" + std::to_string(i) + "]";
    } else {
      int y = 0;
      for (const char* list : {"armor_head", "armor_torso", "armor_legs", "armor_feet"})
        form += "list[" + loc + ";" + list + ";2," + std::to_string(y++) + ";1,1;]";
    }
  }
  // The two craft rows start at indices 1 and 4 and show slots 1, 2, 4 and 5, the top right corner
  // of the 3 by 3 grid. The marker must remain the last piece.
  return form + kPlayerRows +
         "list[current_player;craft;4,1;2,1;1]list[current_player;craft;4,2;2,1;4]"
         "list[current_player;craftpreview;7.05,1.53;1,1;]" +
         kInvMarker;
}

std::string workbench_form() {
  return "size[9,8.75]background[-0.19,-0.25;9.41,9.49;crafting_formspec_bg.png^crafting_inventory_workbench.png]" +
         std::string(kColours) + kPlayerRows +
         "list[current_player;craft;2,0.5;3,3;]list[current_player;craftpreview;6.05,1.5;1,1;]" + kWorkbenchMarker;
}

void load_screens(Api& api) {
  auto state = std::make_shared<State>(api);
  state->armor = api.package("tarvick") != nullptr;
  api.players().register_on_player_receive_fields(
      [state](PlayerPtr p, const std::string&, const Fields& f) { on_fields(*state, p, f); });
  api.players().register_on_joinplayer([state](PlayerPtr p) { on_join(*state, p); });

  NodeDef wb;
  wb.description = "Workbench";
  wb.tiles = {"crafting_workbench_top.png",   "default_wood.png",
              "crafting_workbench_side.png",  "crafting_workbench_side.png",
              "crafting_workbench_front.png", "crafting_workbench_front.png"};
  wb.paramtype2 = ParamType2::facedir;
  wb.paramtype = ParamType::light;
  wb.groups = {{"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 2}};
  Api* a = &api;
  // The player check has to precede the cast. The lists are sized before the form is shown, since
  // it displays all nine craft slots, and the player's stored inventory form is left as it is.
  wb.on_rightclick = [a](Pos, Node, ObjectPtr clicker, ItemStack, const PointedThing&) -> std::optional<ItemStack> {
    if (!is_player(clicker)) return std::nullopt;
    auto& p = static_cast<Player&>(*clicker);
    size_lists(p);
    a->players().show_formspec(p.name(), "main", workbench_form());
    return std::nullopt;
  };
  api.register_node("crafting:workbench", std::move(wb));
  CraftDef recipe;
  recipe.output = "crafting:workbench";
  recipe.recipe = {{"group:wood", "group:wood"}, {"group:wood", "group:wood"}};
  api.register_craft(std::move(recipe));
}

void load(Api& api) {
  load_formspecs(api);
  load_screens(api);
}

}  // namespace crafting
