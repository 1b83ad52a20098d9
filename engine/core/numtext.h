#pragma once
// Number and position text as the engine writes it everywhere (forms, logs, settings files).
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/pos.h"

namespace engine {

// Shortest decimal form with at most 14 significant digits, no trailing zeros, no point for
// whole numbers: 0 -> "0", 4.85 -> "4.85", 0.1 + 0.2 -> "0.3", 2.5e-7 -> "2.5e-07".
std::string fmt_num(double v);

// "(x,y,z)" with each coordinate in fmt_num form.
std::string pos_to_string(Pos p);
std::string pos_to_string(Vec3 p);

// Strict parsers for outside input: the whole text must be the number (surrounding blanks allowed).
std::optional<double> parse_number(std::string_view s);
std::optional<long long> parse_int(std::string_view s);
// "x,y,z" or "(x,y,z)", whole numbers.
std::optional<Pos> parse_pos(std::string_view s);
std::optional<Vec3> parse_vec(std::string_view s);

std::string_view trim(std::string_view s);

}  // namespace engine
