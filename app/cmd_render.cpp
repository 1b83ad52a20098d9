// `quarnish render`: a PNG of a region, seen from above or as a vertical slice.
#include <chrono>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "app/commands.h"
#include "app/region.h"
#include "engine/core/numtext.h"
#include "engine/mapgen/mapgen.h"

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

bool write_png(const std::string& path, const Image& img, std::string* err) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    *err = "cannot write " + path;
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    *err = "cannot write " + path;
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, (png_uint_32)img.w, (png_uint_32)img.h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < img.h; ++y) png_write_row(png, (png_const_bytep)&img.px[(size_t)y * img.w]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fclose(f) != 0) {
    *err = "cannot write " + path;
    return false;
  }
  return true;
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

bool is_liquid(const engine::Registry& reg, engine::content_t c) {
  return reg.node(c).liquidtype != engine::LiquidType::none;
}

// Top view: the highest node of each column that is not air, land lighter the higher it lies and
// lit from the north-west by its slopes, liquids darker the deeper they are. North (+z) is up.
Image top_view(engine::Api& api, const Request& r) {
  const engine::Registry& reg = api.registry();
  const int w = r.x1 - r.x0 + 1, h = r.z1 - r.z0 + 1;
  struct Top {
    engine::content_t c = engine::CONTENT_IGNORE;  // none found
    int y = 0, depth = 0;
  };
  std::vector<Top> tops((size_t)w * h);
  const int step = api.mapgen().chunk_side();
  for (int z = r.z0; z <= r.z1; z += step)
    for (int x = r.x0; x <= r.x1; x += step) {
      engine::Pos p1{x, r.ymin, z}, p2{std::min(x + step - 1, r.x1), r.ymax, std::min(z + step - 1, r.z1)};
      engine::VoxelBuffer vm;
      vm.read_from_map(api.map(), p1, p2);
      const engine::IndexArea& a = vm.area();
      const int ys = a.ystride();
      for (int cz = p1.z; cz <= p2.z; ++cz)
        for (int cx = p1.x; cx <= p2.x; ++cx) {
          Top& t = tops[(size_t)(r.z1 - cz) * w + (cx - r.x0)];
          int64_t i = a.index(cx, r.ymax, cz);
          int y = r.ymax;
          while (y >= r.ymin && (vm.data[(size_t)i] == engine::CONTENT_AIR || vm.data[(size_t)i] == engine::CONTENT_IGNORE)) {
            --y;
            i -= ys;
          }
          if (y < r.ymin) continue;
          t.c = vm.data[(size_t)i];
          t.y = y;
          if (is_liquid(reg, t.c))
            while (y - t.depth >= r.ymin && is_liquid(reg, vm.data[(size_t)(i - (int64_t)t.depth * ys)])) ++t.depth;
        }
      api.map().unload_unused(api.mapgen().block_cap());
    }
  std::vector<Rgb> colours(reg.content_count());
  for (size_t i = 0; i < colours.size(); ++i) colours[i] = palette(reg.node_name((engine::content_t)i));
  Image img(w, h);
  const double span = std::max(1, r.ymax - r.ymin);
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) {
      const Top& t = tops[(size_t)row * w + col];
      if (t.c == engine::CONTENT_IGNORE || t.c >= colours.size()) continue;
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
Image section(engine::Api& api, const Request& r) {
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
                                                                   : palette(reg.node_name(c));
      }
    api.map().unload_unused(api.mapgen().block_cap());
  }
  return img;
}

}  // namespace

int cmd_render(int argc, char** argv) {
  Args args;
  auto with_value = kGenerateOptions;
  with_value.insert({"from", "to", "out", "section", "ymin", "ymax"});
  if (auto e = parse_args(argc, argv, 2, with_value, {}, args)) return usage_error(*e);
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
  if (int rc = generate_region(api, g1, g2, false, &generated)) return rc;
  Image img = r.section_axis ? section(api, r) : top_view(api, r);
  std::string err;
  if (!write_png(r.out, img, &err)) {
    std::fprintf(stderr, "quarnish: %s\n", err.c_str());
    return 1;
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
  return 0;
}

}  // namespace app
