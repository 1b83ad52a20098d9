// The per-world settings store on tlm.conf, `define`, the noise texts, and the choice of the
// generator version that the world recorded.
#include <algorithm>
#include <cmath>

#include "engine/api/api.h"
#include "engine/core/numtext.h"
#include "engine/mapgen/mapgen.h"
#include "engine/world/world.h"
#include "mods/tolvane_mapgen/tlm.h"

namespace tlm {

// Decides the settings a world generates with and starts the loader of its version. load_settings
// reads tlm.conf, defines the version, finds it in kVersions and runs its loader. The define
// overloads share define_kind, which looks for a key in the store, then among the engine settings,
// then takes the default. Noise sets travel as text: string_to_noise splits it, complete_noise
// fills gaps from a fallback and noise_in_range rejects what cannot be sampled. The store is saved
// by a delayed call, which is scheduled only when the file could be read and the version is known.
std::string noise_to_string(const engine::NoiseParams& np) {
  using engine::fmt_num;
  // string_to_noise tells the fields apart by position alone, so this order must match the indexes
  // used in complete_noise; brackets and commas are mere separators to it.
  return fmt_num(np.offset) + ", " + fmt_num(np.scale) + ", (" + fmt_num(np.spread.x) + "," + fmt_num(np.spread.y) +
         "," + fmt_num(np.spread.z) + "), " + fmt_num((double)np.seed) + ", " + fmt_num(np.octaves) + ", " +
         fmt_num(np.persistence) + ", " + fmt_num(np.lacunarity);
}

NoiseFields string_to_noise(std::string_view text) {
  NoiseFields out;
  size_t n = 0, i = 0;
  auto number_char = [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e'; };
  // Reading stops after the last field, so further numbers in the text are ignored.
  while (i < text.size() && n < out.size()) {
    if (!number_char(text[i])) {
      ++i;
      continue;
    }
    size_t start = i;
    while (i < text.size() && number_char(text[i])) ++i;
    // A run that does not parse takes no slot, so the numbers after it move one field forward.
    if (auto v = engine::parse_number(text.substr(start, i - start))) out[n++] = *v;
  }
  return out;
}

bool noise_in_range(const engine::NoiseParams& np) {
  // The finest octave's lattice coordinate at the far edge of the map must stay an exact whole
  // number in a double; beyond that the sampling's conversions overflow.
  constexpr double kFarthest = 62000, kMaxCell = 1e12;
  // The smallest spread gives the largest lattice coordinate, so testing it covers the other two
  // axes.
  const double spread = std::min({np.spread.x, np.spread.y, np.spread.z});
  if (!(spread > 0) || !std::isfinite(np.offset) || !std::isfinite(np.scale) || !std::isfinite(np.persistence) ||
      !std::isfinite(np.lacunarity))
    return false;
  double cell = kFarthest / spread;
  // With a lacunarity below 1 the later octaves are no finer than the first, so the factor is held
  // at 1 and the first octave decides.
  const double lac = std::max(std::fabs(np.lacunarity), 1.0);
  // With spread 100 the first cell is 620. At lacunarity 2, 31 octaves give about 6.7e11 and pass,
  // while 32 give about 1.3e12 and fail. Stopping once the limit is passed keeps the product from
  // growing on.
  for (int k = 1; k < np.octaves && cell <= kMaxCell; ++k) cell *= lac;
  return cell <= kMaxCell;
}

engine::NoiseParams complete_noise(const NoiseFields& f, const engine::NoiseParams& fallback, int* taken,
                                   std::vector<std::string>* out_of_range) {
  engine::NoiseParams np = fallback;
  int missing = 0;
  static const char* const kNames[] = {"offset", "scale",  "spread x",    "spread y",  "spread z",
                                       "seed",   "octaves", "persistence", "lacunarity"};
  // The validity test must come before the cast, because converting a double that does not fit an
  // integer type is undefined. A field that fails keeps the fallback's value, already copied into
  // np.
  auto take = [&](int k, auto& field, auto valid) {
    if (f[k] && valid(*f[k])) {
      field = static_cast<std::decay_t<decltype(field)>>(*f[k]);
      return;
    }
    // Absent and unusable fields are both counted here; the caller gets the absent ones by
    // subtracting the length of out_of_range.
    ++missing;
    // There but unusable is not the same as absent: the message says which.
    if (f[k] && out_of_range) out_of_range->push_back(kNames[k]);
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

void SettingsStore::warn(const std::string& s) const { api_->log().warning("[Tolvane Mapgen] " + s); }

std::string SettingsStore::where(std::string_view key) const { return settings.path() + ": " + std::string(key); }

// `convert` gives the value of a text, or nothing when the text cannot be read as that kind;
// `text_of` gives the text that records a value.
template <class T, class Convert, class TextOf>
T SettingsStore::define_kind(std::string_view key, const T& def, Convert convert, TextOf text_of,
                             std::string_view kind) {
  SettingsStore& t = *this;
  // The world's own text comes first, so once a key is saved, changing the engine setting no
  // longer affects this world.
  if (auto text = t.settings.get(key)) {
    if (auto v = convert(*text, false)) return *v;
    // The recorded text stays as it is: the world's file is never rewritten behind its owner.
    warn(where(key) + " = \"" + *text + "\" is not " + std::string(kind) + "; using " + text_of(def));
    return def;
  }
  std::string engine_key = "tlm_" + std::string(key);
  if (auto text = api_->settings().get(engine_key)) {
    // With true as its second argument, convert itself records the engine's value in the store;
    // define_kind records only defaults.
    if (auto v = convert(*text, true)) return *v;
    warn("engine setting " + engine_key + " = \"" + *text + "\" is not " + std::string(kind) + "; using " +
                text_of(def));
    // Recording the default means that, once saved, the next start finds the key in the store and
    // does not reach the bad engine text again.
    t.settings.set(key, text_of(def));
    return def;
  }
  t.settings.set(key, text_of(def));
  return def;
}

std::string SettingsStore::define(std::string_view key, const std::string& def) {
  return define_kind<std::string>(
      key, def,
      [&](const std::string& text, bool from_engine) -> std::optional<std::string> {
        // Every text is acceptable here, so the default is used only when neither the store nor
        // the engine has the key.
        if (from_engine) settings.set(key, text);
        return text;
      },
      [](const std::string& v) { return v; }, "a text");
}

double SettingsStore::define(std::string_view key, double def) {
  return define_kind<double>(
      key, def,
      [&](const std::string& text, bool from_engine) -> std::optional<double> {
        auto v = engine::parse_number(text);
        if (v && from_engine) settings.set(key, text);  // the engine's text, unchanged
        return v;
      },
      [](double v) { return engine::fmt_num(v); }, "a number");
}

double SettingsStore::define(std::string_view key, double def, double lo, double hi) {
  return define_kind<double>(
      key, def,
      [&](const std::string& text, bool from_engine) -> std::optional<double> {
        auto v = engine::parse_number(text);
        // Both bounds are allowed values: with hi = 10, "10" is taken and "10.5" gives the
        // default.
        if (!v || *v < lo || *v > hi) return std::nullopt;
        if (from_engine) settings.set(key, text);
        return v;
      },
      [](double v) { return engine::fmt_num(v); },
      "a number from " + engine::fmt_num(lo) + " to " + engine::fmt_num(hi));
}

bool SettingsStore::define(std::string_view key, bool def) {
  return define_kind<bool>(
      key, def,
      [&](const std::string& text, bool from_engine) -> std::optional<bool> {
        auto v = engine::Settings::parse_bool(text);
        // The value is recorded through set_bool and not as the engine's text, unlike the numbers.
        if (v && from_engine) settings.set_bool(key, *v);
        return v;
      },
      [](bool v) { return std::string(v ? "true" : "false"); }, "true or false");
}

engine::NoiseParams SettingsStore::define(std::string_view key, const engine::NoiseParams& def) {
  return define_kind<engine::NoiseParams>(
      key, def,
      [&](const std::string& text, bool from_engine) -> std::optional<engine::NoiseParams> {
        int taken = 0;
        std::vector<std::string> out_of_range;
        // This conversion always returns a set, so the "is not a noise set" warning in define_kind
        // is not reached and the warnings are given here.
        engine::NoiseParams np = complete_noise(string_to_noise(text), def, &taken, &out_of_range);
        // The check needs the completed set, because a spread from the text can be too fine only
        // in combination with octaves from the default.
        if (!noise_in_range(np)) {
          warn((from_engine ? "engine setting tlm_" + std::string(key) : where(key)) + " = \"" + text +
               "\" makes a noise finer than the engine can sample; using " + noise_to_string(def));
          if (from_engine) settings.set(key, noise_to_string(def));
          return def;
        }
        if (taken > 0) {
          std::string what;
          for (const std::string& name : out_of_range) what += (what.empty() ? "" : ", ") + name;
          if (!what.empty()) what += " out of range";
          // For "1, 2, (0,50,50)" spread x is out of range and four fields are absent: taken is 5,
          // absent is 5 - 1 = 4, and the message reads "spread x out of range; lacks 4 of the 9
          // noise fields".
          const int absent = taken - (int)out_of_range.size();
          if (absent > 0)
            what += (what.empty() ? "" : "; ") + std::string("lacks ") + std::to_string(absent) + " of the 9 noise fields";
          warn((from_engine ? "engine setting tlm_" + std::string(key) : where(key)) + " = \"" + text + "\": " + what +
               "; taken from " + noise_to_string(def));
          // From the engine, the world records the set it uses; its own file keeps its text.
          if (from_engine) settings.set(key, noise_to_string(np));
        } else if (from_engine) {
          // A complete engine text is recorded as written, not reformatted.
          settings.set(key, text);
        }
        return np;
      },
      [](const engine::NoiseParams& v) { return noise_to_string(v); }, "a noise set");
}

namespace {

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

// The minor version is a template argument so that each instance has the plain two-argument
// signature that kVersions stores.
template <int Minor>
void load_early_version(engine::Api& api, Tlm& t) {
  load_early(api, t, Minor);
}
template <int Minor>
void load_later_version(engine::Api& api, Tlm& t) {
  load_later(api, t, Minor);
}

// Names are compared as exact text, so "2.0" is found and "2" is not. The order here is also the
// order of the known versions in the error message.
constexpr VersionInfo kVersions[] = {
    {"1.0", load_early_version<0>}, {"1.1", load_early_version<1>}, {"1.2", load_early_version<2>},
    {"1.3", load_early_version<3>}, {"2.0", load_later_version<0>}, {"2.1", load_later_version<1>},
    {"2.2", load_later_version<2>}, {"2.3", load_current_version},
};

}  // namespace

const VersionInfo* find_version(std::string_view name) {
  for (const VersionInfo& v : kVersions)
    if (name == v.name) return &v;
  return nullptr;
}

void load_settings(engine::Api& api, Tlm& t) {
  t.settings = engine::Settings(api.world_path() + "/tlm.conf");
  if (auto err = t.settings.load()) {
    // Generating with guessed values would bind the world to them: the command stops, as for
    // any malformed world file, and the file is left as it is.
    t.settings_readable = false;
    api.report_load_error(err->text());
    api.mapgen().refuse_generation("the valley generator is off: " + err->text());
    // A fresh store drops whatever the failed load may have left in the old one.
    t.settings = engine::Settings(api.world_path() + "/tlm.conf");
    return;
  }
  t.say(2, "Loading mapgen ...");
  // t.version serves as the default, so a world without a recorded version gets it written down
  // and keeps it from then on.
  std::string version = t.define("version", t.version);
  const VersionInfo* info = find_version(version);
  if (info) {
    // The version is set before the loader runs, so the loader sees the one the world uses.
    t.version = version;
    info->load(api, t);
  } else {
    // No generator can run this world: loading stops, as for a malformed file, and the file
    // stays as it is (the save below is never scheduled).
    std::string known;
    for (const VersionInfo& v : kVersions) known += std::string(known.empty() ? "" : ", ") + v.name;
    const std::string what = "unknown valley generator version \"" + version + "\" (known: " + known + ")";
    // A version that came from the engine setting has no line in the world's file, so the message
    // names tlm_version instead.
    const int line = t.settings.line_of("version");
    api.report_load_error(line > 0 ? engine::ParseError{t.settings.path(), line, what}.text()
                                   : "engine setting tlm_version: " + what);
    api.mapgen().refuse_generation("the valley generator is off: " + what);
    return;
  }
  engine::Api* ap = &api;
  // The delay lets keys defined after this function returns, but before the call runs, reach the
  // file too. The Tlm is looked up again at that time, and nothing is saved if it is gone.
  api.world().after(0, [ap] {
    Tlm* tt = find(*ap);
    if (tt && !tt->settings.save())
      ap->log().error("[Tolvane Mapgen] could not write " + tt->settings.path());
  });
}

}  // namespace tlm
