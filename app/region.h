#pragma once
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

// Generates every missing chunk that touches the box. With `lines`, prints one line per chunk and
// a closing total to standard output; on a terminal a progress line goes to standard error.
// Then stores the map. Returns 0, or 1 (with a message on standard error) when the store failed.
int generate_region(engine::Api& api, engine::Pos p1, engine::Pos p2, bool lines);

// Opens the world of the options, or prints why not; the exit code goes to `code`.
std::unique_ptr<Session> open_or_report(const Args& args, int* code);

}  // namespace app
