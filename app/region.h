#pragma once
#include <cstdio>
// What the region commands (generate, render, count) share: corner arguments and generating a
// box with one line per chunk.
#include <optional>
#include <string>

#include "app/cli.h"
#include "engine/core/pos.h"

namespace app {

// Coordinates the region commands accept, in nodes, on every axis.
constexpr int kRegionLimit = 31000;

// "X,Y,Z" within the limit; an error text otherwise.
std::optional<std::string> parse_corner3(const Args& args, const std::string& option, engine::Pos* out);
// "X,Z" within the limit; an error text otherwise.
std::optional<std::string> parse_corner2(const Args& args, const std::string& option, int* x, int* z);

// Parses the arguments of a region command: the world options, --from and --to as X,Y,Z and
// `extra` options with values; no positional arguments. Gives the box ordered, or an error text.
std::optional<std::string> parse_box_command(int argc, char** argv, const std::string& command,
                                             const std::set<std::string>& extra, Args* args, engine::Pos* lo,
                                             engine::Pos* hi);

// Generates every missing chunk that touches the box. With `lines`, prints one line per chunk and
// a closing total to standard output; on a terminal a progress line goes to standard error.
// Then stores the map. Returns 0, or 1 (with a message on standard error naming each chunk) when
// the store failed or a chunk failed; the chunks that did not fail are stored either way.
// The total is wall time (chunks run side by side on several threads). `generated` (may be null)
// receives the number of chunks generated.
// With `lines`, a damaged block (kept as stored) in the box is one more line and makes it 1.
int generate_region(engine::Api& api, engine::Pos p1, engine::Pos p2, bool lines, int* generated = nullptr);

// The damaged blocks found so far whose nodes meet the box: each printed to `out` as
// "damaged block (x,y,z): <what>". Returns how many.
int report_damaged_in_box(engine::Api& api, engine::Pos p1, engine::Pos p2, FILE* out, const char* what);

}  // namespace app
