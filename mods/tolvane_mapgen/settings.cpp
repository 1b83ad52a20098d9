// The per-world settings store on tlm.conf, `define`, the noise texts, and the choice of the
// generator version that the world recorded.
#include <cmath>

#include "engine/api/api.h"
#include "engine/core/numtext.h"
#include "engine/mapgen/mapgen.h"
#include "engine/world/world.h"
#include "mods/tolvane_mapgen/tlm.h"

namespace tlm {

std::string noise_to_string(const engine::NoiseParams& np) {
  using engine::fmt_num;
  return fmt_num(np.offset) + ", " + fmt_num(np.scale) + ", (" + fmt_num(np.spread.x) + "," + fmt_num(np.spread.y) +
         "," + fmt_num(np.spread.z) + "), " + fmt_num((double)np.seed) + ", " + fmt_num(np.octaves) + ", " +
         fmt_num(np.persistence) + ", " + fmt_num(np.lacunarity);
}

NoiseFields string_to_noise(std::string_view text) {
  NoiseFields out;
  size_t n = 0, i = 0;
  auto number_char = [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e'; };
  while (i < text.size() && n < out.size()) {
    if (!number_char(text[i])) {
      ++i;
      continue;
    }
    size_t start = i;
    while (i < text.size() && number_char(text[i])) ++i;
    if (auto v = engine::parse_number(text.substr(start, i - start))) out[n++] = *v;
  }
  return out;
}

engine::NoiseParams complete_noise(const NoiseFields& f, const engine::NoiseParams& fallback, int* taken) {
  engine::NoiseParams np = fallback;
  int missing = 0;
  auto take = [&](int k, auto& field, auto valid) {
    if (f[k] && valid(*f[k])) field = static_cast<std::decay_t<decltype(field)>>(*f[k]);
    else ++missing;
  };
  auto any = [](double) { return true; };
  auto positive = [](double v) { return v > 0; };
  take(0, np.offset, any);
  take(1, np.scale, any);
  take(2, np.spread.x, positive);
  take(3, np.spread.y, positive);
  take(4, np.spread.z, positive);
  take(5, np.seed, [](double v) { return std::fabs(v) < 9.0e18; });
  take(6, np.octaves, [](double v) { return v >= 1 && v <= 64; });
  take(7, np.persistence, any);
  take(8, np.lacunarity, any);
  if (taken) *taken = missing;
  return np;
}

namespace {

void warn(Tlm& t, const std::string& s) { t.api->log().warning("[Tolvane Mapgen] " + s); }

std::string where(const Tlm& t, std::string_view key) { return t.settings.path() + ": " + std::string(key); }

}  // namespace

// Every kind follows the same three steps; the kinds differ in how a text becomes a value.
// `convert` gives the value of a text, or nothing when the text cannot be read as that kind;
// `text_of` gives the text that records a value.
template <class T, class Convert, class TextOf>
static T define_kind(Tlm& t, std::string_view key, const T& def, Convert convert, TextOf text_of,
                     std::string_view kind) {
  if (auto text = t.settings.get(key)) {
    if (auto v = convert(*text, false)) return *v;
    // The recorded text stays as it is: the world's file is never rewritten behind its owner.
    warn(t, where(t, key) + " = \"" + *text + "\" is not " + std::string(kind) + "; using " + text_of(def));
    return def;
  }
  std::string engine_key = "tlm_" + std::string(key);
  if (auto text = t.api->settings().get(engine_key)) {
    if (auto v = convert(*text, true)) return *v;
    warn(t, "engine setting " + engine_key + " = \"" + *text + "\" is not " + std::string(kind) + "; using " +
                text_of(def));
    t.settings.set(key, text_of(def));
    return def;
  }
  t.settings.set(key, text_of(def));
  return def;
}

std::string Tlm::define(std::string_view key, const std::string& def) {
  return define_kind<std::string>(
      *this, key, def,
      [&](const std::string& text, bool from_engine) -> std::optional<std::string> {
        if (from_engine) settings.set(key, text);
        return text;
      },
      [](const std::string& v) { return v; }, "a text");
}

double Tlm::define(std::string_view key, double def) {
  return define_kind<double>(
      *this, key, def,
      [&](const std::string& text, bool from_engine) -> std::optional<double> {
        auto v = engine::parse_number(text);
        if (v && from_engine) settings.set(key, text);  // the engine's text, unchanged
        return v;
      },
      [](double v) { return engine::fmt_num(v); }, "a number");
}

bool Tlm::define(std::string_view key, bool def) {
  return define_kind<bool>(
      *this, key, def,
      [&](const std::string& text, bool from_engine) -> std::optional<bool> {
        auto v = engine::Settings::parse_bool(text);
        if (v && from_engine) settings.set_bool(key, *v);
        return v;
      },
      [](bool v) { return std::string(v ? "true" : "false"); }, "true or false");
}

engine::NoiseParams Tlm::define(std::string_view key, const engine::NoiseParams& def) {
  return define_kind<engine::NoiseParams>(
      *this, key, def,
      [&](const std::string& text, bool from_engine) -> std::optional<engine::NoiseParams> {
        int taken = 0;
        engine::NoiseParams np = complete_noise(string_to_noise(text), def, &taken);
        if (taken > 0) {
          warn(*this, (from_engine ? "engine setting tlm_" + std::string(key) : where(*this, key)) + " = \"" + text +
                          "\" lacks " + std::to_string(taken) + " of the 9 noise fields; they are taken from " +
                          noise_to_string(def));
          // From the engine, the world records the set it uses; its own file keeps its text.
          if (from_engine) settings.set(key, noise_to_string(np));
        } else if (from_engine) {
          settings.set(key, text);
        }
        return np;
      },
      [](const engine::NoiseParams& v) { return noise_to_string(v); }, "a noise set");
}

namespace {

bool earlier_version(std::string_view v) {
  for (const char* known : {"1.0", "1.1", "1.2", "1.3", "2.0", "2.1", "2.2"})
    if (v == known) return true;
  return false;
}

void load_current_version(engine::Api& api, Tlm& t) {
  load_noises(api, t);
  load_generate(api, t);
  load_stats(api, t);
  load_trees(api, t);
  load_plants(api, t);
  load_plant_table(api, t);
  load_functions(api, t);
  load_spawn(api, t);
}

}  // namespace

void load_settings(engine::Api& api, Tlm& t) {
  t.settings = engine::Settings(api.world_path() + "/tlm.conf");
  if (auto err = t.settings.load()) {
    // Generating with guessed values would bind the world to them; its file is left as it is.
    t.settings_readable = false;
    api.log().error("[Tolvane Mapgen] " + err->text() + "; the valley generator stays off for this world");
    api.mapgen().refuse_generation("the valley generator is off: " + err->text());
    t.settings = engine::Settings(api.world_path() + "/tlm.conf");
    return;
  }
  t.say(2, "Loading mapgen ...");
  std::string version = t.define("version", t.version);
  if (version == t.version) {
    load_current_version(api, t);
  } else if (earlier_version(version)) {
    api.log().error("[Tolvane Mapgen] This world was made by version " + version +
                    " of the valley generator, which is not available; the generator stays off for this world");
    api.mapgen().refuse_generation("the valley generator is off: version " + version + " is not available");
    return;
  } else {
    api.log().error("[Tolvane Mapgen] " + t.settings.path() + " records the unknown generator version \"" + version +
                    "\"; the generator stays off for this world");
    api.mapgen().refuse_generation("the valley generator is off: unknown version \"" + version + "\"");
    return;
  }
  engine::Api* ap = &api;
  api.world().after(0, [ap] {
    Tlm* tt = find(*ap);
    if (tt && !tt->settings.save())
      ap->log().error("[Tolvane Mapgen] could not write " + tt->settings.path());
  });
}

}  // namespace tlm
