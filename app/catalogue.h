#pragma once
// The explicit catalogue of packages compiled into the binary.
#include <string>
#include <vector>

#include "engine/api/package.h"

namespace app {

const std::vector<engine::CatalogueEntry>& catalogue();
// Packages a new world enables when none are asked for.
std::vector<std::string> default_packages();

}  // namespace app
