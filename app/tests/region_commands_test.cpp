// generate, render, count and the world-generation dumps, through the binary.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <png.h>

#include <map>

#include "app/json_dump.h"
#include "tests/fixture.h"

namespace {

// Drives the built binary through a shell and judges it by exit status, standard output and the
// PNG files it writes. Each test makes a Scratch, builds an argument string around a world folder
// inside it, and passes that to run(). lines() cuts the output up for line-by-line checks, while
// png_size() and read_png() look at the pictures. The Scratch has to outlive the runs of its test,
// because worlds and pictures lie under it. The last test mostly skips the binary and calls the
// JSON functions directly on definitions built in memory.
struct Result {
  int code;
  std::string out;
};

// The arguments go to the shell unquoted, so they must not hold characters the shell treats
// specially. Standard error is dropped, which leaves just the command's own output to parse.
// Output is read to its end before pclose() collects the status; closing earlier could stop a
// command that is still writing.
Result run(const std::string& args) {
  std::string cmd = std::string(QUARNISH_BINARY) + " " + args + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = pclose(p);
  // A command ended by a signal has no exit status, so it reports -1, which matches none of the
  // codes the tests expect.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// A scratch folder, removed with everything in it at the end of the test.
struct Scratch {
  std::string path = testing_world::temp_dir("cmd");
  ~Scratch() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor,
    // which would end the whole test program.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

// A line counts once its newline is seen: "a\nb" gives just "a", and an empty line gives an empty
// string. A test that counts lines therefore also requires the last one to be terminated.
std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] == '\n') {
      out.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  return out;
}

TEST(RegionCommands, BadArgumentsAreUsageErrorsThatTouchNothing) {
  Scratch scratch;
  std::string dir = scratch.path + "/w";
  const char* cases[] = {
      "generate --from 0,0,0",
      "generate --from 0,0 --to 1,1,1",
      "generate --from a,b,c --to 1,1,1",
      "generate --from 0,0,0 --to 0,0,40000",
      "generate --from 0,0,0 --to 1,1,1 extra",
      "generate --from 0,0,0 --to 1,1,1 --mapgen flat",
      "generate --from 0,0,0 --to 1,1,1 --threads 0",
      "count --from 0,0,0 --to 1,1,1 --threads many",
      "dump items --threads 2",
      "count --to 1,1,1",
      "render --from 0,0 --to 10,10",
      "render --from 0,0 --to 10,10 --out /no/such/folder/map.png",
      "render --from 0,0 --to 10,10 --out x.png --section y=3",
      "render --from 0,0 --to 10,10 --out x.png --section x=",
      "render --from 0,3 --to 10,3 --out x.png --section x=3",  // no width along z
      "render --from 4,0 --to 4,10 --out x.png --section z=2",  // no width along x
      "render --from 0,0 --to 5000,10 --out x.png",
      "render --from 0,0 --to 10,10 --out x.png --ymin 5 --ymax 4",
      "dump nothing",
  };
  for (const char* c : cases) {
    Result r = run(std::string(c) + " --world " + dir);
    EXPECT_EQ(r.code, 2) << c;
    EXPECT_FALSE(std::filesystem::exists(dir)) << c;
  }
}

TEST(RegionCommands, GeneratePrintsOneLinePerChunkAndATotal) {
  Scratch scratch;
  std::string dir = scratch.path + "/w";
  // Chunks are 80 nodes wide and chunk 0 starts at -32, so it ends at 47. x 0..48 just reaches
  // chunk 1, z 0..-33 just reaches chunk -1, and y stays in chunk 0. That makes 2 x 1 x 2 = 4
  // chunks, plus the total line. The corners are given with z descending, so their order must not
  // matter.
  Result r = run("generate --world " + dir + " --mapgen singlenode --from 0,0,0 --to 48,10,-33");
  ASSERT_EQ(r.code, 0);
  auto ls = lines(r.out);
  ASSERT_EQ(ls.size(), 5u);
  // "chunk (cx,0,cz) from (x,-32,z) to (x+79,47,z+79): T ms"
  auto parse = [](const std::string& l, int v[6]) {
    double ms = -1;
    char tail[8] = {};
    int got = std::sscanf(l.c_str(), "chunk (%d,0,%d) from (%d,-32,%d) to (%d,47,%d): %lf %7s", &v[0], &v[1], &v[2],
                          &v[3], &v[4], &v[5], &ms, tail);
    // Eight conversions means the whole pattern matched: six integers, the time and the unit. ms
    // starts at -1 so that a time never read cannot pass.
    return got == 8 && ms >= 0 && std::string(tail) == "ms";
  };
  int v[6];
  ASSERT_TRUE(parse(ls[0], v)) << ls[0];
  // The first phase holds the chunks whose coordinates are all even.
  EXPECT_EQ(std::vector<int>(v, v + 6), (std::vector<int>{0, 0, -32, -32, 47, 47}));
  // The order of the other three chunks is left open; their lines need only parse and span 80
  // nodes in x.
  for (int i = 1; i < 4; ++i) {
    EXPECT_TRUE(parse(ls[i], v)) << ls[i];
    EXPECT_EQ(v[4] - v[2], 79);
  }
  double total = -1;
  EXPECT_EQ(std::sscanf(ls[4].c_str(), "total: 4 chunks generated in %lf ms", &total), 1) << ls[4];
  EXPECT_GE(total, 0);
}

TEST(RegionCommands, CountGivesEveryNodeOfTheBox) {
  Scratch scratch;
  std::string dir = scratch.path + "/w";
  // Without the valley generator, which fills a singlenode world with its own terrain. The seed is
  // fixed: with some seeds a rainbow cat of the base game's chunk handler flies through the box.
  Result r = run("count --world " + dir + " --mapgen singlenode --packages default --seed 7 --from 10,-40,5 --to -9,50,-4");
  ASSERT_EQ(r.code, 0);
  auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j, nlohmann::json({{"air", 20 * 91 * 10}}));

  std::string dir2 = scratch.path + "/w2";
  r = run("count --world " + dir2 + " --from 0,-100,0 --to 19,60,19");
  ASSERT_EQ(r.code, 0);
  j = nlohmann::json::parse(r.out);
  int64_t sum = 0;
  std::string last;
  for (auto& [name, n] : j.items()) {
    EXPECT_LT(last, name);  // sorted by name
    last = name;
    sum += n.template get<int64_t>();
  }
  EXPECT_EQ(sum, 20 * 161 * 20);
  EXPECT_FALSE(j.contains("ignore"));
}

// Width and height of a PNG file, from its header.
std::pair<int, int> png_size(const std::string& path) {
  // The first 24 bytes are enough: an 8-byte signature, the length and type of the first chunk,
  // then width at byte 16 and height at byte 20. A missing file leaves the zeros in place, fails
  // the signature test and gives {0, 0}.
  std::ifstream f(path, std::ios::binary);
  std::string head(24, '\0');
  f.read(head.data(), 24);
  if (head.compare(1, 3, "PNG") != 0) return {0, 0};
  // PNG stores integers with the high byte first. The casts matter where char is signed, since a
  // byte of 0x80 or more would otherwise extend its sign over the higher bits.
  auto be = [&](int at) {
    return (int)((unsigned char)head[at] << 24 | (unsigned char)head[at + 1] << 16 | (unsigned char)head[at + 2] << 8 |
                 (unsigned char)head[at + 3]);
  };
  return {be(16), be(20)};
}

TEST(RegionCommands, RenderWritesTopViewsAndSections) {
  Scratch scratch;
  std::string dir = scratch.path;
  std::string world = dir + "/w";
  // x -20..39 is 60 columns and z -4..5 is 10 rows. Both ranges lie inside chunk 0, so the 3
  // chunks come from the height alone: y -32..207 is 240 nodes, or three times 80.
  Result top = run("render --world " + world + " --threads 2 --from -20,5 --to 39,-4 --out " + dir + "/top.png");
  ASSERT_EQ(top.code, 0);
  EXPECT_EQ(png_size(dir + "/top.png"), std::make_pair(60, 10));
  EXPECT_NE(top.out.find("60x10 pixels, x -20..39, z -4..5, y -32..207: 3 chunks generated in "), std::string::npos)
      << top.out;
  // A section at fixed x runs along z, so the width is the 10 nodes of z and the height is y
  // -10..19, 30 rows.
  ASSERT_EQ(run("render --world " + world + " --from -20,5 --to 39,-4 --section x=3 --ymin -10 --ymax 19 --out " + dir +
                "/slice.png")
                .code,
            0);
  EXPECT_EQ(png_size(dir + "/slice.png"), std::make_pair(10, 30));
}

// The pixels of an RGB PNG, row by row (empty when it cannot be read).
struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  // x and y must lie inside the picture, as nothing checks them. The result is packed as 0xRRGGBB,
  // the form the expected colours are written in.
  uint32_t at(int x, int y) const {
    size_t i = ((size_t)y * w + x) * 3;
    return (uint32_t)rgb[i] << 16 | (uint32_t)rgb[i + 1] << 8 | rgb[i + 2];
  }
};

// libpng needs the version set before the header is read, and the wanted format set before
// PNG_IMAGE_SIZE is used, because the buffer size depends on it. A failed pixel read resets the
// result, so callers never see a size without valid pixels.
Picture read_png(const std::string& path) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  Picture out;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return out;
  img.format = PNG_FORMAT_RGB;
  out.w = (int)img.width, out.h = (int)img.height;
  out.rgb.resize(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, out.rgb.data(), 0, nullptr)) out = {};
  return out;
}

// Nodes declare their map colour; --legend adds a swatch per common block, --mark-spawn marks the
// static spawn in red.
TEST(RegionCommands, RenderUsesDeclaredColoursAKeyAndMarks) {
  Scratch scratch;
  std::string world = scratch.path + "/w", out = scratch.path + "/deep.png";
  std::string base = "render --world " + world + " --packages default --seed 3 ";
  // Deep underground a slice is mostly stone, drawn unshaded in its declared colour.
  ASSERT_EQ(run(base + "--from 0,0 --to 15,0 --section z=0 --ymin -30 --ymax -21 --legend --out " + out).code, 0);
  Picture p = read_png(out);
  ASSERT_GT(p.h, 10);  // the key lies below the ten rows of the slice
  std::map<uint32_t, int> seen;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 16; ++x) ++seen[p.at(x, y)];
  EXPECT_GT(seen[0x7f7f7f], 80) << "default:stone";
  EXPECT_EQ(p.at(6, 10 + 4 + 2), 0x7f7f7fu) << "the first swatch is the most common block";
  std::string stone;
  for (const std::string& line : lines(run("dump items --world " + world).out))
    if (line.find("\"name\":\"default:stone\"") != std::string::npos) stone = line;
  EXPECT_EQ(nlohmann::json::parse(stone)["map_color"], "#7f7f7f");

  // A player's record lives in the map's store; the mark is drawn at its column.
  std::string console = "printf 'join ann\\ntp ann 6,5,-3\\nquit\\n' | " + std::string(QUARNISH_BINARY) +
                        " console --world " + world + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(console.c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(world + "/players"));
  out = scratch.path + "/top.png";
  ASSERT_EQ(run(base + "--from -10,-10 --to 10,10 --mark-spawn --out " + out).code, 0);
  p = read_png(out);
  ASSERT_EQ(p.w, 21);
  EXPECT_EQ(p.at(10, 10), 0xe61e1eu) << "the static spawn at (0,10,0)";
  EXPECT_EQ(p.at(16, 13), 0xfadc28u) << "ann at (6,5,-3)";
  EXPECT_EQ(p.at(16, 13 - 4), 0xfadc28u) << "the arm of ann's cross";
  EXPECT_EQ(p.at(16, 13 - 5), p.at(4, 13 - 5)) << "nothing beyond it";
}

// A render stopped by a signal keeps the earlier picture whole, leaves no temporary file, prints
// no success line and ends with 128 + the signal.
TEST(RegionCommands, AnInterruptedRenderKeepsTheEarlierPicture) {
  Scratch scratch;
  std::string world = scratch.path + "/w", out = scratch.path + "/map.png";
  ASSERT_EQ(run("render --world " + world + " --mapgen singlenode --packages default --from 0,0 --to 9,9 --out " + out)
                .code,
            0);
  const std::string before = testing_world::read_file(out);
  ASSERT_FALSE(before.empty());

  std::string cmd = "exec " + std::string(QUARNISH_BINARY) + " render --world " + world + "2 --threads 2 --from " +
                    "-600,-600 --to 600,600 --out " + out + " >" + scratch.path + "/out.txt 2>/dev/null";
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", cmd.c_str(), (char*)nullptr);
    _exit(127);
  }
  // Once the map file exists, the command is past its start and generating.
  for (int i = 0; i < 600 && !std::filesystem::exists(world + "2/map.sqlite"); ++i) usleep(10000);
  usleep(300000);
  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  EXPECT_EQ(testing_world::read_file(out), before);
  EXPECT_EQ(testing_world::read_file(scratch.path + "/out.txt"), "");
  for (const auto& e : std::filesystem::directory_iterator(scratch.path))
    EXPECT_EQ(e.path().filename().string().find(".map.png"), std::string::npos) << e.path();
}

TEST(RegionCommands, WorldGenerationDumpsCarryEveryField) {
  engine::OreDef ore;
  ore.type = engine::OreDef::Type::blob;
  // Noise parameters are optional: set here, they must appear as an object, while the decoration
  // below leaves them unset and must give null rather than drop the key.
  ore.noise_params = engine::NoiseParams();
  auto j = app::ore_json(ore);
  for (const char* k : {"ore_type", "ore", "ore_param2", "wherein", "clust_scarcity", "clust_num_ores", "clust_size",
                        "y_min", "y_max", "noise_threshold", "noise_params", "random_factor", "biomes"})
    EXPECT_TRUE(j.contains(k)) << k;
  EXPECT_EQ(j["ore_type"], "blob");
  EXPECT_EQ(j["noise_params"]["spread"], nlohmann::json({250.0, 250.0, 250.0}));
  EXPECT_EQ(j["noise_params"]["flags"], nlohmann::json({"defaults"}));
  EXPECT_EQ(app::biome_json(engine::BiomeDef()).size(), 17u);
  auto d = app::decoration_json(engine::DecorationDef());
  EXPECT_EQ(d["deco_type"], "simple");
  EXPECT_TRUE(d["noise_params"].is_null());
  EXPECT_EQ(d["num_spawn_by"], -1);
  Scratch scratch;
  EXPECT_EQ(run("dump ores --world " + scratch.path + "/w").code, 0);
}

std::vector<nlohmann::json> dump_ores(const std::string& world_args) {
  Result r = run("dump ores " + world_args);
  EXPECT_EQ(r.code, 0) << world_args;
  std::vector<nlohmann::json> out;
  for (const std::string& line : lines(r.out)) out.push_back(nlohmann::json::parse(line));
  return out;
}

const char* kWithoutValley = "default,stairs,flowers,doors,bucket,beds,vessels";

// The base package registers its 19 ores for the engine's own kinds; the valley generator
// registers them in every world, so a valley world of those kinds holds them twice, then the
// valley's two stone sheets. Every later copy names the first.
TEST(OreRecords, DumpListsEveryRecordPerGeneratorName) {
  Scratch scratch;
  struct Case {
    const char* mapgen;
    bool valley;
    size_t records, duplicates;
  };
  const Case cases[] = {
      {"v5", true, 40, 19},  {"v6", true, 40, 19},  {"v7", true, 40, 19},  {"singlenode", true, 21, 0},
      {"v5", false, 19, 0},  {"v6", false, 19, 0},  {"v7", false, 19, 0},  {"singlenode", false, 0, 0},
  };
  for (const Case& c : cases) {
    std::string what = std::string(c.mapgen) + (c.valley ? " valley" : " plain");
    std::string args = "--world " + scratch.path + "/" + c.mapgen + (c.valley ? "_valley" : "_plain") + " --mapgen " +
                       c.mapgen + (c.valley ? "" : std::string(" --packages ") + kWithoutValley);
    auto ores = dump_ores(args);
    ASSERT_EQ(ores.size(), c.records) << what;
    size_t dups = 0;
    for (size_t i = 0; i < ores.size(); ++i) {
      if (!ores[i].contains("duplicate_of")) continue;
      ++dups;
      size_t first = ores[i]["duplicate_of"].get<size_t>();
      ASSERT_LT(first, i) << what;
      EXPECT_FALSE(ores[first].contains("duplicate_of")) << what;
      nlohmann::json copy = ores[i];
      copy.erase("duplicate_of");
      EXPECT_EQ(copy, ores[first]) << what << " record " << i;
    }
    EXPECT_EQ(dups, c.duplicates) << what;
    if (c.records == 40) {
      EXPECT_EQ(ores[19]["duplicate_of"], 0) << what << ": the second run starts over";
      EXPECT_EQ(ores[38]["ore_type"], "sheet") << what;
    }
  }
}

// A valley world made for v7 holds the base ores twice, one made for singlenode once; the valley
// terrain is the same, so the stored blocks of a box are the same when equal records are placed once.
TEST(OreRecords, EqualRecordsArePlacedOnce) {
  Scratch scratch;
  auto count = [&](const char* mapgen) {
    Result r = run("count --world " + scratch.path + "/" + mapgen + " --mapgen " + mapgen +
                   " --seed 11 --threads 2 --from 0,-30,0 --to 47,-5,47");
    EXPECT_EQ(r.code, 0) << mapgen;
    return nlohmann::json::parse(r.out);
  };
  nlohmann::json twice = count("v7"), once = count("singlenode");
  EXPECT_GT(once.value("default:stone_with_coal", 0), 100) << once;
  EXPECT_EQ(twice, once);
}

}  // namespace
