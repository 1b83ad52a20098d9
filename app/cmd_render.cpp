// `quarnish render`: a PNG of a region, seen from above or as a vertical slice.
#include <chrono>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>

#include "app/commands.h"
#include "app/region.h"
#include "engine/core/parallel.h"
#include "engine/core/numtext.h"
#include "engine/core/stop.h"
#include "engine/mapgen/mapgen.h"
#include "engine/players/players.h"

namespace app {

namespace {

constexpr int kMaxImageSide = 4096;
constexpr int kDefaultYMin = -32, kDefaultYMax = 207;  // three chunk layers around sea level

struct Rgb {
  uint8_t r, g, b;
};

Rgb hsv(double h, double s, double v) {
  double c = v * s, hp = h / 60.0, x = c * (1 - std::abs(std::fmod(hp, 2.0) - 1)), m = v - c;
  double r = 0, g = 0, b = 0;
  if (hp < 1) r = c, g = x;
  else if (hp < 2) r = x, g = c;
  else if (hp < 3) g = c, b = x;
  else if (hp < 4) g = x, b = c;
  else if (hp < 5) r = x, b = c;
  else r = c, b = x;
  return {(uint8_t)std::lround((r + m) * 255), (uint8_t)std::lround((g + m) * 255), (uint8_t)std::lround((b + m) * 255)};
}

// A colour per node name: a family colour from words in the name (so water reads blue and grass
// green), varied a little by a hash of the name so neighbouring kinds stay apart; names of no
// known family get a colour from the hash alone. The same name always looks the same.
Rgb palette(const std::string& name) {
  uint32_t h = 2166136261u;
  for (unsigned char c : name) {
    h ^= c;
    h *= 16777619u;
  }
  struct Family { const char* word; double hue, sat, val; };
  static constexpr Family kFamilies[] = {
      {"lava", 18, 0.9, 0.95},   {"snow", 200, 0.04, 0.96}, {"ice", 195, 0.25, 0.95},
      {"water", 212, 0.7, 0.8},  {"grass", 105, 0.6, 0.62}, {"leaves", 125, 0.65, 0.42},
      {"needles", 140, 0.6, 0.36}, {"desert", 22, 0.5, 0.72}, {"sand", 46, 0.42, 0.86},
      {"cactus", 110, 0.7, 0.5}, {"papyrus", 90, 0.6, 0.6},  {"tree", 28, 0.6, 0.38},
      {"wood", 32, 0.55, 0.6},   {"clay", 15, 0.25, 0.7},   {"dirt", 30, 0.55, 0.45},
      {"gravel", 30, 0.08, 0.55}, {"coal", 0, 0.0, 0.25},   {"mese", 55, 0.9, 0.9},
      {"stone", 30, 0.04, 0.55}, {"cobble", 30, 0.04, 0.48}, {"flowers", 320, 0.6, 0.8},
      {"mushroom", 10, 0.6, 0.6},
  };
  double jitter = (double)((int)(h % 17) - 8);
  for (const auto& f : kFamilies)
    if (name.find(f.word) != std::string::npos)
      return hsv(std::fmod(f.hue + jitter + 360.0, 360.0), f.sat, std::clamp(f.val + jitter / 200.0, 0.0, 1.0));
  return hsv((double)(h % 360), 0.35 + (double)((h >> 9) % 40) / 100.0, 0.6 + (double)((h >> 17) % 35) / 100.0);
}

// The colour a node declares for maps, else the one its name gives.
Rgb node_colour(const engine::NodeDef& def) {
  if (def.map_color) return {(uint8_t)(*def.map_color >> 16), (uint8_t)(*def.map_color >> 8), (uint8_t)*def.map_color};
  return palette(def.name);
}

Rgb shade(Rgb c, double f) {
  auto s = [f](uint8_t v) { return (uint8_t)std::clamp((int)std::lround(v * f), 0, 255); };
  return {s(c.r), s(c.g), s(c.b)};
}

const Rgb kSky{200, 220, 235}, kNothing{40, 40, 40}, kIgnore{0, 0, 0};

struct Image {
  int w, h;
  std::vector<Rgb> px;
  Image(int w_, int h_) : w(w_), h(h_), px((size_t)w_ * h_, kNothing) {}
  Rgb& at(int x, int y) { return px[(size_t)y * w + x]; }
};

// Writes the picture to a temporary file beside `path` and renames it over `path` only once it is
// complete, so an earlier picture stays whole until then. With `keep_going` false when the file
// is complete (a stop was asked for meanwhile), the temporary file is removed and `path` kept.
enum class Written { done, failed, stopped };
Written write_png(const std::string& path, const Image& img, const std::function<bool()>& keep_going, std::string* err) {
  std::filesystem::path target(path);
  std::string dir = target.parent_path().empty() ? "." : target.parent_path().string();
  std::string tmp = dir + "/." + target.filename().string() + ".XXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) {
    *err = "cannot write " + path + ": " + std::strerror(errno);
    return Written::failed;
  }
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);  // as a picture written in place would be
  FILE* f = fdopen(fd, "wb");
  auto give_up = [&](Written how) {
    if (f) std::fclose(f);
    else close(fd);
    std::remove(tmp.c_str());
    if (how == Written::failed) *err = "cannot write " + path;
    return how;
  };
  if (!f) return give_up(Written::failed);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return give_up(Written::failed);
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, (png_uint_32)img.w, (png_uint_32)img.h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < img.h; ++y) png_write_row(png, (png_const_bytep)&img.px[(size_t)y * img.w]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  const bool flushed = std::fflush(f) == 0 && fsync(fileno(f)) == 0;
  const bool closed = std::fclose(f) == 0;
  f = nullptr;
  fd = -1;
  if (!flushed || !closed) return give_up(Written::failed);
  if (!keep_going()) return give_up(Written::stopped);
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::string why = std::strerror(errno);
    give_up(Written::failed);
    *err = "cannot write " + path + ": " + why;
    return Written::failed;
  }
  return Written::done;
}

struct Request {
  int x0, z0, x1, z1;  // columns, ordered
  int ymin = kDefaultYMin, ymax = kDefaultYMax;
  char section_axis = 0;  // 0: top view, 'x' or 'z'
  int section_at = 0;
  std::string out;
};

std::optional<std::string> parse_request(const Args& args, Request* r) {
  int ax, az, bx, bz;
  if (auto e = parse_corner2(args, "from", &ax, &az)) return e;
  if (auto e = parse_corner2(args, "to", &bx, &bz)) return e;
  r->x0 = std::min(ax, bx), r->x1 = std::max(ax, bx), r->z0 = std::min(az, bz), r->z1 = std::max(az, bz);
  for (auto [opt, dst] : {std::pair{"ymin", &r->ymin}, std::pair{"ymax", &r->ymax}})
    if (auto v = args.get(opt)) {
      auto n = engine::parse_int(*v);
      if (!n || *n < -kRegionLimit || *n > kRegionLimit)
        return std::string("--") + opt + " needs a whole number within -31000..31000, got \"" + *v + "\"";
      *dst = (int)*n;
    }
  if (r->ymin > r->ymax) return std::string("--ymin lies above --ymax");
  if (auto v = args.get("section")) {
    auto n = v->size() > 2 ? engine::parse_int(std::string_view(*v).substr(2)) : std::nullopt;
    if (v->size() < 3 || ((*v)[0] != 'x' && (*v)[0] != 'z') || (*v)[1] != '=' || !n || *n < -kRegionLimit ||
        *n > kRegionLimit)
      return "--section needs x=N or z=N, got \"" + *v + "\"";
    r->section_axis = (*v)[0];
    r->section_at = (int)*n;
    // The slice runs along the other axis: a box that is one column wide there is no slice.
    const bool along_z = r->section_axis == 'x';
    if (along_z ? r->z0 == r->z1 : r->x0 == r->x1)
      return std::string("--section ") + r->section_axis + "=N runs along " + (along_z ? "z" : "x") +
             ": --from and --to must differ in " + (along_z ? "z" : "x");
  }
  auto out = args.get("out");
  if (!out || out->empty()) return std::string("--out FILE.png is required");
  std::filesystem::path parent = std::filesystem::path(*out).parent_path();
  if (!parent.empty() && !std::filesystem::is_directory(parent))
    return "the folder of --out does not exist: " + parent.string();
  r->out = *out;
  int w = r->section_axis == 'x' ? r->z1 - r->z0 + 1 : r->x1 - r->x0 + 1;
  int h = r->section_axis ? r->ymax - r->ymin + 1 : r->z1 - r->z0 + 1;
  if (w > kMaxImageSide || h > kMaxImageSide)
    return "the image would be " + std::to_string(w) + " x " + std::to_string(h) + " pixels; at most " +
           std::to_string(kMaxImageSide) + " on a side";
  return std::nullopt;
}

void count_node(std::vector<int64_t>& counts, engine::content_t c) {
  if (c >= counts.size()) counts.resize((size_t)c + 1, 0);
  ++counts[c];
}

bool is_liquid(const engine::Registry& reg, engine::content_t c) {
  return reg.node(c).liquidtype != engine::LiquidType::none;
}

// Top view: the highest node of each column that is not air, land lighter the higher it lies and
// lit from the north-west by its slopes, liquids darker the deeper they are. North (+z) is up.
Image top_view(engine::Api& api, const Request& r, std::vector<int64_t>* counts) {
  const engine::Registry& reg = api.registry();
  engine::Map& map = api.map();
  const int w = r.x1 - r.x0 + 1, h = r.z1 - r.z0 + 1;
  struct Top {  // eight bytes: a 4096 x 4096 picture holds 16 million of them
    engine::content_t c = engine::CONTENT_IGNORE;  // none found
    int16_t y = 0;                                  // heights lie within -31000..31000
    uint8_t depth = 0;                              // shading stops changing at 20
    bool done = false;                              // found, and for a liquid its depth counted
  };
  static_assert(sizeof(Top) <= 8);
  std::vector<Top> tops((size_t)w * h);
  std::vector<char> liquid(reg.content_count(), 0);
  for (size_t i = 0; i < liquid.size(); ++i) liquid[i] = is_liquid(reg, (engine::content_t)i);
  auto is_liq = [&](engine::content_t c) { return c < liquid.size() && liquid[c]; };
  // Columns of blocks are read from the top down, one layer of blocks at a time for a group of
  // them, and only as deep as their columns need: the layer is decoded and scanned on every
  // thread, and memory holds a few layers whatever the size of the picture.
  const engine::Pos lo = engine::block_of({r.x0, r.ymin, r.z0}), hi = engine::block_of({r.x1, r.ymax, r.z1});
  std::vector<engine::Pos> columns;  // (block x, 0, block z)
  for (int bz = lo.z; bz <= hi.z; ++bz)
    for (int bx = lo.x; bx <= hi.x; ++bx) columns.push_back({bx, 0, bz});
  const size_t group = 1024;
  const int threads = api.mapgen().threads();
  for (size_t g = 0; g < columns.size(); g += group) {
    std::vector<engine::Pos> pending(columns.begin() + (std::ptrdiff_t)g,
                                     columns.begin() + (std::ptrdiff_t)std::min(columns.size(), g + group));
    for (int by = hi.y; by >= lo.y && !pending.empty(); --by) {
      std::vector<engine::Pos> layer;
      for (engine::Pos c : pending) layer.push_back({c.x, by, c.z});
      map.load_blocks(layer);
      std::vector<char> finished(pending.size(), 0);
      engine::parallel_for(pending.size(), threads, [&](size_t k) {
        const engine::Pos bp = layer[k];
        const engine::MapBlock* b = map.peek_block(bp);
        const int y_top = std::min(r.ymax, bp.y * engine::kBlockSize + engine::kBlockSize - 1);
        const int y_bottom = std::max(r.ymin, bp.y * engine::kBlockSize);
        bool all = true;
        for (int z = std::max(r.z0, bp.z * engine::kBlockSize); z <= std::min(r.z1, bp.z * engine::kBlockSize + 15); ++z)
          for (int x = std::max(r.x0, bp.x * engine::kBlockSize); x <= std::min(r.x1, bp.x * engine::kBlockSize + 15); ++x) {
            Top& t = tops[(size_t)(r.z1 - z) * w + (x - r.x0)];
            if (t.done) continue;
            // A block that is neither in memory nor stored reads as "ignore" throughout.
            for (int y = y_top; b && y >= y_bottom && !t.done; --y) {
              const engine::content_t c = b->nodes[engine::block_index_of({x, y, z})].content;
              if (t.c == engine::CONTENT_IGNORE) {
                if (c == engine::CONTENT_AIR || c == engine::CONTENT_IGNORE) continue;
                t.c = c;
                t.y = (int16_t)y;
                if (!is_liq(c)) t.done = true;
              }
              if (t.c != engine::CONTENT_IGNORE && !t.done) {
                if (is_liq(c))
                  t.depth = (uint8_t)std::min(t.depth + 1, 255);
                else
                  t.done = true;
              }
            }
            all = all && t.done;
          }
        finished[k] = all;
      });
      std::vector<engine::Pos> next;
      for (size_t k = 0; k < pending.size(); ++k)
        if (!finished[k]) next.push_back(pending[k]);
      pending.swap(next);
      map.unload_unused(api.mapgen().block_cap());
    }
  }
  std::vector<Rgb> colours(reg.content_count());
  for (size_t i = 0; i < colours.size(); ++i) colours[i] = node_colour(reg.node((engine::content_t)i));
  Image img(w, h);
  const double span = std::max(1, r.ymax - r.ymin);
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) {
      const Top& t = tops[(size_t)row * w + col];
      if (t.c == engine::CONTENT_IGNORE || t.c >= colours.size()) continue;
      if (counts) count_node(*counts, t.c);
      double f;
      if (t.depth > 0) {
        f = std::max(0.3, 1.0 - t.depth / 20.0);
      } else {
        // slopes facing north-west lighter, the others darker
        const Top& west = tops[(size_t)row * w + std::max(col - 1, 0)];
        const Top& north = tops[(size_t)std::max(row - 1, 0) * w + col];
        double slope = (t.y - (west.c == engine::CONTENT_IGNORE ? t.y : west.y)) +
                       (t.y - (north.c == engine::CONTENT_IGNORE ? t.y : north.y));
        f = (0.65 + 0.35 * (t.y - r.ymin) / span) * std::clamp(1.0 + 0.08 * slope, 0.6, 1.4);
      }
      img.at(col, row) = shade(colours[t.c], f);
    }
  return img;
}

// A vertical slice at x = N (running along z) or z = N (running along x); up is up.
Image section(engine::Api& api, const Request& r, std::vector<int64_t>* counts) {
  const engine::Registry& reg = api.registry();
  bool along_z = r.section_axis == 'x';
  int a0 = along_z ? r.z0 : r.x0, a1 = along_z ? r.z1 : r.x1;
  Image img(a1 - a0 + 1, r.ymax - r.ymin + 1);
  const int step = api.mapgen().chunk_side();
  for (int s = a0; s <= a1; s += step) {
    int e = std::min(s + step - 1, a1);
    engine::Pos p1 = along_z ? engine::Pos{r.section_at, r.ymin, s} : engine::Pos{s, r.ymin, r.section_at};
    engine::Pos p2 = along_z ? engine::Pos{r.section_at, r.ymax, e} : engine::Pos{e, r.ymax, r.section_at};
    engine::VoxelBuffer vm;
    vm.read_from_map(api.map(), p1, p2);
    for (int h = s; h <= e; ++h)
      for (int y = r.ymin; y <= r.ymax; ++y) {
        engine::Pos p = along_z ? engine::Pos{r.section_at, y, h} : engine::Pos{h, y, r.section_at};
        engine::content_t c = vm.get_node(p).content;
        img.at(h - a0, r.ymax - y) = c == engine::CONTENT_AIR      ? kSky
                                     : c == engine::CONTENT_IGNORE ? kIgnore
                                                                   : node_colour(reg.node(c));
        if (counts && c != engine::CONTENT_AIR && c != engine::CONTENT_IGNORE) count_node(*counts, c);
      }
    api.map().unload_unused(api.mapgen().block_cap());
  }
  return img;
}

// ---- the key and the marks ----

// A 3 by 5 pixel font for the key: letters (drawn as capitals), digits and the signs of node names.
struct Glyph {
  char c;
  const char* rows;  // five rows of three pixels, top first
};
constexpr Glyph kFont[] = {
    {'a', "010101111101101"}, {'b', "110101110101110"}, {'c', "011100100100011"}, {'d', "110101101101110"},
    {'e', "111100110100111"}, {'f', "111100110100100"}, {'g', "011100101101011"}, {'h', "101101111101101"},
    {'i', "111010010010111"}, {'j', "001001001101010"}, {'k', "101101110101101"}, {'l', "100100100100111"},
    {'m', "101111111101101"}, {'n', "110101101101101"}, {'o', "010101101101010"}, {'p', "110101110100100"},
    {'q', "010101101110011"}, {'r', "110101110101101"}, {'s', "011100010001110"}, {'t', "111010010010010"},
    {'u', "101101101101111"}, {'v', "101101101101010"}, {'w', "101101111111101"}, {'x', "101101010101101"},
    {'y', "101101010010010"}, {'z', "111001010100111"}, {'0', "111101101101111"}, {'1', "010110010010111"},
    {'2', "110001010100111"}, {'3', "110001010001110"}, {'4', "101101111001001"}, {'5', "111100110001110"},
    {'6', "011100111101111"}, {'7', "111001010010010"}, {'8', "111101111101111"}, {'9', "111101111001110"},
    {':', "000010000010000"}, {'_', "000000000000111"}, {'.', "000000000000010"}, {'%', "101001010100101"},
    {'-', "000000111000000"},
};
constexpr int kFontScale = 2, kAdvance = 4 * kFontScale, kKeyRow = 14, kSwatch = 10, kTextX = 18;
const Rgb kKeyBackground{250, 250, 250}, kInk{20, 20, 20};

void draw_text(Image& img, int x, int y, const std::string& text) {
  for (char ch : text) {
    char lower = (char)std::tolower((unsigned char)ch);
    for (const Glyph& g : kFont) {
      if (g.c != lower) continue;
      for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 3; ++col)
          if (g.rows[row * 3 + col] == '1')
            for (int dy = 0; dy < kFontScale; ++dy)
              for (int dx = 0; dx < kFontScale; ++dx) {
                int px = x + col * kFontScale + dx, py = y + row * kFontScale + dy;
                if (px >= 0 && px < img.w && py >= 0 && py < img.h) img.at(px, py) = kInk;
              }
      break;
    }
    x += kAdvance;
  }
}

// Adds a key below the picture: a swatch, the name and the share of each of the most common
// blocks seen (at most eight), widening the picture when the names need it.
Image with_legend(const Image& img, const engine::Registry& reg, const std::vector<int64_t>& counts) {
  constexpr size_t kEntries = 8;
  std::vector<std::pair<int64_t, engine::content_t>> seen;
  int64_t total = 0;
  for (size_t c = 0; c < counts.size(); ++c)
    if (counts[c] > 0) {
      seen.emplace_back(counts[c], (engine::content_t)c);
      total += counts[c];
    }
  std::sort(seen.begin(), seen.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  if (seen.size() > kEntries) seen.resize(kEntries);
  std::vector<std::string> labels;
  int width = img.w;
  for (const auto& [n, c] : seen) {
    labels.push_back(reg.node_name(c) + " " + std::to_string((int)std::lround(100.0 * (double)n / (double)total)) + "%");
    width = std::max(width, kTextX + (int)labels.back().size() * kAdvance + 4);
  }
  width = std::min(width, kMaxImageSide);
  Image out(width, img.h + 4 + (int)seen.size() * kKeyRow);
  std::fill(out.px.begin(), out.px.end(), kKeyBackground);
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) out.at(x, y) = img.px[(size_t)y * img.w + x];
  for (size_t i = 0; i < seen.size(); ++i) {
    int top = img.h + 4 + (int)i * kKeyRow;
    Rgb colour = node_colour(reg.node(seen[i].second));
    for (int y = 0; y < kSwatch; ++y)
      for (int x = 0; x < kSwatch && 4 + x < out.w; ++x) out.at(4 + x, top + y) = colour;
    draw_text(out, kTextX, top, labels[i]);
  }
  return out;
}

// Positions of the players the world keeps: the records of its map's store, and the files an
// older world keeps in players/ for those who have no record yet.
std::vector<engine::Vec3> stored_players(engine::Api& api) {
  std::vector<engine::Vec3> out;
  auto mark_at = [&](const engine::Settings& record) {
    if (auto v = record.get("position"))
      if (auto pos = engine::parse_vec(*v)) out.push_back(*pos);
  };
  std::set<std::string> recorded;
  if (engine::MapStorage* store = api.map().storage())
    for (const std::string& name : store->list_players()) {
      recorded.insert(name);
      std::string err;
      engine::Settings record;
      // A record that cannot be read is no one to mark.
      if (auto text = store->load_player(name, &err); text && !record.parse(*text, "player " + name)) mark_at(record);
    }
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(api.world_path() + "/players", ec)) {
    if (recorded.count(e.path().filename().string())) continue;
    engine::Settings record(e.path().string());
    if (!record.load()) mark_at(record);
  }
  return out;
}

// A cross of the given colour with a dark outline, centred on a pixel.
void draw_mark(Image& img, int cx, int cy, Rgb colour) {
  for (int pass = 0; pass < 2; ++pass)
    for (int d = -4; d <= 4; ++d)
      for (int w = -1 + pass; w <= 1 - pass; ++w)
        for (auto [x, y] : {std::pair{cx + d, cy + w}, std::pair{cx + w, cy + d}})
          if (x >= 0 && x < img.w && y >= 0 && y < img.h) img.at(x, y) = pass == 0 ? kInk : colour;
}

// Marks the static spawn (red) and the stored players (yellow) that lie in the picture: in a top
// view by their column, in a section when they stand in its plane.
void mark_spawn_and_players(Image& img, engine::Api& api, const Request& r) {
  auto mark = [&](engine::Vec3 v, Rgb colour) {
    engine::Pos p = engine::round_pos(v);
    int col, row;
    if (!r.section_axis) {
      if (p.x < r.x0 || p.x > r.x1 || p.z < r.z0 || p.z > r.z1) return;
      col = p.x - r.x0, row = r.z1 - p.z;
    } else {
      bool along_z = r.section_axis == 'x';
      if ((along_z ? p.x : p.z) != r.section_at || p.y < r.ymin || p.y > r.ymax) return;
      int a = along_z ? p.z : p.x, a0 = along_z ? r.z0 : r.x0, a1 = along_z ? r.z1 : r.x1;
      if (a < a0 || a > a1) return;
      col = a - a0, row = r.ymax - p.y;
    }
    draw_mark(img, col, row, colour);
  };
  mark(api.players().static_spawn, {230, 30, 30});
  for (const engine::Vec3& v : stored_players(api)) mark(v, {250, 220, 40});
}

}  // namespace

int cmd_render(int argc, char** argv) {
  Args args;
  auto with_value = kGenerateOptions;
  with_value.insert({"from", "to", "out", "section", "ymin", "ymax"});
  if (auto e = parse_args(argc, argv, 2, with_value, {"legend", "mark-spawn"}, args)) return usage_error(*e);
  if (!args.positional.empty()) return usage_error("render takes no arguments, got \"" + args.positional[0] + "\"");
  Request r;
  if (auto e = parse_request(args, &r)) return usage_error(*e);
  int code = 0;
  auto s = open_session_or_report(args, &code);
  if (!s) return code;
  engine::Api& api = *s->api;
  engine::Pos g1{r.x0, r.ymin, r.z0}, g2{r.x1, r.ymax, r.z1};
  if (r.section_axis == 'x') g1.x = g2.x = r.section_at;
  if (r.section_axis == 'z') g1.z = g2.z = r.section_at;
  const auto start = std::chrono::steady_clock::now();
  int generated = 0;
  if (int rc = generate_region(api, g1, g2, false, &generated)) return end_session(*s, rc);
  std::vector<int64_t> counts;
  std::vector<int64_t>* key = args.has("legend") ? &counts : nullptr;
  Image img = r.section_axis ? section(api, r, key) : top_view(api, r, key);
  if (args.has("mark-spawn")) mark_spawn_and_players(img, api, r);
  if (key) img = with_legend(img, api.registry(), counts);
  // A stop asked for meanwhile (a signal) leaves an earlier picture as it was: what was read may
  // be incomplete. The world is still saved as at a normal end.
  auto keep_going = [] { return !engine::stop_requested(); };
  std::string err;
  const Written written = keep_going() ? write_png(r.out, img, keep_going, &err) : Written::stopped;
  if (written == Written::failed) {
    std::fprintf(stderr, "quarnish: %s\n", err.c_str());
    return end_session(*s, 1);
  }
  if (written == Written::stopped) {
    std::fprintf(stderr, "quarnish: render stopped; %s was not written\n", r.out.c_str());
    return end_session(*s, 0);
  }
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  auto range = [](const char* axis, int a, int b) {
    return std::string(axis) + " " + std::to_string(a) + ".." + std::to_string(b);
  };
  std::string area = r.section_axis == 'x'   ? "x = " + std::to_string(r.section_at) + ", " + range("z", r.z0, r.z1)
                     : r.section_axis == 'z' ? "z = " + std::to_string(r.section_at) + ", " + range("x", r.x0, r.x1)
                                             : range("x", r.x0, r.x1) + ", " + range("z", r.z0, r.z1);
  area += ", " + range("y", r.ymin, r.ymax);
  std::printf("render: %s, %dx%d pixels, %s: %d chunks generated in %.1f s\n", r.out.c_str(), img.w, img.h,
              area.c_str(), generated, secs);
  const int damaged = report_damaged_in_box(api, g1, g2, stderr, "kept as stored; drawn as not generated");
  return end_session(*s, damaged ? 1 : 0);
}

}  // namespace app
