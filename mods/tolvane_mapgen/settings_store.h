#pragma once
// The per-world settings of the valley generator on <world>/tlm.conf.
#include <string>
#include <string_view>

#include "engine/core/settings.h"
#include "engine/mapgen/noise.h"

namespace engine {
class Api;
}

namespace tlm {

class SettingsStore {
 public:
  explicit SettingsStore(engine::Api& api) : api_(&api) {}
  // The per-world store on <world>/tlm.conf. `define` looks a key up in the store, then in the
  // engine setting tlm_<key>, then takes the default, and records what it used.
  engine::Settings settings;
  bool settings_readable = true;  // false: the file could not be parsed and is left alone
  std::string define(std::string_view key, const std::string& def);
  std::string define(std::string_view key, const char* def) { return define(key, std::string(def)); }
  double define(std::string_view key, double def);
  double define(std::string_view key, int def) { return define(key, (double)def); }
  // A number from lo to hi; one outside (or a text that is no number) gives the default with a
  // warning, and the world's own text stays.
  double define(std::string_view key, double def, double lo, double hi);
  bool define(std::string_view key, bool def);
  engine::NoiseParams define(std::string_view key, const engine::NoiseParams& def);

 private:
  // Every kind follows the same three steps; the kinds differ in how a text becomes a value.
  template <class T, class Convert, class TextOf>
  T define_kind(std::string_view key, const T& def, Convert convert, TextOf text_of, std::string_view kind);
  void warn(const std::string& s) const;
  std::string where(std::string_view key) const;
  engine::Api* api_;
};

}  // namespace tlm
