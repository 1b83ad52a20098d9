// Writes the biome pack's schematic files: solvenna_schematics OUTDIR
#include <cstdio>
#include <filesystem>
#include <string>

#include "mods/solvenna/shapes.h"

// Returns 2 for a wrong argument count and 1 for a missing folder or failed write, so scripts can
// tell them apart.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: solvenna_schematics OUTDIR\n");
    return 2;
  }
  std::error_code ec;
  // With ec, a failed lookup gives false instead of throwing.
  if (!std::filesystem::is_directory(argv[1], ec)) {
    std::fprintf(stderr, "solvenna_schematics: %s is not a folder\n", argv[1]);
    return 1;
  }
  std::string err;
  if (!solvenna::write_schematics(argv[1], &err)) {
    std::fprintf(stderr, "solvenna_schematics: %s\n", err.c_str());
    return 1;
  }
  return 0;
}
