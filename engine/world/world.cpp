// The server step and what it drives: time, delayed calls, global steps, periodic block
// actions, node timers, entities; shutdown and saving; sounds, chat, protection, light.
#include "engine/world/world.h"
#include "engine/players/services.h"
#include "engine/core/log.h"
#include "engine/players/players.h"
#include "engine/entities/entities.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/core/numtext.h"
#include "engine/entities/entities.h"
#include "engine/mapgen/light.h"
#include "engine/mapgen/liquids.h"
#include "engine/players/players.h"

namespace engine {

namespace {
// Step times are sums of decimal fractions (ten steps of 0.1 make 0.9999999999999999): a
// deadline counts as reached within this margin, so an interval of 1 s passes after ten steps.
constexpr double kTimeSlack = 1e-7;
constexpr size_t kKeepSounds = 20000;
constexpr size_t kKeepChat = 1000;
// Whether a position can name a node at all (a package may set anything): not a number, or far
// past the limits, is nowhere.
bool somewhere(Vec3 v) { return std::abs(v.x) < 1e6 && std::abs(v.y) < 1e6 && std::abs(v.z) < 1e6; }
}  // namespace

World::World(Services& s, Players& players, Entities& entities)
    : s_(s),
      players_(players),
      entities_(entities),
      light_(std::make_unique<LightUpdater>(s.map)),
      liquids_(std::make_unique<LiquidFlow>(s.map)) {
  players_.set_area_hook([this] { update_active_area(); });
}
// The players go before the world (the hook they hold goes with them); the map stays after it.
World::~World() {
  s_.map.set_keep_in_memory(nullptr);
  if (clock_part_) s_.map.remove_save_point_meta(clock_part_);
}

void World::on_loaded() {
  if (auto text = s_.settings.get("active_block_range")) {
    auto n = parse_int(*text);
    if (n && *n >= 0 && *n <= kMaxActiveBlockRange) {
      active_range_ = (int)*n;
    } else {
      log().warning("active_block_range = \"" + text->substr(0, 40) + "\" is not 0.." +
                    std::to_string(kMaxActiveBlockRange) + " blocks; using " + std::to_string(kDefaultActiveBlockRange));
    }
  }
  s_.map.set_keep_in_memory([this](Pos bpos) { return active_.count(bpos) != 0; });
  read_clock();
  if (!clock_part_)
    clock_part_ = s_.map.add_save_point_meta(
        [this]() -> MetaRecords {
          if (clock_unreadable_) return {};
          return {{kClockTimeOfDay, fmt_num(time_of_day_)},
                  {kClockGameTime, fmt_num(game_time_)},
                  {kClockDayCount, std::to_string(day_count_)}};
        },
        nullptr);
}

void World::read_clock() {
  // Each value: the stored number when it is one within `lo`..`hi`; nothing when it is not stored
  // (a world made before the clock was kept starts at the engine's default) or cannot be used.
  auto stored = [&](const char* key, double lo, double hi, const char* fallback) -> std::optional<double> {
    const bool failed_before = s_.map.read_failed();
    std::optional<std::string> text = s_.map.load_meta(key);
    if (!text) {
      // A failed read keeps the stored clock from being written over.
      if (s_.map.read_failed() && !failed_before) clock_unreadable_ = true;
      return std::nullopt;
    }
    auto v = parse_number(*text);
    if (v && *v >= lo && *v < hi) return v;
    log().warning(std::string("world: the stored ") + key + " \"" + text->substr(0, 40) + "\" cannot be used; " +
                  fallback);
    return std::nullopt;
  };
  if (auto v = stored(kClockTimeOfDay, 0, 1, "starting at noon")) set_time_of_day(*v);
  if (auto v = stored(kClockGameTime, 0, 1e15, "starting at 0")) {
    // Calls arranged while loading wait as long as they asked from the restored time on.
    for (Delayed& d : delayed_) d.due += *v - game_time_;
    game_time_ = *v;
  }
  if (auto v = stored(kClockDayCount, 0, 1e15, "starting at 0")) day_count_ = (int64_t)std::floor(*v);
}

void World::set_time_of_day(double t) {
  t = std::fmod(t, 1.0);
  if (t < 0) t += 1.0;
  time_of_day_ = t;
}

void World::step(double dtime) {
  if (!(dtime >= 0) || std::isinf(dtime)) return;
  stats_ = StepStats{};
  update_active_area();
  game_time_ += dtime;
  double tod = time_of_day_ + dtime * time_speed / 86400.0;
  if (tod >= 1.0 && std::isfinite(tod)) day_count_ += (int64_t)std::floor(tod);
  set_time_of_day(tod);
  run_delayed();
  for (size_t i = 0; i < globalsteps_.size(); ++i) globalsteps_[i](dtime);
  run_abms(dtime);
  run_timers(dtime);
  entities_.step(dtime);
  liquids_->step();
  for (const PlayerPtr& p : players_.connected()) players_.update_craft_preview(*p);
  hurt_players_in_nodes(dtime);
  step_breath(dtime);
}

void World::update_active_area() {
  constexpr int kLimit = 31000;  // the world's edge in nodes: nothing past it is read or generated
  std::vector<PlayerPtr> players = players_.connected();
  std::vector<Pos> centers;
  centers.reserve(players.size());
  for (const PlayerPtr& p : players)
    if (p->valid() && somewhere(p->get_pos())) centers.push_back(block_of(round_pos(p->get_pos())));
  if (centers == active_centers_) {
    trim_outside_areas();
    return;
  }
  // The node box of the area around one player's block, cut at the limits; false when nothing of
  // it lies within them.
  auto box_of = [&](Pos c, Pos& lo, Pos& hi) {
    lo = block_origin(c - Pos{active_range_, active_range_, active_range_});
    hi = block_origin(c + Pos{active_range_, active_range_, active_range_}) + Pos{15, 15, 15};
    lo = {std::max(lo.x, -kLimit), std::max(lo.y, -kLimit), std::max(lo.z, -kLimit)};
    hi = {std::min(hi.x, kLimit), std::min(hi.y, kLimit), std::min(hi.z, kLimit)};
    return lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z;
  };
  std::unordered_set<Pos, PosHash> area;
  for (size_t i = 0; i < centers.size(); ++i) {
    Pos lo, hi;
    if (!box_of(centers[i], lo, hi)) continue;
    Pos blo = block_of(lo), bhi = block_of(hi);
    // Only a player who came to a new block needs generating and reading: the others' blocks are
    // kept in memory already.
    if (std::find(active_centers_.begin(), active_centers_.end(), centers[i]) == active_centers_.end()) {
      s_.mapgen.ensure_generated(lo, hi);
      s_.map.load_box(blo, bhi);
    }
    for (int z = blo.z; z <= bhi.z; ++z)
      for (int y = blo.y; y <= bhi.y; ++y)
        for (int x = blo.x; x <= bhi.x; ++x) area.insert({x, y, z});
  }
  active_ = std::move(area);
  active_centers_ = std::move(centers);
  trim_outside_areas();
}

void World::trim_outside_areas() {
  // Beside the areas the map keeps at most its cap of other blocks (what players left behind, what
  // actions at the edges read). Over it, down to three quarters of the cap at once: each trim may
  // write a save point, so not one every step.
  const size_t cap = s_.mapgen.block_cap();
  // Without a store the blocks in memory are the only copy.
  if (s_.map.storage() && s_.map.loaded_block_count() > cap + active_.size())
    s_.map.unload_unused(cap * 3 / 4 + active_.size());
}

void World::step_breath(double dtime) {
  const Registry& reg = s_.registry;
  for (const PlayerPtr& p : players_.connected()) {
    if (!p->valid() || p->hp <= 0 || !somewhere(p->get_pos())) continue;
    p->breath = std::clamp(p->breath, 0, std::max(0, p->breath_max));
    auto head = s_.map.get_node_or_nothing(round_pos(p->get_pos() + Vec3{0, 1, 0}));
    const int drowning = head ? reg.node(head->content).drowning : 0;
    p->breath_timer += dtime;
    int ticks = (int)std::min(std::floor((p->breath_timer + kTimeSlack) / kBreathInterval), 1e6);
    p->breath_timer = std::max(0.0, p->breath_timer - ticks * kBreathInterval);
    if (drowning <= 0) {
      p->breath = std::min(p->breath_max, p->breath + ticks);
      p->drowning_timer = 0;
      continue;
    }
    const bool was_out = p->breath == 0;
    p->breath -= std::min(ticks, p->breath);
    if (p->breath > 0) {
      p->drowning_timer = 0;
      continue;
    }
    // Out of breath in this step: only the time since the last breath went counts toward damage.
    p->drowning_timer = was_out ? p->drowning_timer + dtime : p->breath_timer;
    int hits = (int)std::min(std::floor((p->drowning_timer + kTimeSlack) / kDrowningInterval), 1e6);
    p->drowning_timer = std::max(0.0, p->drowning_timer - hits * kDrowningInterval);
    for (int i = 0; i < hits && p->valid() && p->hp > 0; ++i) players_.set_hp(*p, p->hp - drowning);
  }
}

void World::hurt_players_in_nodes(double dtime) {
  node_damage_timer_ += dtime;
  if (node_damage_timer_ + kTimeSlack < 1.0) return;
  node_damage_timer_ = 0;
  const Registry& reg = s_.registry;
  for (const PlayerPtr& p : players_.connected()) {
    if (p->hp <= 0 || !somewhere(p->get_pos())) continue;
    int damage = 0;
    for (double up : {0.0, 1.0}) {
      auto n = s_.map.get_node_or_nothing(round_pos(p->get_pos() + Vec3{0, up, 0}));
      if (n) damage = std::max(damage, reg.node(n->content).damage_per_second);
    }
    if (damage > 0) players_.set_hp(*p, p->hp - damage);
  }
}

void World::register_globalstep(std::function<void(double)> f) { globalsteps_.push_back(std::move(f)); }

void World::after(double seconds, std::function<void()> f) {
  if (!f) return;
  if (!(seconds >= 0) || std::isinf(seconds)) seconds = 0;
  delayed_.push_back({game_time_ + seconds, delayed_seq_++, std::move(f)});
}

void World::run_delayed() {
  // Only calls arranged before this step began run now; what they arrange waits a step.
  auto not_due = [&](const Delayed& d) { return d.due > game_time_ + kTimeSlack; };
  auto split = std::stable_partition(delayed_.begin(), delayed_.end(), not_due);
  if (split == delayed_.end()) return;
  std::vector<Delayed> due(std::make_move_iterator(split), std::make_move_iterator(delayed_.end()));
  delayed_.erase(split, delayed_.end());
  // Due times are compared in microseconds, so that sums of step times that differ in the last
  // bit (0.1 + 0.2 against 0.3) count as the same time and keep their arrangement order.
  auto key = [](const Delayed& d) { return std::llround(d.due * 1e6); };
  std::sort(due.begin(), due.end(), [&](const Delayed& a, const Delayed& b) {
    if (key(a) != key(b)) return key(a) < key(b);
    return a.seq < b.seq;
  });
  for (auto& d : due) {
    ++stats_.delayed_calls;
    d.f();
  }
}

void World::register_on_shutdown(std::function<void()> f) { shutdown_handlers_.push_back(std::move(f)); }

bool World::shutdown() {
  if (!shut_down_) {
    shut_down_ = true;
    for (size_t i = 0; i < shutdown_handlers_.size(); ++i) shutdown_handlers_[i]();
  }
  return save();
}

bool World::save() {
  bool ok = players_.save_all();
  entities_.store_all();
  if (!s_.map.save()) {
    log().error("world: the map could not be stored");
    ok = false;
  }
  return ok;
}

// ---- periodic block actions ----

void World::register_abm(AbmDef def) {
  if (def.interval <= 0) def.interval = 1;
  if (def.chance < 1) def.chance = 1;
  if (std::string p = s_.current_package ? s_.current_package() : std::string(); !p.empty()) def.package = p;
  abms_.push_back(std::move(def));
  abm_state_.emplace_back();
}

void World::prepare_abm(const AbmDef& def, AbmState& st) {
  Registry& reg = s_.registry;
  if (st.generation == reg.generation()) return;
  size_t n = reg.content_count();
  auto fill = [&](const std::vector<std::string>& names, std::vector<uint8_t>& out) {
    out.assign(n, 0);
    bool any = false;
    for (const std::string& name : names) {
      if (name.rfind("group:", 0) == 0) {
        std::string g = name.substr(6);
        for (size_t id = 0; id < n; ++id) {
          const NodeDef& d = reg.node((content_t)id);
          if (!d.unknown && get_group(d.groups, g) != 0) out[id] = 1, any = true;
        }
      } else if (auto id = reg.content_id(name)) {
        out[*id] = 1;
        any = true;
      }
      // A name nothing registers matches nothing; it is not an error.
    }
    return any;
  };
  fill(def.nodenames, st.wanted);
  st.any_neighbor = fill(def.neighbors, st.neighbor);
  st.wanted_bits.assign(st.wanted.begin(), st.wanted.end());
  st.generation = reg.generation();
}

void World::run_abms(double dtime) {
  std::vector<size_t> due;
  for (size_t i = 0; i < abms_.size(); ++i) {
    AbmState& st = abm_state_[i];
    st.timer += dtime;
    if (st.timer + kTimeSlack < abms_[i].interval) continue;
    st.timer -= abms_[i].interval;
    if (st.timer < 0) st.timer = 0;
    // A long step does not queue up runs: at most one per step.
    if (st.timer > abms_[i].interval) st.timer = 0;
    due.push_back(i);
  }
  if (due.empty()) return;
  std::vector<Pos> blocks;
  blocks.reserve(s_.map.loaded_block_count());
  s_.map.for_each_loaded_block([&](MapBlock& b) {
    if (b.generated) blocks.push_back(b.bpos);
  });
  std::sort(blocks.begin(), blocks.end());
  for (size_t i : due) {
    ++stats_.abms_run;
    // Copy: the action may register further actions (the vector may grow).
    AbmDef def = abms_[i];
    if (!def.action) continue;
    prepare_abm(def, abm_state_[i]);
    AbmState st = abm_state_[i];
    run_abm(def, st, blocks);
  }
}

void World::run_abm(AbmDef& def, AbmState& st, const std::vector<Pos>& blocks) {
  Map& map = s_.map;
  Random& rnd = shared_random();
  std::unordered_map<Pos, int, PosHash> objects;  // entities per block, counted once per run
  bool objects_counted = false;
  auto count_objects = [&](Pos bpos, bool wider) {
    if (!objects_counted) {
      for (const EntityPtr& e : entities_.active())
        if (e->valid()) ++objects[block_of(round_pos(e->get_pos()))];
      objects_counted = true;
    }
    if (!wider) {
      auto it = objects.find(bpos);
      return it == objects.end() ? 0 : it->second;
    }
    int n = 0;
    for (int z = -1; z <= 1; ++z)
      for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x) {
          auto it = objects.find(bpos + Pos{x, y, z});
          if (it != objects.end()) n += it->second;
        }
    return n;
  };
  const size_t nids = st.wanted.size();
  // Sparse actions: matching nodes still to pass over before the next one runs.
  const bool sparse = def.sparse && def.chance > 1;
  const double log_miss = std::log1p(-1.0 / def.chance);
  auto gap = [&]() -> int64_t {
    double g = std::floor(std::log1p(-rnd.real()) / log_miss);
    return g < 9e18 ? (int64_t)g : INT64_MAX;
  };
  int64_t pass_over = sparse ? gap() : 0;
  for (Pos bpos : blocks) {
    MapBlock* b = map.get_block_in_memory(bpos);
    if (!b || !b->contains_any(st.wanted_bits)) continue;
    ++stats_.abm_blocks_scanned;
    Pos origin = block_origin(bpos);
    // The wanted ids this block holds: with a few of them, comparing each node against them is
    // much quicker than the table. Taken again after every action (it may change the block).
    content_t ids[4];
    int nwanted = 0;
    auto take_ids = [&] {
      nwanted = 0;
      for (content_t c : b->contents())
        if (c < nids && st.wanted[c]) {
          if (nwanted == 4) return void(nwanted = 5);
          ids[nwanted++] = c;
        }
      for (int i = nwanted; i < 4 && nwanted > 0; ++i) ids[i] = ids[0];
    };
    take_ids();
    auto matching = [&] {
      int64_t m = 0;
      const auto& contents = b->contents();
      const auto& counts = b->content_counts();
      for (size_t i = 0; i < contents.size(); ++i)
        if (contents[i] < nids && st.wanted[contents[i]]) m += counts[i];
      return m;
    };
    bool all_wanted = false;  // every node matches: the next one to run is found by counting
    if (sparse) {
      // A block where no node runs is passed over without a look at its nodes.
      int64_t m = matching();
      if (pass_over >= m) {
        pass_over -= m;
        continue;
      }
      all_wanted = m == kBlockVolume;
    }
    for (int idx = 0; idx < kBlockVolume; ++idx) {
      if (all_wanted && pass_over > 0) {
        if (pass_over >= kBlockVolume - idx) {
          pass_over -= kBlockVolume - idx;
          break;
        }
        idx += (int)pass_over;
        pass_over = 0;
      }
      // The block may be gone or changed by an earlier action; look it up each time.
      Node n = b->nodes[idx];
      if (nwanted == 0) break;
      if (nwanted <= 4) {
        const Node* nodes = b->nodes.data();
        while (idx < kBlockVolume) {
          content_t c = nodes[idx].content;
          if (c == ids[0] || c == ids[1] || c == ids[2] || c == ids[3]) break;
          ++idx;
        }
        if (idx == kBlockVolume) break;
        n = nodes[idx];
      } else if (n.content >= nids || !st.wanted[n.content]) {
        continue;
      }
      if (sparse) {
        if (pass_over > 0) {
          --pass_over;
          continue;
        }
        pass_over = gap();
      } else if (def.chance > 1 && rnd.integer(1, def.chance) != 1) {
        continue;
      }
      Pos rel = block_rel(idx);
      Pos p = origin + rel;
      if (st.any_neighbor || !def.neighbors.empty()) {
        bool found = false;
        for (int dz = -1; dz <= 1 && !found; ++dz)
          for (int dy = -1; dy <= 1 && !found; ++dy)
            for (int dx = -1; dx <= 1 && !found; ++dx) {
              if (!dx && !dy && !dz) continue;
              Pos q = rel + Pos{dx, dy, dz};
              content_t c;
              if (q.x >= 0 && q.x < 16 && q.y >= 0 && q.y < 16 && q.z >= 0 && q.z < 16) {
                c = b->nodes[block_index(q)].content;
              } else {
                auto nn = map.get_node_or_nothing(p + Pos{dx, dy, dz});
                if (!nn) continue;
                c = nn->content;
              }
              if (c < st.neighbor.size() && st.neighbor[c]) found = true;
            }
        if (!found) continue;
      }
      ++stats_.abm_actions;
      def.action(p, n, count_objects(bpos, false), count_objects(bpos, true));
      b = map.get_block_in_memory(bpos);
      if (!b) break;
      take_ids();
      if (sparse) all_wanted = matching() == kBlockVolume;
    }
  }
}

// ---- node timers ----

void World::start_timer(Pos p, double timeout, double elapsed) { s_.map.set_timer(p, {timeout, elapsed}); }
void World::stop_timer(Pos p) { s_.map.stop_timer(p); }
bool World::timer_started(Pos p) { return s_.map.get_timer(p).has_value(); }

void World::run_timers(double dtime) {
  struct Expired {
    Pos pos;
    NodeTimer timer;
  };
  std::vector<Expired> expired;
  Registry& reg = s_.registry;
  s_.map.for_each_loaded_block([&](MapBlock& b) {
    if (b.timers.empty()) return;
    Pos origin = block_origin(b.bpos);
    for (auto it = b.timers.begin(); it != b.timers.end();) {
      it->second.elapsed += dtime;
      if (it->second.elapsed + kTimeSlack >= it->second.timeout) {
        expired.push_back({origin + block_rel(it->first), it->second});
        it = b.timers.erase(it);
      } else {
        ++it;
      }
    }
    b.dirty = true;  // elapsed times are kept with the block
  });
  std::sort(expired.begin(), expired.end(), [](const Expired& a, const Expired& b) { return a.pos < b.pos; });
  for (const Expired& e : expired) {
    auto n = s_.map.get_node_or_nothing(e.pos);
    if (!n) continue;
    const NodeDef& def = reg.node(n->content);
    if (!def.on_timer) continue;
    ++stats_.timers_expired;
    if (def.on_timer(e.pos, e.timer.elapsed)) s_.map.set_timer(e.pos, {e.timer.timeout, 0});
  }
}

// ---- protection, light, sounds, chat ----

void World::record_protection_violation(Pos p, const std::string& name) {
  protection_violations.emplace_back(p, name);
  log().info("protection violation by \"" + name + "\" at " + pos_to_string(p));
  for (size_t i = 0; i < violation_handlers_.size(); ++i) violation_handlers_[i](p, name);
}

void World::register_on_protection_violation(std::function<void(Pos, const std::string&)> h) {
  violation_handlers_.push_back(std::move(h));
}

int64_t World::write_buffer(VoxelBuffer& vm) {
  Map& map = s_.map;
  const IndexArea& a = vm.area();
  // What stands there now, copied block by block (a node look-up per node would cost more than the
  // write itself).
  VoxelBuffer before;
  before.read_from_map(map, a.min, a.max);
  const IndexArea& b = before.area();
  std::vector<std::pair<Pos, Node>> changed;  // with the node that stood there
  for (int z = a.min.z; z <= a.max.z; ++z)
    for (int y = a.min.y; y <= a.max.y; ++y) {
      size_t i = (size_t)a.index(a.min.x, y, z), j = (size_t)b.index(a.min.x, y, z);
      for (int x = a.min.x; x <= a.max.x; ++x, ++i, ++j) {
        if (vm.data[i] == CONTENT_IGNORE) continue;
        if (before.data[j] != vm.data[i] || before.param2[j] != vm.param2[i])
          changed.emplace_back(Pos{x, y, z}, Node(before.data[j], before.param1[j], before.param2[j]));
      }
    }
  const int64_t written = write_to_map_with_light(vm, map, s_.registry);
  // The light is up to date already: the observers hear of the change without relighting it again.
  light_->set_enabled(false);
  for (auto& [p, old] : changed) map.notify(p, old, map.get_node(p));
  light_->set_enabled(true);
  return written;
}

std::optional<int> World::get_node_light(Pos p, std::optional<double> tod) {
  return node_light_at(s_.map, p, tod.value_or(time_of_day_));
}

int World::sound_play(const SimpleSound& spec, const SoundParams& params) {
  if (sounds_.size() >= kKeepSounds) sounds_.erase(sounds_.begin(), sounds_.begin() + kKeepSounds / 2);
  SoundEvent ev{spec.name, params, game_time_};
  ev.params.gain *= spec.gain;
  sounds_.push_back(std::move(ev));
  int handle = ++next_sound_handle_;
  if (params.loop) loops_.insert(handle);
  return handle;
}

bool World::sound_stop(int handle) { return loops_.erase(handle) != 0; }

void World::chat_send_player(const std::string& name, const std::string& text) {
  if (!players_.get(name)) return;
  auto& v = chat_[name];
  if (v.size() >= kKeepChat) v.erase(v.begin(), v.begin() + kKeepChat / 2);
  v.push_back(text);
  log().info("chat to " + name + ": " + text);
}

void World::chat_send_all(const std::string& text) {
  for (const PlayerPtr& p : players_.connected()) chat_send_player(p->name(), text);
}

const std::vector<std::string>& World::chat_of(const std::string& name) const {
  static const std::vector<std::string> none;
  auto it = chat_.find(name);
  return it == chat_.end() ? none : it->second;
}

std::vector<std::string> World::take_chat(const std::string& name) {
  auto it = chat_.find(name);
  if (it == chat_.end()) return {};
  std::vector<std::string> out = std::move(it->second);
  chat_.erase(it);
  return out;
}

// ---- directions ----

int World::dir_to_facedir(Vec3 d) {
  if (std::abs(d.x) > std::abs(d.z)) return d.x < 0 ? 3 : 1;
  return d.z < 0 ? 2 : 0;
}

Pos World::facedir_to_dir(int facedir) {
  static constexpr Pos dirs[6] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}, {0, -1, 0}, {0, 1, 0}};
  // The direction the node's front (-z face before turning) looks away from, per 24-way value.
  static constexpr int map[24] = {0, 1, 2, 3, 4, 1, 5, 3, 5, 1, 4, 3, 0, 4, 2, 5, 0, 5, 2, 4, 0, 3, 2, 1};
  if (facedir < 0) facedir = 0;
  return dirs[map[facedir % 24]];
}

int World::dir_to_wallmounted(Vec3 d) {
  if (std::abs(d.y) > std::max(std::abs(d.x), std::abs(d.z))) return d.y < 0 ? 1 : 0;
  if (std::abs(d.x) > std::abs(d.z)) return d.x < 0 ? 3 : 2;
  return d.z < 0 ? 5 : 4;
}

Pos World::wallmounted_to_dir(int w) {
  static constexpr Pos dirs[6] = {{0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
  if (w < 0 || w > 5) w = 1;
  return dirs[w];
}

}  // namespace engine
