#pragma once
// The pack's sixteen schematic files, drawn from compact tables of trunks, crowns and fruit: the
// trees (each 2 * offset + 1 wide in x and z, its trunk in cell (offset, 0, offset), as the
// saplings expect), the huge mushroom and the two lava craters (standing on the ground, their
// lava inside a closed rim).
#include <string>
#include <utility>
#include <vector>

#include "engine/mapgen/schematic.h"

namespace solvenna {

// The files' names (without ".mts") and their contents, in a fixed order.
std::vector<std::pair<std::string, engine::Schematic>> build_schematics();
// Writes every file into `dir` (which must exist); false with `err` on the first failure.
bool write_schematics(const std::string& dir, std::string* err);

}  // namespace solvenna
