// Curtains: a flat image on the face they hang from, one per colour word.
#include "engine/api/api.h"
#include "games/quarnish/mods/default/default.h"
#include "mods/mirrowen/mirrowen.h"
#include "mods/mirrowen/mirrowendecor/decor.h"

namespace mirrowen::decor {

using namespace engine;

namespace {

// Accepts a non-empty run of ASCII lower-case letters, digits and underscores. "rouge" passes;
// "Rouge", "dark green" and a word with an accented letter fail, since the bytes of such a letter
// lie outside the three ranges.
bool item_name_part(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

}  // namespace

// Builds the nodes under the fixed colour words and uses the getter S for the shown text and for
// extra aliases. With a getter that hands texts back unchanged, no translated alias is made.
void register_curtains(Api& api, const Translator& S) {
  const default_::Default* base = api.tables().find<default_::Default>("default");
  for (const char* colour : kCurtainColours) {
    std::string c = colour;
    std::string word = S(c);
    std::string image = "bellamoor_curtain_" + c + ".png";
    NodeDef d;
    // The format is translated before the colour is filled in, so the getter sees the constant
    // text "Curtains (%s)" and a translation can place the colour where its grammar wants it.
    d.description = fill_placeholders(S("Curtains (%s)"), {word});
    d.drawtype = DrawType::signlike;
    d.tiles = {image};
    d.inventory_image = d.wield_image = image;
    d.paramtype = ParamType::light;
    d.paramtype2 = ParamType2::wallmounted;
    d.sunlight_propagates = true;
    d.walkable = false;
    d.selection_box.type = NodeBox::Type::wallmounted;
    d.groups = {{"snappy", 3}};
    if (base && base->node_sound_leaves_defaults) d.sounds = base->node_sound_leaves_defaults({});
    api.register_node("mirrowen:curtain_" + c, std::move(d));
    // An untranslated word would make an alias from the node's name to itself. Otherwise, if S
    // turns "red" into "rouge", "mirrowen:curtain_rouge" becomes an alias of
    // "mirrowen:curtain_red".
    if (word == c) continue;
    // A persisted name must not depend on the server's language and must be a valid name.
    if (item_name_part(word))
      api.register_alias("mirrowen:curtain_" + word, "mirrowen:curtain_" + c);
    else
      api.log().warning("mirrowen: no curtain alias for the translated colour \"" + word + "\" of " + c +
                        ": not a valid item name");
  }
  // Old names take two steps, through the "mirrowendecor:" aliases that the next loop registers,
  // and use the untranslated words.
  for (const char* c : kCurtainColours)
    api.register_alias(std::string("bellamoor:curtain_") + c, std::string("mirrowendecor:curtain_") + c);
  for (const char* c : kCurtainColours)
    api.register_alias(std::string("mirrowendecor:curtain_") + c, std::string("mirrowen:curtain_") + c);
}

void load_curtain(Api& api) { register_curtains(api, translator_for(api, "mirrowen")); }

}  // namespace mirrowen::decor
