// Start-up of the creatures package: the hive, the twelve creatures each with its spawn rule and
// the items that belong to it, the horses after the wild horse, and the handlers.
#include "engine/api/api.h"
#include "engine/entities/entities.h"
#include "engine/players/player.h"
#include "engine/players/players.h"
#include "engine/world/world.h"
#include "games/quarnish/mods/beasts/beasts.h"
#include "games/quarnish/mods/default/default.h"
#include "mods/wendlow/wendlow.h"

namespace wendlow {

using beasts::CreatureDef;
using engine::Entity;
using engine::ItemStack;
using engine::ObjectPtr;

namespace {

constexpr engine::Box kLarge{-0.4, -0.01, -0.4, 0.4, 1, 0.4};
constexpr engine::Box kSmall{-0.2, -0.01, -0.2, 0.2, 0.2, 0.2};

// A -1 drops one range, while -2 in stand0 drops the whole animation; record looks at no other
// field for the -2.
struct Frames {
  int stand0, stand1, walk0, walk1, run0, run1, punch0, punch1;  // -1: no such range
};
constexpr Frames kNoFrames{-2, -2, -2, -2, -2, -2, -2, -2};  // no animation at all

// The table fills this by position, so moving or inserting a field shifts every later value in
// each row unless all the rows are changed with it.
struct Row {
  const char* name;
  const char* type;
  int hp;
  bool large;
  const char* mesh;
  const char* texture;
  bool footsteps;
  double walk, run;  // run 0: none
  int damage;        // 0: none
  const char* attack;
  int view;  // 0: none
  const char* follow;
  int water, lava, light;
  int drop_min, drop_max;  // 0: an empty drop list
  const char* drop;
  const char* sound;
  Frames frames;
  std::vector<std::string> spawn_on;
  // In the order register_spawn takes them: highest light, lowest light, chance, how many of the
  // kind may be near, greatest height. The wolf's {10, -1, 11000, 3, 31000} thus spawns at light
  // 10 or less.
  int spawn[5];
};

const char* const kGrass = "default:dirt_with_grass";
const char* const kDirt = "default:dirt";
const char* const kDesert = "default:desert_sand";
const char* const kMeat = "wendlow:meat_raw";
const char* const kWheat = "farming:wheat";

// Built once, on the first call, and kept for the whole run, so the reference stays valid. The
// order of the rows is the order in which load registers the creatures.
const std::vector<Row>& rows() {
  static const std::vector<Row> r = {
      {"wendlow:sheep", "animal", 5, true, "mobs_sheep.x", "mobs_sheep.png", true, 1, 0, 0, "", 5, kWheat, 1, 5, 0,
       2, 3, kMeat, "mobs_sheep", {0, 80, 81, 100, -1, -1, -1, -1}, {kGrass}, {20, 8, 9000, 1, 31000}},
      {"wendlow:rat", "animal", 1, false, "mobs_rat.x", "mobs_rat.png", false, 1, 0, 0, "", 0, "", 0, 1, 0, 0, 0,
       "", "", kNoFrames, {kGrass, "default:stone"}, {20, -1, 7000, 1, 31000}},
      {"wendlow:bee", "animal", 1, false, "mobs_bee.x", "mobs_bee.png", false, 1, 0, 0, "", 0, "", 0, 1, 0, 1, 2,
       "wendlow:med_cooked", "", {0, 30, 35, 65, -1, -1, -1, -1}, {kGrass}, {20, -1, 7000, 1, 31000}},
      {"wendlow:deer", "animal", 5, true, "mobs_deer2.x", "mobs_deer.png", true, 1, 0, 0, "", 5, kWheat, 1, 5, 0, 2,
       3, kMeat, "", {25, 75, 75, 100, -1, -1, -1, -1}, {kGrass}, {20, 8, 9000, 1, 31000}},
      {"wendlow:horse", "animal", 5, true, "mobs_horse.x", "mobs_horse.png", true, 1, 0, 0, "", 5, kWheat, 1, 5, 0,
       2, 3, kMeat, "", {25, 75, 75, 100, -1, -1, -1, -1}, {kGrass}, {20, 8, 9000, 1, 31000}},
      {"wendlow:wolf", "monster", 5, true, "mobs_wolf.x", "mobs_wolf.png", true, 2, 3, 2, "dogfight", 7, "", 1, 5, 2,
       2, 3, kMeat, "", {10, 20, 75, 100, 100, 130, 135, 155}, {kGrass, kDirt, kDesert}, {10, -1, 11000, 3, 31000}},
      {"wendlow:pumba", "animal", 5, true, "mobs_pumba.x", "mobs_pumba.png", true, 2, 0, 0, "", 5, kWheat, 1, 5, 0,
       2, 3, kMeat, "", {25, 55, 70, 100, -1, -1, -1, -1}, {kDesert}, {20, 8, 9000, 1, 31000}},
      {"wendlow:horse3", "animal", 5, true, "mobs_horse.x", "mobs_horseara.png", true, 1, 0, 0, "", 5, kWheat, 1, 5,
       0, 2, 3, kMeat, "", {25, 75, 75, 100, -1, -1, -1, -1}, {kDesert}, {20, 8, 9000, 1, 31000}},
      {"wendlow:horse2", "animal", 5, true, "mobs_horse.x", "mobs_horsepeg.png", true, 1, 0, 0, "", 5, kWheat, 1, 5,
       0, 2, 3, kMeat, "", {25, 75, 75, 100, -1, -1, -1, -1}, {kGrass}, {20, 8, 10000, 1, 31000}},
      {"wendlow:jeraf", "animal", 5, true, "mobs_jeraf.x", "mobs_jeraf.png", true, 2, 0, 0, "", 5, kWheat, 1, 5, 0,
       2, 3, kMeat, "", {0, 30, 70, 100, -1, -1, -1, -1}, {kDesert}, {20, 8, 9000, 1, 31000}},
      {"wendlow:medved", "animal", 5, true, "mobs_medved.x", "mobs_medved.png", true, 1, 2, 10, "dogfight", 7, "", 1,
       5, 0, 5, 10, kMeat, "", {0, 30, 35, 65, 105, 135, 70, 100}, {kGrass, kDirt, kDesert}, {20, 0, 11000, 3, 31000}},
      {"wendlow:cow", "animal", 5, true, "mobs_cow.x", "mobs_cow.png", true, 1, 2, 10, "", 5, kWheat, 1, 5, 0, 5, 10,
       kMeat, "", {0, 30, 35, 65, 105, 135, 70, 100}, {kGrass, kDirt, kDesert}, {20, 0, 11000, 3, 31000}},
  };
  return r;
}

// Turns a table row into the framework's record. A run speed, damage, view range or drop of 0 is
// not copied, which leaves the framework's own default in place. The right-click handlers are not
// set here; load adds them by name.
CreatureDef record(const Row& r) {
  CreatureDef d;
  d.type = r.type;
  d.hp_max = r.hp;
  d.collisionbox = r.large ? kLarge : kSmall;
  d.mesh = r.mesh;
  d.textures = {r.texture};
  d.makes_footstep_sound = r.footsteps;
  d.walk_velocity = r.walk;
  if (r.run > 0) d.run_velocity = r.run;
  if (r.damage > 0) d.damage = r.damage;
  d.attack_type = r.attack;
  d.armor = 200;
  // Tests the upper bound only, so a row with drops must give both: the sheep's 2 and 3 mean two
  // or three pieces of raw meat.
  if (r.drop_max > 0) d.drops = {{r.drop, 1, r.drop_min, r.drop_max}};
  d.drawtype = "front";
  d.water_damage = r.water;
  d.lava_damage = r.lava;
  d.light_damage = r.light;
  d.sound_random = r.sound;
  const Frames& f = r.frames;
  if (f.stand0 != -2) {
    beasts::Animation a;
    a.speed_normal = 15;
    // Only the first number is tested, so {-1, -1} gives an empty range and {0, 80} gives frames 0
    // to 80.
    auto range = [](int x, int y) { return x < 0 ? beasts::Range() : beasts::Range(std::pair{x, y}); };
    a.stand = range(f.stand0, f.stand1);
    a.walk = range(f.walk0, f.walk1);
    a.run = range(f.run0, f.run1);
    a.punch = range(f.punch0, f.punch1);
    // Needs a.run to be set first. For the sheep, which has no run frames, the run speed stays
    // unset as well.
    if (a.run) a.speed_run = 15;
    d.animation = a;
  }
  d.follow = r.follow;
  if (r.view > 0) d.view_range = r.view;
  return d;
}

// Gives null for anything that is not a player, so the handlers can leave early with one test.
engine::Player* player_of(const ObjectPtr& o) {
  return engine::is_player(o) ? static_cast<engine::Player*>(o.get()) : nullptr;
}

// Looks the key up with find, because operator[] would add an empty field to the creature. Only
// the exact text "true" counts as set.
bool flag(const Entity& e, const char* key) {
  auto it = e.fields.find(key);
  return it != e.fields.end() && it->second == "true";
}

// Wheat tames the sheep, regrows its wool at the eighth after shearing; anything else shears it.
void sheep_rightclick(engine::Api& api, Entity& sheep, const ObjectPtr& clicker) {
  engine::Player* p = player_of(clicker);
  if (!p) return;
  // This is a copy of the stack in the hand. Taking from it changes nothing for the player until
  // set_wielded_item puts it back.
  ItemStack wielded = p->wielded_item();
  auto eat_one = [&] {
    // In creative mode feeding still has its effect but costs no wheat.
    if (api.settings().get_bool_or("creative_mode", false)) return;
    wielded.take(1);
    p->set_wielded_item(wielded);
  };
  if (wielded.name == kWheat) {
    // Taming comes before regrowing, so the first wheat given to an untamed shorn sheep does not
    // count towards the eight. A tamed sheep with its wool on eats nothing, and the wheat is kept.
    if (!flag(sheep, "tamed")) {
      eat_one();
      sheep.fields["tamed"] = "true";
    } else if (flag(sheep, "naked")) {
      eat_one();
      // The counter is stored as text. At the first feeding the field does not exist yet,
      // operator[] makes it empty, and atoi reads that as 0, so the count starts at 1. The eighth
      // wheat makes it 8, which resets it and brings the wool back.
      int food = std::atoi(sheep.fields["food"].c_str()) + 1;
      sheep.fields["food"] = std::to_string(food);
      if (food >= 8) {
        sheep.fields["food"] = "0";
        sheep.fields.erase("naked");
        sheep.textures = {"mobs_sheep.png"};
        sheep.mesh = "mobs_sheep.x";
      }
    }
    // Returns even when nothing was eaten, so a click with wheat in the hand never falls through
    // to the shearing below.
    return;
  }
  // A shorn sheep gives nothing until its wool is back; without this test each click would yield
  // more wool.
  if (flag(sheep, "naked")) return;
  sheep.fields["naked"] = "true";
  // The wool package is optional. Without it the sheep is still marked and shown as shorn, but no
  // item is made.
  if (api.registry().registered("wool:white")) {
    ItemStack wool("wool:white", (int)api.random().integer(1, 3));
    ItemStack left = p->inventory.add_item("main", wool);
    if (!left.empty()) api.world().add_item(p->get_pos(), left);  // nothing is lost to a full list
  }
  sheep.textures = {"mobs_sheep_shaved.png"};
  sheep.mesh = "mobs_sheep_shaved.x";
}

// Catching: the item goes into "main", and only then does the creature go.
std::function<void(Entity&, ObjectPtr)> catcher(const std::string& item) {
  // Captures the name by value: the callers pass temporary strings that are gone long before the
  // first click. The room is tested before anything changes, so a full inventory leaves the
  // creature where it is.
  return [item](Entity& e, ObjectPtr clicker) {
    engine::Player* p = player_of(clicker);
    if (!p || !p->inventory.room_for_item("main", ItemStack(item))) return;
    p->inventory.add_item("main", ItemStack(item));
    e.remove();
  };
}

// Milks a cow with an empty bucket. Any other item in the hand does nothing, and a cow marked as
// milked answers with a sound instead of milk.
void cow_rightclick(engine::Api& api, Entity& cow, const ObjectPtr& clicker) {
  engine::Player* p = player_of(clicker);
  if (!p || p->wielded_item().name != "bucket:bucket_empty") return;
  if (flag(cow, "milked")) {
    engine::SoundParams sp;
    // The sound is tied to the cow as well as to a position.
    sp.object = cow.shared_from_this();
    sp.pos = cow.get_pos();
    sp.max_hear_distance = 32;
    api.world().sound_play("cow", sp);
    return;
  }
  // The bucket goes only when the milk fits, counting the slot the bucket frees.
  engine::Inventory after = p->inventory;
  // The trial runs on a copy of the whole inventory. In a full list, one bucket alone in its slot
  // leaves that slot free and the milk fits; of two stacked buckets one remains, no slot is freed,
  // and the cow is left alone.
  after.remove_item("main", ItemStack("bucket:bucket_empty"));
  if (!after.room_for_item("main", ItemStack("wendlow:bucket_milk"))) return;
  p->inventory.remove_item("main", ItemStack("bucket:bucket_empty"));
  p->inventory.add_item("main", ItemStack("wendlow:bucket_milk"));
  // Draws 1 or 2, and a 2 marks the cow, so each milking has an even chance of being followed by a
  // refusal. The draw comes only after a successful milking.
  if (api.random().integer(1, 2) > 1) cow.fields["milked"] = "true";
}

// Registers an item with an optional use action. With `releases` set, placing it calls release,
// which looks for an entity of the same name as the item.
void item(engine::Api& api, const std::string& name, const char* description, const char* image,
          std::function<std::optional<ItemStack>(ItemStack, ObjectPtr, const engine::PointedThing&)> use = {},
          bool releases = false) {
  engine::ItemDef d;
  d.description = description;
  d.inventory_image = image;
  d.on_use = std::move(use);
  if (releases) {
    engine::Api* a = &api;
    d.on_place = [a](ItemStack s, ObjectPtr, const engine::PointedThing& pt) { return release(*a, std::move(s), pt); };
  }
  api.register_craftitem(name, std::move(d));
}

void cooking(engine::Api& api, const char* out, const char* in) {
  engine::CraftDef c;
  c.type = engine::CraftType::cooking;
  c.output = out;
  c.items = {in};
  c.cooktime = 5;
  api.register_craft(std::move(c));
}

}  // namespace

// Registers the whole package. The creatures framework must have been loaded before, since its
// table is looked up here; if it is missing, the error is reported and nothing at all is
// registered.
void load(engine::Api& api) {
  beasts::Beasts* fw = api.tables().find<beasts::Beasts>("beasts");
  if (!fw) return api.report_load_error("wendlow: the creatures framework is not loaded");
  // The callbacks below outlive this function, so they capture this pointer by value; the Api must
  // live as long as they can be called.
  engine::Api* a = &api;
  engine::World& w = api.world();

  engine::NodeDef hive;
  hive.description = "Uley";
  hive.drawtype = engine::DrawType::plantlike;
  hive.visual_scale = 1.0;
  hive.tiles = {"uley.png"};
  hive.inventory_image = "uley.png";
  hive.paramtype = engine::ParamType::light;
  hive.sunlight_propagates = true;
  hive.walkable = false;
  hive.groups = {{"fleshy", 3}, {"dig_immediate", 3}};
  // Both the table and its sound function may be absent, in which case the hive keeps the default
  // sounds.
  if (auto* base = api.tables().find<default_::Default>("default"); base && base->node_sound_defaults)
    hive.sounds = base->node_sound_defaults({});
  hive.on_use = w.eat_callback(4);
  hive.after_place_node = [a](engine::Pos p, ObjectPtr placer, const ItemStack&, const engine::PointedThing&) {
    if (!engine::is_player(placer)) return false;
    // Only a hive placed by a player gets the param2 of 1 and a bee. One placed without a player
    // stays as it was set.
    a->map().set_node(p, "wendlow:uley", 1);
    a->entities().add_entity(engine::Vec3(p), "wendlow:bee");
    return false;
  };
  api.register_node("wendlow:uley", std::move(hive));
  engine::CraftDef hive_recipe;
  hive_recipe.output = "wendlow:uley";
  hive_recipe.recipe = {{"wendlow:bee", "wendlow:bee", "wendlow:bee"}};
  api.register_craft(std::move(hive_recipe));

  struct HorseKind {
    const char* name;
    const char* description;
    const char* texture;
    double push;
  };
  // The last number is the push per step. With 2 a horse on level ground reaches 1.98, 3.96 and
  // then the limit of 4.5 in three steps; with 3 it gets there in two.
  const HorseKind horses[] = {{"wendlow:horseh1", "Horse", "mobs_horseh1.png", 2},
                              {"wendlow:horsepegh1", "HorseWhite", "mobs_horsepegh1.png", 2},
                              {"wendlow:horsearah1", "HorseBlack", "mobs_horsearah1.png", 3}};
  std::vector<engine::EntityDef> horse_defs;
  // Each definition is made here and moved out later, when the loop below reaches the wild horse.
  // That is sound only because this row occurs once in the table.
  for (const HorseKind& h : horses) horse_defs.push_back(horse_entity(api, h.name, h.texture, h.push));

  for (const Row& r : rows()) {
    CreatureDef d = record(r);
    std::string name = r.name;
    // The handlers go in before the record is moved into the framework; after that, d must not be
    // used.
    if (name == "wendlow:sheep") d.on_rightclick = [a](Entity& e, ObjectPtr c) { sheep_rightclick(*a, e, c); };
    if (name == "wendlow:cow") d.on_rightclick = [a](Entity& e, ObjectPtr c) { cow_rightclick(*a, e, c); };
    if (name == "wendlow:rat" || name == "wendlow:bee") d.on_rightclick = catcher(name);
    // A caught wild horse turns into the item of its rideable kind, so placing it brings back a
    // horse that can be mounted, not the wild one.
    if (name == "wendlow:horse") d.on_rightclick = catcher("wendlow:horseh1");
    if (name == "wendlow:horse2") d.on_rightclick = catcher("wendlow:horsepegh1");
    if (name == "wendlow:horse3") d.on_rightclick = catcher("wendlow:horsearah1");
    fw->register_creature(name, std::move(d));
    fw->register_spawn(name, r.spawn_on, r.spawn[0], r.spawn[1], r.spawn[2], r.spawn[3], r.spawn[4]);

    if (name == "wendlow:sheep") {
      item(api, "wendlow:meat_raw", "Raw Meat", "mobs_meat_raw.png");
      item(api, "wendlow:meat", "Meat", "mobs_meat.png", w.eat_callback(8));
      cooking(api, "wendlow:meat", "wendlow:meat_raw");
    } else if (name == "wendlow:rat") {
      // The item must bear the creature's own name, as release spawns by the item's name. The bee
      // below follows the same rule.
      item(api, "wendlow:rat", "Rat", "mobs_rat_inventory.png", {}, true);
      item(api, "wendlow:rat_cooked", "Cooked Rat", "mobs_cooked_rat.png", w.eat_callback(3));
    } else if (name == "wendlow:bee") {
      item(api, "wendlow:bee", "bee", "mobs_bee_inventar.png", {}, true);
      item(api, "wendlow:med_cooked", "Cooked med", "mobs_med_inventar.png", w.eat_callback(6));
      cooking(api, "wendlow:med_cooked", "wendlow:bee");
    } else if (name == "wendlow:horse") {
      // The three rideable horses hang on this one row, though horse2 and horse3 have rows of
      // their own. Item and entity share a name here too.
      for (size_t i = 0; i < std::size(horses); ++i) {
        item(api, horses[i].name, horses[i].description, "mobs_horse_inventar.png", {}, true);
        api.entities().register_entity(horses[i].name, std::move(horse_defs[i]));
      }
    } else if (name == "wendlow:cow") {
      // The second argument is what is left after drinking, so the bucket comes back.
      item(api, "wendlow:bucket_milk", "Bucket of Milk", "bucket_milk.png", w.eat_callback(8, "bucket:bucket_empty"));
    }
  }
  // Asks only whether the setting has a value, not which: "false" writes the line too.
  if (api.settings().has("log_mods")) api.log().action("wendlow loaded");
}

}  // namespace wendlow
