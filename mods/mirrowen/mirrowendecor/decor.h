/*
 * Keeps the colour lists as inline constexpr arrays, so that the nodes, aliases and recipes built
 * by looping over them stay in step.
 */
#pragma once
// Tables the furniture scripts share.
namespace mirrowen::decor {

// The word becomes part of item and texture names, so changing it changes persisted names; the
// name is only display text.
struct ArmchairColour {
  const char* word;
  const char* name;
};
inline constexpr ArmchairColour kArmchairColours[] = {
    {"black", "Black"}, {"yellow", "Yellow"}, {"red", "Red"}, {"violet", "Violet"}, {"blue", "Blue"},
    {"dark_green", "Dark Green"},
};

inline constexpr const char* kCurtainColours[] = {"red",        "green",  "blue",      "white", "orange",
                                                  "dark_green", "yellow", "dark_grey", "black", "violet"};

}  // namespace mirrowen::decor
