#pragma once
// The castle building set: its table `mirrowen` (the shape registrars) and its load function.
#include <functional>
#include <string>
#include <vector>

#include "engine/content/defs.h"

namespace engine {
class Api;
}

namespace mirrowen {

// How the six horizontal slabs of a material store their facing: `absent` (the argument not
// given) and `none` store none, `keeps` stores the facing the slab was placed with.
enum class FacingMode { absent, none, keeps };

// Arguments common to every registrar: namespace, sub-name, full block, groups, textures.
struct Material {
  std::string modname, subname, recipeitem;
  engine::Groups groups;
  std::vector<engine::Tile> images;
};

using FamilyFn = std::function<void(const Material&, const std::string& description, const std::string& drop_subname)>;

struct Mirrowen {
  FamilyFn register_stair, register_panel, register_micro;
  std::function<void(const Material&, const std::string& description, const std::string& drop_subname, FacingMode)>
      register_slab;
  std::function<void(const Material&, const std::string& desc_stair, const std::string& desc_slab,
                     const std::string& desc_panel, const std::string& desc_micro, const std::string& drop_subname,
                     FacingMode)>
      register_stair_and_slab_and_panel_and_micro;
};

// A text getter: the translation package's, or one that hands every text back.
using Translator = std::function<std::string(const std::string&)>;
// The optional translation package's table, when one is enabled under the name `lexavan`.
struct Lexavan {
  std::function<Translator(const std::string& modname)> Getter;
};
Translator translator_for(engine::Api& api, const std::string& modname);

void load(engine::Api& api);

// The scripts of the start-up, in the order it runs them.
namespace decor {
void load_nightstand(engine::Api& api);
void load_armchair(engine::Api& api);
void load_torch(engine::Api& api);
void load_curtain(engine::Api& api);
void load_crafts(engine::Api& api);
void load_furniture_recipes(engine::Api& api);
// The curtains under a given getter (the curtain script passes its own).
void register_curtains(engine::Api& api, const Translator& S);
// Fills each "%s" of `format` with the next argument, in one pass: placeholders without an
// argument stay as they are, arguments without a placeholder are dropped.
std::string fill_placeholders(const std::string& format, const std::vector<std::string>& args);
}  // namespace decor

void define_shape_functions(engine::Api& api, Mirrowen& m);  // the four family registrars
void load_nodes(engine::Api& api);                          // the castle blocks
void load_registration(engine::Api& api, Mirrowen& m);      // the four-family registrar, 22 materials
void load_aliases(engine::Api& api);

}  // namespace mirrowen
