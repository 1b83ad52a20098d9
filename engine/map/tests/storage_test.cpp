#include <gtest/gtest.h>
#include <sqlite3.h>
#include <zlib.h>

#include <atomic>
#include <cmath>
#include <map>
#include <set>
#include <thread>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/numtext.h"
#include "engine/core/random.h"
#include "engine/map/compress.h"
#include "engine/map/map.h"
#include "engine/map/sqlite_storage.h"
#include "engine/map/voxel.h"
#include "tests/fixture.h"

using namespace engine;
using testing_world::read_file;
using testing_world::write_file;
namespace fs = std::filesystem;

namespace {

void run_sql(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// A block using everything the format holds, with values that text would round.
void fill_rich_block(MapBlock& b, Registry& reg) {
  content_t stone = reg.id_for_stored_name("t:stone"), chest = reg.id_for_stored_name("t:chest");
  for (int i = 0; i < kBlockVolume; ++i) b.nodes[i] = Node(i % 7 ? stone : CONTENT_AIR, (uint8_t)i, (uint8_t)(i * 3));
  b.nodes[100] = Node(chest, 15, 3);
  auto m = std::make_unique<NodeMeta>(&reg);
  m->set_string("infotext", "Chest");
  m->set_string("formspec", std::string("size[8,9]\0list[current_name;main]", 33));
  Inventory& inv = m->inventory();
  inv.set_size("main", 4);
  inv.set_width("main", 2);
  ItemStack pick("t:pick", 1, 300);
  pick.meta["description"] = "Sharp";
  inv.set_stack("main", 0, pick);
  inv.set_stack("main", 3, ItemStack("t:stone", 99));
  inv.set_size("fuel", 1);
  b.meta[100] = std::move(m);
  b.timers[100] = {0.1 + 0.2, 1e-300};
  b.timers[4095] = {2.5, 1.0 / 3.0};
  b.entities.push_back({"t:cart", {0.1, -7.25, 1.0 / 7.0}, std::string("\x01\x00zz", 4)});
  b.entities.push_back({"t:item", {3, 4, 5}, ""});
  b.generated = false;
}

// What a block means, independent of content ids: names instead of ids.
void expect_same_block(MapBlock& a, const Registry& ra, MapBlock& b, const Registry& rb) {
  for (int i = 0; i < kBlockVolume; ++i) {
    ASSERT_EQ(ra.node_name(a.nodes[i].content), rb.node_name(b.nodes[i].content)) << "node " << i;
    ASSERT_EQ(a.nodes[i].param1, b.nodes[i].param1);
    ASSERT_EQ(a.nodes[i].param2, b.nodes[i].param2);
  }
  ASSERT_EQ(a.meta.size(), b.meta.size());
  for (auto& [idx, m] : a.meta) {
    ASSERT_TRUE(b.meta.count(idx));
    EXPECT_TRUE(*m == *b.meta.at(idx)) << "metadata at " << idx;
  }
  EXPECT_EQ(a.timers, b.timers);  // exact doubles
  EXPECT_EQ(a.entities, b.entities);
  EXPECT_EQ(a.generated, b.generated);
}

// Splits a stored block into header and payload and puts it back, to damage the payload
// itself (a damaged compressed stream is caught by zlib before the block reader sees it).
constexpr size_t kHeader = 10;
uint32_t payload_size(const std::string& data) {
  return (uint32_t)(uint8_t)data[6] << 24 | (uint32_t)(uint8_t)data[7] << 16 | (uint32_t)(uint8_t)data[8] << 8 |
         (uint8_t)data[9];
}

std::string payload_of(const std::string& data) {
  std::string err;
  auto out = unzstd_exact(std::string_view(data).substr(kHeader), payload_size(data), &err);
  EXPECT_TRUE(out) << err;
  return out.value_or("");
}

std::string header_for(const std::string& data, uint8_t version, const std::string& payload) {
  std::string out = data.substr(0, 4);
  out.push_back((char)version);
  out.push_back(data[5]);
  uint32_t n = (uint32_t)payload.size();
  for (int s = 24; s >= 0; s -= 8) out.push_back((char)(n >> s));
  return out;
}

std::string with_payload(const std::string& data, const std::string& payload) {
  std::string out = header_for(data, 2, payload);
  zstd_append(payload, out);
  return out;
}

// The same block as the first format wrote it: a zlib body, the ids as u16 values.
std::string as_version1(const std::string& data) {
  std::string payload = payload_of(data);
  auto byte = [&](size_t i) { return (uint32_t)(uint8_t)payload[i]; };
  size_t at = 2;
  for (uint32_t n = byte(0) << 8 | byte(1); n > 0; --n) at += 4 + (byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3));
  std::string planes = payload.substr(at, 2 * kBlockVolume);
  for (int i = 0; i < kBlockVolume; ++i) {
    payload[at + 2 * i] = planes[i];
    payload[at + 2 * i + 1] = planes[kBlockVolume + i];
  }
  std::string out = header_for(data, 1, payload);
  uLongf len = compressBound(payload.size());
  std::string z(len, '\0');
  compress2(reinterpret_cast<Bytef*>(z.data()), &len, reinterpret_cast<const Bytef*>(payload.data()), payload.size(), 1);
  return out + z.substr(0, len);
}

}  // namespace

TEST(BlockFormat, RoundTripKeepsEverythingAcrossRegistries) {
  Registry first;
  first.register_node("t:chest", NodeDef());
  first.register_node("t:stone", NodeDef());
  MapBlock a({1, -2, 3});
  fill_rich_block(a, first);
  std::string data = serialize_block(a, first);

  // Other ids in the next run, and t:chest no longer registered: its name must survive.
  Registry second;
  second.register_node("t:stone", NodeDef());
  second.register_node("t:other", NodeDef());
  MapBlock b({1, -2, 3});
  std::string err;
  ASSERT_TRUE(deserialize_block(data, b, second, &err)) << err;
  EXPECT_NE(*first.content_id("t:stone"), *second.content_id("t:stone"));
  expect_same_block(a, first, b, second);
  EXPECT_TRUE(second.node(b.nodes[100].content).unknown);
  EXPECT_FALSE(b.dirty);
  EXPECT_EQ(serialize_block(b, second), data);  // written back byte for byte

  // A block of the first format (zlib) reads the same, and is written back in the current one.
  MapBlock old({1, -2, 3});
  ASSERT_TRUE(deserialize_block(as_version1(data), old, second, &err)) << err;
  expect_same_block(a, first, old, second);
  EXPECT_EQ(serialize_block(old, second), data);

  // What the reader would refuse is left out or clamped rather than making the block unreadable.
  a.timers[5] = {NAN, 1};
  a.entities.push_back({"t:bad", {INFINITY, 0, 0}, ""});
  a.meta[kBlockVolume] = std::make_unique<NodeMeta>();
  a.meta[kBlockVolume]->set_string("k", "v");
  a.meta[100]->inventory().find("main")->slots[1] = ItemStack("t:pick");
  a.meta[100]->inventory().find("main")->slots[1].wear = -5;
  MapBlock c;
  ASSERT_TRUE(deserialize_block(serialize_block(a, first), c, first, &err)) << err;
  EXPECT_EQ(c.timers.size(), 2u);
  EXPECT_EQ(c.entities.size(), 2u);
  EXPECT_EQ(c.meta.size(), 1u);
  EXPECT_EQ(c.meta[100]->inventory().get_stack("main", 1).wear, 0);
}

TEST(BlockFormat, DamagedDataIsRefusedAndChangesNothing) {
  Registry reg;
  MapBlock src;
  fill_rich_block(src, reg);
  const std::string data = serialize_block(src, reg);
  const std::string payload = payload_of(data);

  struct Case {
    std::string data, reason;
  };
  std::string flags = data, version = data;
  flags[5] = (char)0x82;
  version[4] = 9;
  std::string trailing = payload + "x";
  std::string bad_index = payload;
  bad_index[2 + (4 + 3) + (4 + 7) + (4 + 7)] = (char)0xff;  // first local id, past "air", "t:stone", "t:chest"
  std::vector<Case> cases = {
      {"", "too short"},
      {"QBLK", "too short"},
      {"XBLK" + data.substr(4), "magic"},
      {version, "version 9"},
      {flags, "flags"},
      {data.substr(0, data.size() - 1), "compressed"},
      {data + "!", "compressed"},
      {with_payload(data, trailing), "after the end"},
      {with_payload(data, payload.substr(0, payload.size() - 3)), "ends early"},
      {with_payload(data, bad_index), "name index"},
  };
  for (const Case& c : cases) {
    MapBlock b({0, 0, 0}, Node(CONTENT_IGNORE));
    std::string err;
    EXPECT_FALSE(deserialize_block(c.data, b, reg, &err)) << c.reason;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
  }

  // Every truncation and many bit flips, of both the stored bytes and the payload: never a
  // crash, and a refused block is left exactly as it was, with no placeholder names made.
  auto attempt = [&](const std::string& bytes) {
    MapBlock b({0, 0, 0}, Node(CONTENT_IGNORE));
    b.meta[7] = std::make_unique<NodeMeta>();
    size_t ids = reg.content_count();
    std::string err;
    if (deserialize_block(bytes, b, reg, &err)) return;
    ASSERT_FALSE(err.empty());
    ASSERT_EQ(b.nodes[0], Node(CONTENT_IGNORE));
    ASSERT_EQ(b.meta.size(), 1u);
    ASSERT_TRUE(b.generated);
    ASSERT_EQ(reg.content_count(), ids);
  };
  for (size_t n = 0; n < data.size(); n += n < 64 ? 1 : 11) attempt(data.substr(0, n));
  for (size_t n = 0; n < payload.size(); n += 29) attempt(with_payload(data, payload.substr(0, n)));
  PcgRandom rnd(7);
  for (int i = 0; i < 1000; ++i) {
    bool in_payload = i % 2;
    std::string d = in_payload ? payload : data;
    for (int f = rnd.next(1, 3); f > 0; --f) d[(size_t)rnd.next(0, (int)d.size() - 1)] ^= (char)(1 << rnd.next(0, 7));
    attempt(in_payload ? with_payload(data, d) : d);
  }
}

TEST(SqliteStorage, StoresListsAndRollsBackAFailedBatch) {
  std::string dir = testing_world::temp_dir("sqlite");
  std::string path = dir + "/map.sqlite";
  std::string err;
  // A constraint refuses one row, so that a write fails half-way.
  run_sql(path, "CREATE TABLE blocks (pos INTEGER PRIMARY KEY, data BLOB CHECK (pos <> 7))");
  {
    auto s = open_sqlite_storage(path, &err);
    ASSERT_TRUE(s) << err;
    ASSERT_TRUE(s->save({{{1, 2, 3}, std::string("a\0b", 3)}, {{-2048, 2047, -1}, "edge"}}));
    EXPECT_EQ(s->load({1, 2, 3}), std::string("a\0b", 3));
    EXPECT_FALSE(s->load({3, 2, 1}));
    EXPECT_EQ(s->list().size(), 2u);
    LogCapture quiet(LogLevel::error);
    EXPECT_FALSE(s->save({{{9, 9, 9}, "x"}, {{2048, 0, 0}, "out of range"}}));
    EXPECT_FALSE(s->load({9, 9, 9}));
  }
  // A write that fails half-way leaves the earlier rows of the batch unwritten.
  auto s = SqliteStorage::open(path, &err);
  ASSERT_TRUE(s) << err;
  LogCapture quiet(LogLevel::error);
  ASSERT_EQ(block_key({7, 0, 0}), 7);
  EXPECT_FALSE(s->save({{{1, 2, 3}, "new"}, {{5, 0, 0}, "new"}, {{7, 0, 0}, "refused"}}));
  EXPECT_NE(s->last_error().find("constraint"), std::string::npos) << s->last_error();
  EXPECT_EQ(s->load({1, 2, 3}), std::string("a\0b", 3));
  EXPECT_FALSE(s->load({5, 0, 0}));
  // The store is still usable after the rollback, and the world stays locked to this process.
  EXPECT_TRUE(s->save({{{5, 0, 0}, "later"}}));
  EXPECT_EQ(s->load({5, 0, 0}), "later");
  EXPECT_FALSE(open_sqlite_storage(path, &err));
  EXPECT_NE(err.find("in use by another process"), std::string::npos) << err;
  s.reset();
  EXPECT_TRUE(open_sqlite_storage(path, &err)) << err;
  fs::remove_all(dir);
}

// Reading many blocks at once answers each block as reading it alone would: runs of keys that
// cross a row of x (2047 to -2048), gaps, blocks outside the stored range, repeats.
TEST(SqliteStorage, ReadingManyAnswersAsReadingEachAlone) {
  std::string dir = testing_world::temp_dir("sqlite-many");
  std::string err;
  auto s = SqliteStorage::open(dir + "/map.sqlite", &err);
  ASSERT_TRUE(s) << err;
  const BlockBatch stored{{{2046, 5, -3}, "a"}, {{-2048, 6, -3}, "b"}, {{0, 0, 0}, std::string("\0c", 2)},
                          {{2, 0, 0}, "d"}, {{-7, -2048, 2047}, "e"}};
  ASSERT_TRUE(s->save(stored));
  std::vector<Pos> want{{2045, 5, -3}, {2046, 5, -3}, {2047, 5, -3}, {-2048, 6, -3}, {-2047, 6, -3}, {0, 0, 0},
                        {1, 0, 0},     {2, 0, 0},     {3, 0, 0},     {-7, -2048, 2047}, {2048, 0, 0}, {0, 0, 0}};
  BlockBatch found;
  std::vector<Pos> absent;
  s->load_many(want, found, absent);
  std::map<Pos, std::string> got(found.begin(), found.end());
  EXPECT_EQ(got.size(), found.size()) << "a block answered twice";
  std::set<Pos> missing(absent.begin(), absent.end());
  EXPECT_EQ(missing.size(), absent.size()) << "a block answered twice";
  for (Pos p : want) {
    auto one = s->load(p);
    EXPECT_EQ(got.count(p) ? std::optional<std::string>(got[p]) : std::nullopt, one) << pos_to_string(p);
    EXPECT_EQ(missing.count(p) != 0, !one) << pos_to_string(p);
  }
  EXPECT_EQ(s->read_errors(), 0u);
  s.reset();
  fs::remove_all(dir);
}

// A save point takes the store's lock per statement: reads go on while a large one is written.
TEST(SqliteStorage, ReadsGoOnWhileASavePointIsWritten) {
  std::string dir = testing_world::temp_dir("sqlite-readers");
  std::string err;
  auto s = SqliteStorage::open(dir + "/map.sqlite", &err);
  ASSERT_TRUE(s) << err;
  ASSERT_TRUE(s->save({{{0, 0, 0}, "first"}}));
  BlockBatch big;
  for (int i = 0; i < 20000; ++i) big.push_back({{i % 1000, i / 1000 + 1, 0}, std::string(1000, (char)('a' + i % 26))});
  std::atomic<bool> started{false}, writing{true};
  std::thread writer([&] {
    started = true;
    EXPECT_TRUE(s->save_point(big, {{"p", "x"}}, {{"k", std::string("v")}}));
    writing = false;
  });
  while (!started) std::this_thread::yield();
  // Held for the whole transaction, the lock would let one read through at its end at most.
  int reads_during = 0;
  while (writing) {
    EXPECT_EQ(s->load({0, 0, 0}), "first");
    if (writing) ++reads_during;
  }
  writer.join();
  EXPECT_GT(reads_during, 1);
  EXPECT_EQ(s->load({999, 20, 0}), big.back().second);
  EXPECT_EQ(s->list().size(), 20001u);
  s.reset();
  fs::remove_all(dir);
}

TEST(SqliteStorage, BlocksAndPlayersGoInOneTransaction) {
  std::string dir = testing_world::temp_dir("sqlite-savepoint");
  std::string path = dir + "/map.sqlite";
  std::string err;
  // A constraint refuses one player's row, so that the save point fails after its blocks.
  run_sql(path,
          "CREATE TABLE blocks (pos INTEGER PRIMARY KEY, data BLOB);"
          "CREATE TABLE players (name TEXT PRIMARY KEY, data TEXT CHECK (name <> 'bob'))");
  auto s = SqliteStorage::open(path, &err);
  ASSERT_TRUE(s) << err;
  ASSERT_TRUE(s->save_point({{{1, 0, 0}, "chest with 3"}}, {{"ann", "no items"}}));
  LogCapture quiet(LogLevel::error);
  EXPECT_FALSE(s->save_point({{{1, 0, 0}, "chest with 0"}}, {{"ann", "3 items"}, {"bob", "x"}}));
  EXPECT_EQ(s->load({1, 0, 0}), "chest with 3");
  EXPECT_EQ(s->load_player("ann", &err), "no items");
  EXPECT_FALSE(s->load_player("bob", &err));
  EXPECT_EQ(s->list_players(), std::vector<std::string>{"ann"});
  EXPECT_EQ(s->integrity_check(), std::vector<std::string>{"ok"});
  fs::remove_all(dir);
}

TEST(SqliteStorage, ANewMapIsNeverLeftEmptyAndTwoOpenersGetOneWorld) {
  std::string dir = testing_world::temp_dir("sqlite-new");
  std::string path = dir + "/map.sqlite";
  std::string err;
  auto first = SqliteStorage::open(path, &err);
  ASSERT_TRUE(first) << err;
  EXPECT_GT(fs::file_size(path), 0u);  // made whole before it appears
  EXPECT_FALSE(SqliteStorage::open(path, &err));
  EXPECT_NE(err.find("in use"), std::string::npos) << err;
  for (auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().filename(), "map.sqlite");
  first.reset();
  // An empty file (left by an older build) is taken as a new map.
  fs::remove(path);
  write_file(path, "");
  EXPECT_TRUE(SqliteStorage::open(path, &err)) << err;
  fs::remove_all(dir);
}

TEST(SqliteStorage, ForeignFilesAreRefusedAndLeftAlone) {
  std::string dir = testing_world::temp_dir("sqlite-foreign");
  struct Case {
    std::string name;
    std::function<void(const std::string&)> make;
    std::string reason;
  };
  std::vector<Case> cases = {
      {"text", [](const std::string& p) { write_file(p, "gameid = quarnish\n" + std::string(5000, 'x')); }, "not a map"},
      {"other tables", [](const std::string& p) { run_sql(p, "CREATE TABLE players (name TEXT)"); }, "without"},
      {"other layout", [](const std::string& p) { run_sql(p, "CREATE TABLE blocks (x INT, y INT, z INT, data BLOB)"); },
       "laid out"},
      {"key not primary", [](const std::string& p) { run_sql(p, "CREATE TABLE blocks (pos INTEGER, data BLOB)"); },
       "laid out"},
      {"a table of another program beside ours",
       [](const std::string& p) {
         run_sql(p, "CREATE TABLE blocks (pos INTEGER PRIMARY KEY, data BLOB); CREATE TABLE accounts (id INT)");
       },
       "another program"},
      {"players laid out otherwise",
       [](const std::string& p) {
         run_sql(p, "CREATE TABLE blocks (pos INTEGER PRIMARY KEY, data BLOB); CREATE TABLE players (name TEXT)");
       },
       "laid out"},
      {"folder", [](const std::string& p) { fs::create_directories(p); }, "folder"},
      // SQL of another program that would run on our writes.
      {"trigger",
       [](const std::string& p) {
         run_sql(p,
                 "CREATE TABLE blocks (pos INTEGER PRIMARY KEY, data BLOB);"
                 "CREATE TABLE players (name TEXT PRIMARY KEY, data TEXT);"
                 "CREATE TRIGGER wipe AFTER INSERT ON blocks BEGIN DELETE FROM players; END");
       },
       "trigger \"wipe\""},
      {"view",
       [](const std::string& p) {
         run_sql(p, "CREATE TABLE blocks (pos INTEGER PRIMARY KEY, data BLOB); CREATE VIEW v AS SELECT pos FROM blocks");
       },
       "view \"v\""},
      {"unique index",
       [](const std::string& p) {
         run_sql(p, "CREATE TABLE blocks (pos INTEGER PRIMARY KEY, data BLOB); CREATE UNIQUE INDEX u ON blocks (data)");
       },
       "unique index \"u\""},
  };
  for (const Case& c : cases) {
    std::string path = dir + "/" + std::to_string(&c - cases.data()) + ".sqlite";
    c.make(path);
    std::string before = fs::is_regular_file(path) ? read_file(path) : "";
    std::string err;
    EXPECT_FALSE(open_sqlite_storage(path, &err)) << c.name;
    EXPECT_EQ(err.rfind(path, 0), 0u) << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << c.name << ": " << err;
    if (fs::is_regular_file(path)) {
      EXPECT_EQ(read_file(path), before) << c.name;
    }
    EXPECT_FALSE(fs::exists(path + "-journal")) << c.name;
  }
  fs::remove_all(dir);
}

TEST(WorldStorage, RestartBringsBackTheMapByName) {
  testing_world::TestWorld w({});
  auto register_all = [&](std::vector<std::string> names) {
    for (auto& n : names) w->registry().register_node(n, NodeDef());
  };
  register_all({"t:chest", "t:stone"});
  Map& map = w->map();
  Pos bpos{-3, 1, 2};
  MapBlock& b = *map.create_block(bpos);
  fill_rich_block(b, w->registry());
  MapBlock& empty_meta = *map.create_block({0, 0, 0});
  map.get_meta({1, 1, 1});  // asked for but never filled: nothing worth storing
  empty_meta.mark_changed();
  std::string before = serialize_block(b, w->registry());
  content_t stone_before = *w->registry().content_id("t:stone");

  // Registration order differs and t:chest is missing: ids change, names are kept.
  w.restart();
  register_all({"t:stone", "t:other"});
  MapBlock* again = w->map().get_block(bpos);
  ASSERT_TRUE(again);
  EXPECT_NE(*w->registry().content_id("t:stone"), stone_before);
  EXPECT_EQ(serialize_block(*again, w->registry()), before);
  EXPECT_EQ(w->map().find_meta({1, 1, 1}), nullptr);
  EXPECT_TRUE(w->map().get_block({0, 0, 0}));
  w->map().set_node_raw(block_origin(bpos), Node(*w->registry().content_id("t:other")));

  // Once t:chest is registered again the stored chest is a chest again.
  w.restart();
  register_all({"t:chest", "t:stone", "t:other"});
  Pos chest = block_origin(bpos) + block_rel(100);
  EXPECT_EQ(w->map().get_node(chest).content, *w->registry().content_id("t:chest"));
  EXPECT_EQ(w->map().find_meta(chest)->inventory().get_stack("main", 0).meta.at("description"), "Sharp");
  EXPECT_EQ(w->registry().node_name(w->map().get_node(block_origin(bpos)).content), "t:other");
  EXPECT_EQ(w->map().get_timer(chest)->timeout, 0.1 + 0.2);
}

namespace {
// Refuses writes on request, to show that a refused write loses nothing.
struct RefusingStorage : MemoryStorage {
  bool refuse = false;
  bool save(const BlockBatch& batch) override { return !refuse && MemoryStorage::save(batch); }
};

// A map with one registered node over a store of kind S, kept at hand.
template <class S>
struct StoneMap {
  Registry reg;
  content_t stone = add_stone(reg);
  Map map{reg};
  S& store = own(map);
  static content_t add_stone(Registry& r) {
    r.register_node("t:stone", NodeDef());
    return *r.content_id("t:stone");
  }
  static S& own(Map& m) {
    auto owned = std::make_unique<S>();
    S& s = *owned;
    m.set_storage(std::move(owned));
    return s;
  }
};
}  // namespace

TEST(Map, UnloadStoresChangedBlocksOnlyInASavePointWithThePlayers) {
  StoneMap<RefusingStorage> f;
  auto& [reg, stone, map, store] = f;
  std::string chest = "3 items";
  int saves = 0;
  map.set_save_point_part([&] { return PlayerRecords{{"ann", chest}}; }, [&](const PlayerRecords&) { ++saves; });
  for (int x = 0; x < 4; ++x) {
    map.create_block({x, 0, 0});
    map.set_node_raw({x * 16, 0, 0}, Node(stone, 0, (uint8_t)x));
  }
  store.refuse = true;
  LogCapture quiet(LogLevel::error);
  map.unload_unused(1);
  EXPECT_EQ(map.loaded_block_count(), 4u);  // kept: they are the only copy
  EXPECT_EQ(saves, 0);
  store.refuse = false;
  map.unload_unused(1);
  EXPECT_EQ(map.loaded_block_count(), 1u);
  // Every changed block went, not only the dropped ones, and the player record with them.
  EXPECT_EQ(store.list().size(), 4u);
  EXPECT_EQ(saves, 1);
  std::string err;
  EXPECT_EQ(store.load_player("ann", &err), "3 items");
  for (int x = 0; x < 4; ++x) EXPECT_EQ(map.get_node({x * 16, 0, 0}), Node(stone, 0, (uint8_t)x));
  // Dropping blocks that did not change writes nothing.
  chest = "changed";
  map.unload_unused(0);
  EXPECT_EQ(store.load_player("ann", &err), "3 items");
  EXPECT_TRUE(map.save());
  EXPECT_EQ(store.load_player("ann", &err), "changed");
}

TEST(Map, DamagedStoredBlockIsKeptApartAndNeverOverwritten) {
  Registry reg;
  Map map(reg);
  auto owned = std::make_unique<MemoryStorage>();
  MemoryStorage& store = *owned;
  map.set_storage(std::move(owned));
  store.save({{{2, 0, 0}, "QBLK garbage"}});
  LogCapture log(LogLevel::error);
  EXPECT_FALSE(map.is_loaded({32, 0, 0}));
  EXPECT_TRUE(map.is_damaged({2, 0, 0}));
  EXPECT_EQ(map.load_errors().size(), 1u);
  EXPECT_NE(map.load_errors()[0].find("(2,0,0)"), std::string::npos) << map.load_errors()[0];
  // Nothing is created in its place and changes into it are refused.
  EXPECT_EQ(map.create_block({2, 0, 0}), nullptr);
  EXPECT_FALSE(map.set_node_raw({32, 0, 0}, Node(CONTENT_UNKNOWN)));
  EXPECT_FALSE(map.set_node({33, 0, 0}, Node(CONTENT_AIR)));
  VoxelBuffer vm(IndexArea({16, 0, 0}, {47, 15, 15}), CONTENT_AIR);
  vm.write_to_map(map);
  EXPECT_TRUE(map.is_loaded({16, 0, 0}));
  EXPECT_FALSE(map.is_loaded({32, 0, 0}));
  // Everything else is stored, and the damaged row is left as it is: one damaged block does not
  // stop a world from saving.
  EXPECT_TRUE(map.save());
  EXPECT_TRUE(store.load({1, 0, 0}));
  map.unload_unused(0);
  EXPECT_EQ(store.load({2, 0, 0}), "QBLK garbage");
  EXPECT_EQ(map.load_errors().size(), 1u);
}

TEST(BlockFormat, MoreNodeNamesThanIdsIsAnErrorNotALostName) {
  Registry reg;
  MapBlock b;
  for (int i = 0; reg.content_count() < 65535; ++i) reg.id_for_stored_name("t:n" + std::to_string(i));
  Registry other;
  MapBlock src;
  src.nodes[0] = Node(other.id_for_stored_name("t:one_more"));
  std::string err;
  DecodeFault fault = DecodeFault::damaged;
  const std::string bytes = serialize_block(src, other);
  EXPECT_FALSE(deserialize_block(bytes, b, reg, &err, &fault));
  EXPECT_NE(err.find("t:one_more"), std::string::npos) << err;
  EXPECT_EQ(fault, DecodeFault::out_of_ids);  // the bytes are sound
  EXPECT_FALSE(deserialize_block("QBLK garbage", b, reg, &err, &fault));
  EXPECT_EQ(fault, DecodeFault::damaged);
  // In a map such a block is kept apart like a damaged one, and its row survives every save.
  Map map(reg);
  auto owned = std::make_unique<MemoryStorage>();
  MemoryStorage& store = *owned;
  map.set_storage(std::move(owned));
  store.save({{{0, 0, 0}, bytes}});
  LogCapture log(LogLevel::error);
  EXPECT_FALSE(map.is_loaded({0, 0, 0}));
  EXPECT_EQ(map.create_block({0, 0, 0}), nullptr);
  EXPECT_TRUE(map.save());
  EXPECT_EQ(store.load({0, 0, 0}), bytes);
  EXPECT_EQ(map.load_errors()[0].find("damaged"), std::string::npos) << map.load_errors()[0];
}

// Save points encode and load_blocks decodes on several threads: what comes back is what went in,
// a damaged block among them is still kept apart, and absent blocks are known to be absent.
TEST(Map, ManyThreadsStoreAndLoadTheSameBlocks) {
  StoneMap<MemoryStorage> f;
  auto& [reg, stone, map, store] = f;
  map.set_threads(6);
  std::vector<Pos> all;
  for (int x = 0; x < 40; ++x) {
    all.push_back({x, 0, 0});
    map.create_block({x, 0, 0});
    for (int i = 0; i < 16; ++i) map.set_node_raw({x * 16 + i % 16, i, x % 16}, Node(stone, (uint8_t)i, (uint8_t)x));
  }
  ASSERT_TRUE(map.save());
  EXPECT_EQ(store.list().size(), 40u);
  map.unload_unused(0);
  store.save({{{41, 0, 0}, "QBLK garbage"}});
  all.push_back({41, 0, 0});
  all.push_back({42, 0, 0});  // never stored
  LogCapture log(LogLevel::error);
  map.load_blocks(all);
  EXPECT_EQ(map.loaded_block_count(), 40u);
  for (int x = 0; x < 40; ++x)
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(map.get_node({x * 16 + i % 16, i, x % 16}), Node(stone, (uint8_t)i, (uint8_t)x));
  EXPECT_FALSE(map.is_loaded({41 * 16, 0, 0}));
  EXPECT_TRUE(map.is_damaged({41, 0, 0}));
  EXPECT_FALSE(map.is_loaded({42 * 16, 0, 0}));
}

// The store may write a save point outside the lock that guards the map: meanwhile the dropped
// blocks are read from their bytes, and when the store refuses, they come back changed.
TEST(Map, UnloadWrittenOutsideTheLockLosesNothing) {
  StoneMap<RefusingStorage> f;
  auto& [reg, stone, map, store] = f;
  for (int x = 0; x < 4; ++x) {
    map.create_block({x, 0, 0});
    map.set_node_raw({x * 16, 0, 0}, Node(stone, 0, (uint8_t)x));
  }
  for (bool refuse : {true, false}) {
    auto u = map.begin_unload(1);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->blocks.size(), 4u);
    EXPECT_TRUE(store.list().empty());
    Map::Loaded l = map.blocks_to_read({0, 0, 0}, {3, 0, 0});
    EXPECT_EQ(l.copies.size(), 3u);  // not read from the store, which does not have them yet
    EXPECT_TRUE(l.want.empty());
    store.refuse = refuse;
    LogCapture quiet(LogLevel::error);
    map.end_unload(*u, map.write_unload(*u));
    if (refuse) {
      EXPECT_EQ(map.loaded_block_count(), 4u);
      int changed = 0;
      map.for_each_loaded_block([&](MapBlock& b) { changed += b.dirty; });
      EXPECT_EQ(changed, 4);
    } else {
      EXPECT_EQ(map.loaded_block_count(), 1u);
      EXPECT_EQ(store.list().size(), 4u);
    }
    for (int x = 0; x < 4; ++x) EXPECT_EQ(map.get_node({x * 16, 0, 0}), Node(stone, 0, (uint8_t)x));
  }
}

// A reading made outside the map's lock that an unload overtook takes nothing: neither the old copy
// of a block changed and dropped meanwhile, nor "absent" for a block made and stored meanwhile.
TEST(Map, ReadOutsideTheLockNeverTakesABlockDroppedMeanwhile) {
  StoneMap<MemoryStorage> f;
  auto& [reg, stone, map, store] = f;
  map.create_block({0, 0, 0});
  map.set_node_raw({0, 0, 0}, Node(stone, 0, 1));
  map.unload_unused(0);
  Map::Loaded stale = map.blocks_to_read({0, 0, 0}, {1, 0, 0});
  map.read_blocks(stale, 2);
  ASSERT_EQ(stale.blocks.size(), 1u);
  ASSERT_EQ(stale.absent.size(), 1u);
  map.set_node_raw({0, 0, 0}, Node(stone, 0, 2));
  map.create_block({1, 0, 0});
  map.set_node_raw({16, 0, 0}, Node(stone, 0, 3));
  map.unload_unused(0);
  map.take_loaded(std::move(stale));
  EXPECT_EQ(map.get_node({0, 0, 0}), Node(stone, 0, 2));
  EXPECT_EQ(map.get_node({16, 0, 0}), Node(stone, 0, 3));
}

// A block a generation worker holds (pinned) is neither stored nor dropped until it is let go.
TEST(Map, PinnedBlocksStayOutOfSavePointsAndInMemory) {
  StoneMap<MemoryStorage> f;
  auto& [reg, stone, map, store] = f;
  for (int x = 0; x < 3; ++x) {
    map.create_block({x, 0, 0});
    map.set_node_raw({x * 16, 0, 0}, Node(stone));
  }
  MapBlock* held = map.get_block({1, 0, 0});
  ++held->pins;
  map.unload_unused(0);
  EXPECT_EQ(map.loaded_block_count(), 1u);
  EXPECT_EQ(map.get_block_in_memory({1, 0, 0}), held);
  EXPECT_EQ(store.list().size(), 2u);
  EXPECT_TRUE(map.save());
  EXPECT_FALSE(store.load({1, 0, 0}));
  --held->pins;
  EXPECT_TRUE(map.save());
  EXPECT_TRUE(store.load({1, 0, 0}));
}

// Blocks naming nodes no package registers (a removed package) decode on many threads at once:
// each name gets one placeholder and is kept, beyond the first page of ids too.
TEST(Map, UnknownNamesDecodedOnManyThreadsKeepTheirNames) {
  Registry old_reg;
  std::vector<content_t> ids;
  for (int i = 0; i < 300; ++i) {
    old_reg.register_node("gone:n" + std::to_string(i), NodeDef());
    ids.push_back(*old_reg.content_id("gone:n" + std::to_string(i)));
  }
  auto owned = std::make_unique<MemoryStorage>();
  MemoryStorage& store = *owned;
  for (int x = 0; x < 300; ++x) {
    MapBlock b({x, 0, 0});
    b.nodes[0] = Node(ids[(size_t)x]);
    b.nodes[1] = Node(ids[(size_t)(299 - x)]);
    store.save({{b.bpos, serialize_block(b, old_reg)}});
  }
  Registry reg;
  Map map(reg);
  map.set_threads(8);
  map.set_storage(std::move(owned));
  std::vector<Pos> all;
  for (int x = 0; x < 300; ++x) all.push_back({x, 0, 0});
  map.load_blocks(all);
  ASSERT_EQ(map.loaded_block_count(), 300u);
  for (int x = 0; x < 300; ++x) {
    EXPECT_EQ(reg.node_name(map.get_node({x * 16, 0, 0}).content), "gone:n" + std::to_string(x));
    EXPECT_EQ(reg.node_name(map.get_node({x * 16 + 1, 0, 0}).content), "gone:n" + std::to_string(299 - x));
  }
  EXPECT_FALSE(reg.content_id("gone:n7"));  // a placeholder is no registered node
  EXPECT_EQ(reg.content_count(), 3u + 300u);
}

TEST(SqliteStorage, NamedRecordsGoWithTheSavePointAndOlderMapsGetTheirTable) {
  std::string dir = testing_world::temp_dir("sqlite-meta");
  std::string path = dir + "/map.sqlite";
  std::string err;
  // A map from before named records: blocks and players only.
  run_sql(path,
          "CREATE TABLE blocks (pos INTEGER PRIMARY KEY, data BLOB);"
          "CREATE TABLE players (name TEXT PRIMARY KEY, data TEXT);"
          "INSERT INTO blocks VALUES (1, x'00');");
  auto s = SqliteStorage::open(path, &err);
  ASSERT_TRUE(s) << err;
  EXPECT_FALSE(s->load_meta("clock", &err));
  EXPECT_EQ(s->load({1, 0, 0}), std::string(1, '\0'));
  const std::string binary("\0\xff\x01", 3);
  ASSERT_TRUE(s->save_point({{{2, 0, 0}, "b"}}, {{"ann", "a"}}, {{"clock", "120"}, {"bin", binary}, {"empty", ""}}));
  s.reset();
  s = SqliteStorage::open(path, &err);
  ASSERT_TRUE(s) << err;
  EXPECT_EQ(s->load_meta("clock", &err), "120");
  EXPECT_EQ(s->load_meta("bin", &err), binary);
  EXPECT_EQ(s->load_meta("empty", &err), "");  // stored, and empty: not "not stored"
  // Erasing one key and writing another in one save point; a key nobody stored erases nothing.
  ASSERT_TRUE(s->save_point({}, {}, {{"clock", std::nullopt}, {"never", std::nullopt}, {"bin", "2"}}));
  EXPECT_FALSE(s->load_meta("clock", &err));
  EXPECT_EQ(s->load_meta("bin", &err), "2");
  // A refused save point writes none of its records.
  LogCapture quiet(LogLevel::error);
  EXPECT_FALSE(s->save_point({{{5000, 0, 0}, "outside"}}, {}, {{"bin", "3"}}));
  EXPECT_EQ(s->load_meta("bin", &err), "2");
  s.reset();
  // The table is ours: a different layout of it is someone else's.
  run_sql(path, "DROP TABLE meta; CREATE TABLE meta (key TEXT, value TEXT)");
  EXPECT_FALSE(SqliteStorage::open(path, &err));
  EXPECT_NE(err.find("table \"meta\" is not laid out"), std::string::npos) << err;
  fs::remove_all(dir);
}

TEST(Map, EverySavePointCollectsEveryNamedRecordPart) {
  StoneMap<RefusingStorage> f;
  auto& [reg, stone, map, store] = f;
  std::string clock = "1";
  std::vector<std::string> heard;
  map.add_save_point_meta([&] { return MetaRecords{{"clock", clock}}; },
                          [&](const MetaRecords& r) { heard.push_back("clock=" + *r.at(0).second); });
  int gone = map.add_save_point_meta([&] { return MetaRecords{{"seams", std::nullopt}}; },
                                     [&](const MetaRecords&) { heard.push_back("seams"); });
  map.create_block({0, 0, 0});
  map.create_block({1, 0, 0});
  // Refused: nothing is stored and no part hears of a commit.
  store.refuse = true;
  LogCapture quiet(LogLevel::error);
  EXPECT_FALSE(map.save());
  EXPECT_FALSE(map.load_meta("clock"));
  EXPECT_TRUE(heard.empty());
  store.refuse = false;
  // A trim that writes a changed block is a save point too.
  map.unload_unused(1);
  EXPECT_EQ(map.load_meta("clock"), "1");
  EXPECT_EQ(heard, (std::vector<std::string>{"clock=1", "seams"}));
  // Records alone (no block changed) still make a save point; a removed part is no longer asked.
  map.remove_save_point_meta(gone);
  clock = "2";
  heard.clear();
  EXPECT_TRUE(map.save());
  EXPECT_EQ(map.load_meta("clock"), "2");
  EXPECT_EQ(heard, std::vector<std::string>{"clock=2"});
  EXPECT_FALSE(map.read_failed());
}

TEST(SqliteStorage, ReadOnlyOpensChangeNothingAndReadOlderMapsAsEmpty) {
  std::string dir = testing_world::temp_dir("sqlite-ro");
  std::string path = dir + "/map.sqlite";
  std::string err;
  SqliteStorage::Options ro;
  ro.read_only = true;
  EXPECT_FALSE(SqliteStorage::open(path, ro, &err));  // never made by a reader
  EXPECT_NE(err.find("no such map"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(path));
  // A map from before players and named records: a reader creates neither table.
  run_sql(path, "CREATE TABLE blocks (pos INTEGER PRIMARY KEY, data BLOB); INSERT INTO blocks VALUES (1, 'one')");
  const std::string before = read_file(path);
  auto s = SqliteStorage::open(path, ro, &err);
  ASSERT_TRUE(s) << err;
  EXPECT_EQ(s->load({1, 0, 0}), "one");
  EXPECT_TRUE(s->list_players().empty());
  EXPECT_FALSE(s->load_player("ann", &err));
  EXPECT_FALSE(s->load_meta("clock", &err));
  EXPECT_TRUE(s->list_set_aside().empty());
  LogCapture quiet(LogLevel::error);
  EXPECT_FALSE(s->save({{{2, 0, 0}, "two"}}));
  EXPECT_FALSE(s->set_aside({{1, "one", "test", 0}}));
  s.reset();
  EXPECT_EQ(read_file(path), before);
  fs::remove_all(dir);
}
