// What the world's storage promises, through the binary: signals, damaged blocks, bounds.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/content/registry.h"
#include "engine/map/mapblock.h"
#include "engine/map/storage.h"
#include "tests/fixture.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Checks how a world folder survives kills, damage, oversized input and competing commands, by
// running shell lines against the binary. sh() returns status, stdout and stderr, and answers()
// turns console output into one JSON value per line. block_row() and set_block_row() go round the
// program and touch map.sqlite directly, between commands rather than during them. A typical test
// creates a world with kBase, disturbs it, then runs further commands on the same folder to see
// what was kept.
struct Result {
  int code;
  std::string out, err;
};

// Runs a shell command line with the binary as $Q; stdout and stderr are kept apart.
Result sh(const std::string& dir, const std::string& line) {
  std::string errfile = dir + "/stderr.txt";
  // The braces make the redirection cover the whole line, background jobs included. The status
  // returned is that of the last command in the line. The file is emptied by each call, so err
  // holds the messages of that call alone.
  std::string cmd = "Q=" + std::string(QUARNISH_BINARY) + "; W=" + dir + "/world; { " + line + "; } 2>" + errfile;
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, testing_world::read_file(errfile)};
}

// Text that is not JSON becomes a discarded value instead of an exception, so it still counts
// towards the size the tests assert. A last line without a newline is kept as well.
std::vector<json> answers(const std::string& out) {
  std::vector<json> v;
  size_t at = 0;
  while (at < out.size()) {
    size_t nl = out.find('\n', at);
    v.push_back(json::parse(out.substr(at, nl - at), nullptr, false));
    at = nl == std::string::npos ? out.size() : nl + 1;
  }
  return v;
}

struct Scratch {
  std::string path = testing_world::temp_dir("store-cmd");
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// The stored bytes of one block, read or replaced with SQLite itself.
std::string block_row(const std::string& map, engine::Pos b) {
  sqlite3* db = nullptr;
  sqlite3_open(map.c_str(), &db);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT data FROM blocks WHERE pos = ?", -1, &st, nullptr);
  sqlite3_bind_int64(st, 1, engine::block_key(b));
  std::string out;
  if (sqlite3_step(st) == SQLITE_ROW)
    out.assign(static_cast<const char*>(sqlite3_column_blob(st, 0)), (size_t)sqlite3_column_bytes(st, 0));
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

// An UPDATE that matches no row also ends with SQLITE_DONE, so the caller must know that the row
// exists; the test below first asserts that the bytes it read are not empty.
void set_block_row(const std::string& map, engine::Pos b, const std::string& data) {
  sqlite3* db = nullptr;
  sqlite3_open(map.c_str(), &db);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "UPDATE blocks SET data = ? WHERE pos = ?", -1, &st, nullptr);
  sqlite3_bind_blob(st, 1, data.data(), (int)data.size(), SQLITE_TRANSIENT);
  sqlite3_bind_int64(st, 2, engine::block_key(b));
  EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
  sqlite3_finalize(st);
  sqlite3_close(db);
}

void exec_sql(const std::string& map, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open(map.c_str(), &db);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db) << ": " << sql;
  sqlite3_close(db);
}

// Passed by commands that may create the world; later commands on the same folder leave it out. It
// has no space at either end, so callers add their own.
const char* kBase = "--packages default --mapgen v7 --seed 5";

TEST(StoreCommands, ASignalSavesTheWorldAndEndsTheCommand) {
  Scratch d;
  // The console waits for its next line when the signal comes.
  Result r = sh(d.path, "mkfifo $W.in; $Q console --world $W " + std::string(kBase) +
                            " <$W.in >$W.out & pid=$!; exec 3>$W.in; printf 'join bob\\ngive bob default:dirt 33\\n' >&3; "
                            // Both answered before the signal, however loaded the machine is.
                            "for i in $(seq 300); do [ $(wc -l <$W.out) -ge 2 ] && break; sleep 0.1; done; "
                            "kill -TERM $pid; wait $pid; echo $?; exec 3>&-");
  EXPECT_EQ(r.out, "143\n") << r.err;
  EXPECT_NE(r.err.find("stopped by signal 15"), std::string::npos) << r.err;
  r = sh(d.path, "printf 'join bob\\ninv player:bob main\\n' | $Q console --world $W");
  auto a = answers(r.out);
  ASSERT_EQ(a.size(), 2u) << r.out << r.err;
  EXPECT_EQ(a[1]["lists"]["main"]["items"][0], "default:dirt 33");
}

TEST(StoreCommands, AFlippedByteDamagesOneBlockOnlyAndIsKeptAsItIs) {
  Scratch d;
  ASSERT_EQ(sh(d.path, "$Q generate --world $W " + std::string(kBase) + " --from 0,0,0 --to 0,0,0").code, 0);
  std::string map = d.path + "/world/map.sqlite";
  engine::Pos hit{0, 0, 0}, next{1, 0, 0};
  std::string bytes = block_row(map, hit), neighbour = block_row(map, next);
  ASSERT_FALSE(bytes.empty());
  bytes[bytes.size() / 2] ^= 0x04;
  set_block_row(map, hit, bytes);

  Result r = sh(d.path, "$Q check --world $W");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("integrity: ok"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("damaged block (0,0,0)"), std::string::npos) << r.out;

  // Its chunk is not generated again, it reads as not loaded and a change into it is refused;
  // everything else is saved, and the row stays as it was.
  r = sh(d.path, "printf 'generate 0,0,0 40,40,40\\nnode 5,5,5\\nset 5,5,5 default:dirt\\nset 20,5,5 default:dirt\\n"
                 "save\\n' | $Q console --world $W");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("block (0,0,0) is damaged"), std::string::npos) << r.err;
  auto a = answers(r.out);
  ASSERT_EQ(a.size(), 5u) << r.out;
  EXPECT_EQ(a[1]["loaded"], false);
  EXPECT_EQ(a[2]["ok"], false);
  EXPECT_NE(a[2]["error"].get<std::string>().find("damaged"), std::string::npos) << a[2];
  EXPECT_EQ(a[3]["ok"], true);
  EXPECT_EQ(a[4]["ok"], true);
  EXPECT_EQ(block_row(map, hit), bytes);
  EXPECT_NE(block_row(map, next), neighbour);  // the change at 20,5,5 was stored
  // A command whose box covers the damaged block says so and exits 1.
  r = sh(d.path, "$Q generate --world $W --from 0,0,0 --to 0,0,0");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("damaged block (0,0,0): kept as stored"), std::string::npos) << r.out;
  EXPECT_EQ(block_row(map, hit), bytes);
}

// The whole way of a damaged block: the world runs, saves and counts around it; check --repair
// sets it aside; the next use generates it again beside the kept blocks.
TEST(StoreCommands, ARepairedBlockIsGeneratedAgainBesideTheKeptOnes) {
  Scratch d;
  ASSERT_EQ(sh(d.path, "$Q generate --world $W " + std::string(kBase) + " --from 0,-48,0 --to 31,-33,31").code, 0);
  std::string map = d.path + "/world/map.sqlite";
  const engine::Pos hit{1, -3, 1}, healthy{0, -3, 0};
  const std::string original = block_row(map, hit);
  std::string bytes = original;
  bytes[bytes.size() / 2] ^= 0x04;
  set_block_row(map, hit, bytes);
  // The healthy block's box: counted (the damaged one is in its chunk, outside the box).
  const std::string count_healthy = "$Q count --world $W --from 0,-48,0 --to 15,-33,15";
  Result r = sh(d.path, count_healthy);
  EXPECT_EQ(r.code, 0) << r.err;
  json counted = json::parse(r.out, nullptr, false);
  EXPECT_FALSE(counted.contains("ignore")) << r.out;
  EXPECT_NE(r.err.find("(1,-3,1)"), std::string::npos) << r.err;
  r = sh(d.path, "$Q count --world $W --from 16,-48,16 --to 31,-33,31");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(json::parse(r.out, nullptr, false).value("ignore", 0), 4096) << r.out;
  EXPECT_NE(r.err.find("damaged block (1,-3,1)"), std::string::npos) << r.err;
  r = sh(d.path, "$Q run --world $W >/dev/null");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(block_row(map, hit), bytes);

  // A plain check changes nothing; --repair moves the row aside, bytes and reason with it.
  const std::string before = testing_world::read_file(map);
  EXPECT_EQ(sh(d.path, "$Q check --world $W").code, 1);
  EXPECT_EQ(testing_world::read_file(map), before);
  r = sh(d.path, "$Q check --world $W --repair");
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("set aside block (1,-3,1)"), std::string::npos) << r.out;
  EXPECT_EQ(block_row(map, hit), "");
  r = sh(d.path, "$Q check --world $W");
  EXPECT_NE(r.out.find("set-aside block (1,-3,1) (" + std::to_string(bytes.size()) + " bytes"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("chunk (0,-1,0) stored in part: 124 of 125 blocks"), std::string::npos) << r.out;

  // Next use makes it again as the whole chunk had it; the kept blocks are not touched.
  const std::string kept = block_row(map, healthy);
  EXPECT_EQ(sh(d.path, "$Q count --world $W --from 16,-48,16 --to 31,-33,31").code, 0);
  EXPECT_EQ(block_row(map, hit), original);
  EXPECT_EQ(block_row(map, healthy), kept);
  r = sh(d.path, "$Q check --world $W");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("0 stored in part"), std::string::npos) << r.out;
}

TEST(StoreCommands, LongLinesAndHugeBoxesAreRefusedUpFront) {
  Scratch d;
  // 70000 bytes exceed the limit of 65536. Exactly two answers are expected: one error for the
  // entire long line, with its remainder not taken as more commands, and one for the quit that
  // follows.
  Result r = sh(d.path, "{ head -c 70000 /dev/zero | tr '\\\\0' x; printf '\\nquit\\n'; } | $Q console --world $W " +
                            std::string(kBase));
  auto a = answers(r.out);
  ASSERT_EQ(a.size(), 2u) << r.out;
  EXPECT_NE(a[0]["error"].get<std::string>().find("longer than 65536"), std::string::npos) << a[0];
  EXPECT_EQ(a[1]["ok"], true);
  // Each side is 62001 nodes, about 2.4 x 10^14 in all. The box is refused from its size with
  // status 2, before any counting.
  r = sh(d.path, "$Q count --world $W --from -31000,-31000,-31000 --to 31000,31000,31000");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("too large"), std::string::npos) << r.err;
}

TEST(StoreCommands, AnUnreadableValleySettingsFileGeneratesAndStoresNothing) {
  Scratch d;
  fs::create_directories(d.path + "/world/tlm.conf");  // a folder where the file should be
  sh(d.path, "$Q generate --world $W --seed 5 --from 0,0,0 --to 0,0,0");
  EXPECT_TRUE(fs::is_directory(d.path + "/world/tlm.conf"));
  // The valley generator cannot load: no map is made at all.
  EXPECT_FALSE(fs::exists(d.path + "/world/map.sqlite"));
  EXPECT_EQ(sh(d.path, "$Q check --world $W").code, 1);
}

}  // namespace

namespace {

TEST(StoreCommands, TwoCommandsOnANewFolderGiveOneWorldAndOneCleanRefusal) {
  Scratch d;
  // Both jobs start before either is waited for, so they can overlap. Their own output is
  // discarded, leaving the two statuses, printed in starting order whichever ends first. Two
  // failures are not accepted: one command has to win.
  Result r = sh(d.path, "$Q generate --world $W " + std::string(kBase) + " --from 0,0,0 --to 0,0,0 >/dev/null & a=$!; "
                        "$Q generate --world $W " + std::string(kBase) + " --from 0,0,0 --to 0,0,0 >/dev/null & b=$!; "
                        "wait $a; echo $?; wait $b; echo $?");
  // Both may succeed one after the other; when they overlap, one is refused with status 1.
  EXPECT_TRUE(r.out == "0\n0\n" || r.out == "0\n1\n" || r.out == "1\n0\n") << r.out << r.err;
  if (r.out != "0\n0\n") {
    EXPECT_TRUE(r.err.find("in use") != std::string::npos || r.err.find("another command") != std::string::npos)
        << r.err;
  }
  EXPECT_GT(fs::file_size(d.path + "/world/map.sqlite"), 0u);
  EXPECT_EQ(sh(d.path, "$Q check --world $W").code, 0);
  // No name containing ".new-" may remain in the folder, whether the commands overlapped or ran in
  // turn.
  for (auto& e : fs::directory_iterator(d.path + "/world"))
    EXPECT_EQ(e.path().filename().string().find(".new-"), std::string::npos) << e.path();
}

}  // namespace

TEST(StoreCommands, DamagedPlayersAndKeysAreReportedAndKept) {
  Scratch d;
  ASSERT_EQ(sh(d.path, "printf 'join ann\\njoin bob\\n' | $Q console --world $W " + std::string(kBase) + " >/dev/null").code,
            0);
  std::string map = d.path + "/world/map.sqlite";
  // A row we never write: read as a blank player it would be written over at the next save.
  for (const char* value : {"NULL", "''", "x'706f736974696f6e'"}) {
    SCOPED_TRACE(value);
    exec_sql(map, std::string("UPDATE players SET data = ") + value + " WHERE name = 'ann'");
    Result r = sh(d.path, "printf 'join ann\\njoin bob\\nsave\\n' | $Q console --world $W");
    auto a = answers(r.out);
    ASSERT_EQ(a.size(), 3u) << r.out;
    EXPECT_EQ(a[0]["ok"], false);
    EXPECT_NE(a[0].dump().find("player ann: the stored record is damaged"), std::string::npos) << a[0];
    EXPECT_EQ(a[1]["ok"], true);
    sqlite3* db = nullptr;
    sqlite3_open(map.c_str(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT quote(data) FROM players WHERE name = 'ann'", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(std::string((const char*)sqlite3_column_text(st, 0)), value[0] == 'x' ? "X'706F736974696F6E'" : value);
    sqlite3_finalize(st);
    sqlite3_close(db);
    r = sh(d.path, "$Q check --world $W");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("damaged player ann"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("damaged player bob"), std::string::npos) << r.out;
  }
  exec_sql(map, "UPDATE players SET data = (SELECT data FROM players WHERE name = 'bob') WHERE name = 'ann'");

  // A key outside the range of positions would alias onto another block: damaged, and set aside.
  exec_sql(map, "INSERT INTO blocks SELECT 1000000000000, data FROM blocks WHERE pos = 0");
  // Blocks whose names, all together, are more than one registry's ids: sound, not reported.
  engine::Registry reg;
  for (int k = 0; k < 17; ++k) {
    engine::MapBlock b({100 + k, 0, 0});
    for (int i = 0; i < engine::kBlockVolume; ++i)
      b.nodes[i] = engine::Node(reg.id_for_stored_name("t:n" + std::to_string(k * 4096 + i)));
    b.generated = false;
    std::string bytes = engine::serialize_block(b, reg), hex;
    for (unsigned char c : bytes) hex += "0123456789abcdef"[c >> 4], hex += "0123456789abcdef"[c & 15];
    exec_sql(map, "INSERT INTO blocks VALUES (" + std::to_string(engine::block_key(b.bpos)) + ", x'" + hex + "')");
  }
  Result r = sh(d.path, "$Q check --world $W");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("damaged block key 1000000000000: its key lies outside"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(", 1 damaged;"), std::string::npos) << r.out;
  r = sh(d.path, "$Q check --world $W --repair && $Q check --world $W");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("set-aside block key 1000000000000"), std::string::npos) << r.out;
}

// A file size limit stands in for a full disk: the write fails and is reported (no SIGXFSZ),
// generation stops there, and the world opens as at its last save.
TEST(StoreCommands, AFullDiskStopsGenerateAtItsFirstFailedWrite) {
  Scratch d;
  Result r = sh(d.path, "(ulimit -f 1024; $Q generate --world $W " + std::string(kBase) +
                            " --from -400,-40,-400 --to 400,40,400 --threads 4)");
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_NE(r.err.find("generation stopped at the first failed write"), std::string::npos) << r.err;
  EXPECT_LT(std::count(r.out.begin(), r.out.end(), '\n'), 11 * 11 * 2);  // not every chunk of the box
  r = sh(d.path, "$Q check --world $W");
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("0 stored in part"), std::string::npos) << r.out;
  // The console's request stops the same way, and says so.
  r = sh(d.path, "(ulimit -f 1024; printf 'generate 400,-40,400 800,40,800\n' | $Q console --world $W --threads 4)");
  auto a = answers(r.out);
  ASSERT_EQ(a.size(), 1u) << r.out << r.err;
  EXPECT_EQ(a[0]["ok"], false);
  EXPECT_NE(a[0].dump().find("failed write"), std::string::npos) << a[0];
}
