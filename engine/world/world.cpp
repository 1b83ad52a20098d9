// Provisional: registration only; the runtime replaces this.
#include "engine/world/world.h"

#include "engine/api/api.h"

namespace engine {

World::World(Api& api) : api_(api) {}
World::~World() = default;
void World::on_loaded() {}
void World::step(double dtime) { game_time_ += dtime; }
void World::set_time_of_day(double t) { time_of_day_ = t; }
void World::register_globalstep(std::function<void(double)> f) { globalsteps_.push_back(std::move(f)); }
void World::after(double, std::function<void()>) {}
void World::register_abm(AbmDef def) { abms_.push_back(std::move(def)); }
void World::register_on_shutdown(std::function<void()> f) { shutdown_handlers_.push_back(std::move(f)); }
void World::shutdown() {}
void World::start_timer(Pos p, double timeout, double elapsed) { api_.map().set_timer(p, {timeout, elapsed}); }
void World::stop_timer(Pos p) { api_.map().stop_timer(p); }
bool World::timer_started(Pos p) { return api_.map().get_timer(p).has_value(); }
void World::register_on_placenode(PlaceHandler h) { place_handlers_.push_back(std::move(h)); }
void World::register_on_dignode(DigHandler h) { dig_handlers_.push_back(std::move(h)); }
void World::register_on_punchnode(PunchHandler h) { punch_handlers_.push_back(std::move(h)); }
std::pair<ItemStack, std::optional<Pos>> World::item_place_node(ItemStack s, ObjectPtr, const PointedThing&, int) {
  return {s, std::nullopt};
}
std::pair<ItemStack, std::optional<Pos>> World::item_place(ItemStack s, ObjectPtr, const PointedThing&, int) {
  return {s, std::nullopt};
}
ItemStack World::rotate_and_place(ItemStack s, ObjectPtr, const PointedThing&) { return s; }
ItemStack World::item_eat(double, const std::string&, ItemStack s, ObjectPtr) { return s; }
std::function<std::optional<ItemStack>(ItemStack, ObjectPtr, const PointedThing&)> World::eat_callback(
    double hp, std::string replace) {
  return [this, hp, replace](ItemStack s, ObjectPtr user, const PointedThing&) -> std::optional<ItemStack> {
    return item_eat(hp, replace, std::move(s), std::move(user));
  };
}
bool World::node_dig(Pos, Node, ObjectPtr) { return false; }
std::vector<ItemStack> World::node_drops(const std::string&, const std::string&) { return {}; }
ObjectPtr World::add_item(Vec3, ItemStack) { return nullptr; }
bool World::player_place(ObjectPtr, Pos, Pos) { return false; }
bool World::player_dig(ObjectPtr, Pos) { return false; }
bool World::player_punch(ObjectPtr, Pos) { return false; }
bool World::player_rightclick(ObjectPtr, Pos) { return false; }
bool World::player_use(ObjectPtr, std::optional<Pos>) { return false; }
void World::check_for_falling(Pos) {}
void World::record_protection_violation(Pos p, const std::string& name) { protection_violations.emplace_back(p, name); }
std::optional<int> World::get_node_light(Pos, std::optional<double>) { return std::nullopt; }
int World::sound_play(const SimpleSound& spec, const SoundParams& params) {
  sounds_.push_back({spec.name, params, game_time_});
  return (int)sounds_.size();
}
void World::chat_send_player(const std::string&, const std::string&) {}
void World::chat_send_all(const std::string&) {}

}  // namespace engine
