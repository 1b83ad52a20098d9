// Schematic files: never a crash, and a schematic that decodes encodes and decodes the same. An
// input starting with 'P' holds the file with its cells uncompressed after the names (no length
// field): it is compressed here, so that the fuzzer reaches the cell reader past zlib's checks.
#include <cstdlib>
#include <optional>

#include "engine/map/compress.h"
#include "engine/mapgen/schematic.h"
#include "tests/fuzz/fuzz_common.h"

namespace {

// The file form of a 'P' input; nothing when its header is cut short.
std::optional<std::string> wrapped(std::string_view in) {
  auto u16 = [&](size_t at) { return (size_t)(uint8_t)in[at] | (size_t)(uint8_t)in[at + 1] << 8; };
  size_t at = 4 + 2 + 6;  // magic, version, size
  if (in.size() < at) return std::nullopt;
  at += u16(8);  // a chance per layer
  if (in.size() < at + 2) return std::nullopt;
  size_t names = u16(at);
  at += 2;
  for (size_t i = 0; i < names; ++i) {
    if (in.size() < at + 2) return std::nullopt;
    at += 2 + u16(at);
  }
  if (in.size() < at) return std::nullopt;
  std::string body;
  engine::deflate_append(in.substr(at), body);
  std::string out(in.substr(0, at));
  for (int s = 0; s < 32; s += 8) out.push_back((char)(body.size() >> s));
  return out + body;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::quiet();
  std::string_view in = fuzz::text(data, size);
  std::optional<std::string> file;
  if (!in.empty() && in[0] == 'P') {
    file = wrapped(in.substr(1));
    if (!file) return 0;
    in = *file;
  }
  std::string err;
  auto s = engine::decode_schematic(in, &err);
  if (!s) return 0;
  auto bytes = engine::encode_schematic(*s, &err);
  if (!bytes) std::abort();
  auto again = engine::decode_schematic(*bytes, &err);
  if (!again || !(*again == *s)) std::abort();
  return 0;
}
