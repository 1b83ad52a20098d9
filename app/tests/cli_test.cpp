// Runs the built quarnish binary on temporary world folders.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "app/catalogue.h"
#include "engine/api/loader.h"
#include "tests/fixture.h"

using testing_world::folder_bytes;
using testing_world::read_file;
using testing_world::write_file;
namespace fs = std::filesystem;

namespace {

// Wraps s in single quotes for the shell. A quote inside closes the string, adds an escaped quote
// and opens it again: it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// What one run left behind. The code is -1 when the shell did not exit normally, which matches no
// real exit status.
struct Outcome {
  int code = -1;
  std::string err;
  std::string out;
};

// A world made by one successful run, to check that failing runs leave it alone.
struct CliWorld : ::testing::Test {
  // Must stay declared before world, whose initialiser reads it; members are initialised in
  // declaration order.
  std::string base = testing_world::temp_dir("cli");
  std::string world = base + "/world";
  // Runs before each test, so each starts from its own world. A failed assertion here skips the
  // test body.
  void SetUp() override { ASSERT_EQ(run({"run", "--world", world, "--seed", "5"}).code, 0); }
  void TearDown() override { fs::remove_all(base); }

  // `env` is put before the command, e.g. "QUARNISH_ROOT=/x".
  Outcome run(const std::vector<std::string>& args, const std::string& env = "") {
    // Each run overwrites these two files. Outcome holds their text, so results of earlier runs
    // stay valid.
    std::string err_file = base + "/stderr", out_file = base + "/stdout";
    std::string cmd = env;
    // env goes in front unquoted so that the shell reads it as an assignment; the caller quotes
    // the value, as the missing dependency test does.
    cmd.append(" ").append(quote(QUARNISH_BINARY));
    for (const auto& a : args) cmd.append(" ").append(quote(a));
    cmd.append(" >").append(quote(out_file)).append(" 2>").append(quote(err_file));
    int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(err_file), read_file(out_file)};
  }
};

}  // namespace

// The cases share one world and one snapshot, so a change made by any run also shows in the
// comparisons after it.
TEST_F(CliWorld, BadOptionsAndPackagesFailAndChangeNothing) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string says;
  };
  // Wrong usage gives 2; a well-formed package name that cannot be found gives 1.
  const std::vector<Case> cases = {
      {{"--bogus"}, 2, "unknown option --bogus"},
      {{"--seed"}, 2, "needs a value"},
      {{"--packages", ","}, 2, "at least one package"},
      {{"--packages", "../up"}, 2, "invalid package name"},
      {{"--mapgen", "a/b"}, 2, "invalid generator name"},
      {{"--set", "novalue"}, 2, "KEY=VALUE"},
      {{"--set", "bad key=1"}, 2, "invalid setting name"},
      {{"--conf", base + "/absent.conf"}, 2, "settings file not found"},
      {{"--world="}, 2, "--world needs a folder"},
      {{"extra"}, 2, "takes no arguments"},
      {{"--packages", "nosuch"}, 1, "unknown package \"nosuch\""},
  };
  auto before = folder_bytes(world);
  // Guards the comparisons below: two empty snapshots would also be equal.
  ASSERT_TRUE(before.count("map.sqlite"));
  for (const Case& c : cases) {
    std::vector<std::string> args = {"run", "--world", world};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Outcome r = run(args);
    EXPECT_EQ(r.code, c.code) << c.says << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(folder_bytes(world), before) << c.says;
  }
  // A usage error on a new world creates nothing.
  EXPECT_EQ(run({"run", "--world", base + "/new", "--bogus"}).code, 2);
  // The bad option has to be noticed before the world folder is created.
  EXPECT_FALSE(fs::exists(base + "/new"));
}

TEST_F(CliWorld, MissingDependencyFailsWithExitOne) {
  // A copy of the project's package files in which the base package needs one that is absent.
  std::string root = base + "/root";
  // Only the package.conf files are copied, so the run has to fail while it resolves dependencies,
  // from what those files declare.
  for (const auto& e : app::catalogue()) {
    fs::create_directories(root + "/" + e.folder);
    fs::copy_file(engine::project_root() + "/" + e.folder + "/package.conf", root + "/" + e.folder + "/package.conf");
  }
  // Replaces the copy made by the loop, so it has to come after it.
  write_file(root + "/games/quarnish/mods/default/package.conf", "name = default\ndepends = absent_pkg\n");
  auto before = folder_bytes(world);
  // The existing world must stay byte for byte the same, and the new one must not appear at all.
  for (const std::string& w : {world, base + "/new"}) {
    Outcome r = run({"run", "--world", w, "--packages", "default"}, "QUARNISH_ROOT=" + quote(root));
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find("\"absent_pkg\""), std::string::npos) << r.err;
  }
  EXPECT_EQ(folder_bytes(world), before);
  EXPECT_FALSE(fs::exists(base + "/new"));
}

// A package that cannot load (the fire package without its config.txt) leaves a new world folder
// uncreated and an existing one as it was; a package without its package.conf is named so.
TEST_F(CliWorld, AFailedLoadCreatesNothingAndAMissingPackageFileIsNamed) {
  std::string root = base + "/root";  // the project's package files, and nothing else
  for (const auto& e : app::catalogue()) {
    fs::create_directories(root + "/" + e.folder);
    fs::copy_file(engine::project_root() + "/" + e.folder + "/package.conf", root + "/" + e.folder + "/package.conf");
  }
  const std::string env = "QUARNISH_ROOT=" + quote(root);
  auto before = folder_bytes(world);
  for (const std::string& w : {base + "/new", world}) {
    Outcome r = run({"run", "--world", w, "--packages", "default,corlith"}, env);
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find("mods/corlith/config.txt: the configuration file is missing"), std::string::npos) << r.err;
  }
  EXPECT_FALSE(fs::exists(base + "/new"));
  EXPECT_EQ(folder_bytes(world), before);

  fs::remove(root + "/mods/corlith/package.conf");
  Outcome r = run({"run", "--world", base + "/new", "--packages", "default,corlith"}, env);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("mods/corlith/package.conf: the file is missing"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(base + "/new"));
}

// Once the world runs, one warning names the settings nothing read: a misspelt name, one for a
// package that is not enabled, and a valley key this world's tlm.conf already holds.
TEST_F(CliWorld, OneWarningNamesTheSettingsNothingRead) {
  Outcome r = run({"generate", "--world", world, "--from", "0,0,0", "--to", "0,0,0", "--set", "foo=1", "--set",
                   "tlm_river_size=8", "--set", "tlm_log_level=0", "--set", "random_seed=3", "--set",
                   "creative_mode=true", "--set", "log_mods=1"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("[WARNING]: settings nothing read: foo, tlm_river_size, log_mods ("), std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("settings nothing read"), r.err.rfind("settings nothing read")) << "one line";
  r = run({"generate", "--world", world, "--from", "0,0,0", "--to", "0,0,0", "--set", "random_seed=3"});
  EXPECT_EQ(r.err.find("nothing read"), std::string::npos) << r.err;
}

TEST_F(CliWorld, UnusableWorldFilesFailWithExitOneAndAreKept) {
  struct Case {
    std::string file, text, says;
  };
  const std::vector<Case> cases = {
      {"map.sqlite", "these are not blocks\n", "map.sqlite: not a map database"},
      {"world.mt", "gameid = quarnish\nload_mod_default = sometimes\n", "world.mt:2: "},
      {"map_meta.txt", "seed = 5\nchunksize = many\n", "map_meta.txt:2: "},
      // Emptied or meaningless files: never a world without its packages or with another seed.
      {"world.mt", "", "world.mt: holds no settings"},
      {"world.mt", "\n   \n", "world.mt: holds no settings"},
      {"world.mt", "# only a comment\n", "world.mt: holds no settings"},
      {"world.mt", "gameid = quarnish\nload_mod_default = false\n", "world.mt:2: \"load_mod_default = false\" turns off"},
      {"map_meta.txt", "", "map_meta.txt: has no seed"},
      {"map_meta.txt", "mg_name = v7\nchunksize = 5\n", "map_meta.txt: has no seed"},
      {"map_meta.txt", "seed = 11x\n", "map_meta.txt:1: \"seed\" must be a whole number"},
      {"map_meta.txt", "mg_name = v7\nseed = 1e5\n", "map_meta.txt:2: \"seed\" must be a whole number"},
      {"map_meta.txt", "seed = 99999999999999999999\n", "map_meta.txt:1: \"seed\" must be a whole number"},
      {"map.sqlite", "", "map.sqlite: is empty (0 bytes) in a world that exists"},
  };
  const auto good = folder_bytes(world);
  for (const Case& c : cases) {
    for (auto& [name, bytes] : good) write_file(world + "/" + name, bytes);
    // Spaced as no writer of ours would: a premature rewrite shows.
    write_file(world + "/world.mt", "gameid=quarnish\nload_mod_default=true\n");
    write_file(world + "/" + c.file, c.text);
    auto before = folder_bytes(world);
    Outcome r = run({"run", "--world", world, "--packages", "default"});
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find(world + "/" + c.says), std::string::npos) << r.err;
    EXPECT_EQ(folder_bytes(world), before) << c.file;
  }
  // Restored, the world runs again.
  for (auto& [name, bytes] : good) write_file(world + "/" + name, bytes);
  EXPECT_EQ(run({"run", "--world", world}).code, 0);
}

TEST_F(CliWorld, AnUnparsableValleySettingsFileStopsTheCommand) {
  write_file(world + "/tlm.conf", "version = 2.3\nthis line has no equals sign\n");
  auto before = folder_bytes(world);
  Outcome r = run({"run", "--world", world});
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_NE(r.err.find(world + "/tlm.conf:2: "), std::string::npos) << r.err;
  EXPECT_EQ(folder_bytes(world), before);
}

// The valley generator's lines and statistics go to standard error, whatever the command, so
// that standard output stays JSON; the world records the generator that replaced the engine's.
TEST_F(CliWorld, PackageOutputGoesToStandardErrorAndTheReplacingGeneratorIsRecorded) {
  std::string fresh = base + "/fresh";
  Outcome r = run({"run", "--world", fresh, "--seed", "7", "--set", "tlm_log_level=2"});
  ASSERT_EQ(r.code, 0) << r.err;
  nlohmann::json j = nlohmann::json::parse(r.out);  // throws on anything else in the output
  EXPECT_EQ(j["mapgen"], "singlenode");
  EXPECT_EQ(j["generator"], "tolvane_mapgen");
  EXPECT_NE(r.err.find("[Tolvane Mapgen] Loaded !"), std::string::npos);
  EXPECT_NE(r.err.find("[Tolvane Mapgen] TOTAL:"), std::string::npos) << "statistics at the end of run";
  std::string meta = read_file(fresh + "/map_meta.txt");
  // The kind the world was made with stays recorded, so that every session registers the same
  // terrain content (the base package reads it while loading).
  EXPECT_NE(meta.find("mg_name = v7\n"), std::string::npos) << meta;
  EXPECT_NE(meta.find("generator = tolvane_mapgen\n"), std::string::npos) << meta;
  nlohmann::json again = nlohmann::json::parse(run({"run", "--world", fresh}).out);
  EXPECT_EQ(again["generator"], "tolvane_mapgen");
  EXPECT_EQ(again["mapgen"], "singlenode");
  Outcome first_ores = run({"dump", "ores", "--world", base + "/ores"});
  Outcome later_ores = run({"dump", "ores", "--world", base + "/ores"});
  EXPECT_EQ(first_ores.out, later_ores.out) << "the same ores in every session";
  EXPECT_EQ(std::count(first_ores.out.begin(), first_ores.out.end(), '\n'), 40) << "the base ores twice, and the two stone sheets";

  r = run({"count", "--world", fresh, "--from", "400,0,400", "--to", "401,1,401", "--set", "tlm_log_level=1"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
  EXPECT_TRUE(nlohmann::json::parse(r.out).is_object());
  EXPECT_NE(r.err.find("[Tolvane Mapgen] TOTAL:"), std::string::npos) << "statistics at the end of count";

  // A world of the engine's own generator names none.
  r = run({"run", "--world", base + "/plain", "--packages", "default"});
  EXPECT_TRUE(nlohmann::json::parse(r.out)["generator"].is_null());
}

// Covers both forms of help: with a command name it prints that command's options, and alone it
// prints the general usage.
TEST_F(CliWorld, HelpForOneCommandListsItsOptions) {
  Outcome r = run({"help", "render"});
  EXPECT_EQ(r.code, 0);
  for (const char* option : {"--legend", "--mark-spawn", "--section", "--world DIR"})
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
  EXPECT_NE(run({"help"}).out.find("quarnish help COMMAND"), std::string::npos);
  r = run({"help", "nothing"});
  // The first word is a valid command here, so this error comes from the lookup of the second
  // word, with the status of a usage error.
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("not a command"), std::string::npos);
}
