#pragma once
// Compressed streams for stored data: zlib (RFC 1950) and zstd frames.
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Appends one zlib stream holding `in` to `out`.
void deflate_append(std::string_view in, std::string& out);
// The `size` bytes that `in` inflates to; nothing (and `err` says why) unless `in` is exactly one
// whole stream of that length.
std::optional<std::string> inflate_exact(std::string_view in, size_t size, std::string* err);

// Appends one zstd frame holding `in` to `out`.
void zstd_append(std::string_view in, std::string& out);
// As inflate_exact, for one zstd frame.
std::optional<std::string> unzstd_exact(std::string_view in, size_t size, std::string* err);

}  // namespace engine
