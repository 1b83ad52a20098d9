#include "engine/map/compress.h"

#include <zlib.h>

#include <new>

namespace engine {

namespace {

// Setting up a zlib stream costs more than compressing a whole block, so each thread keeps one
// of each kind and resets it between uses.
struct Deflater {
  z_stream s{};
  // Level 1: blocks are mostly runs of a few ids, where higher levels gain little and cost much.
  Deflater() {
    if (deflateInit(&s, 1) != Z_OK) throw std::bad_alloc();
  }
  ~Deflater() { deflateEnd(&s); }
};

struct Inflater {
  z_stream s{};
  Inflater() {
    if (inflateInit(&s) != Z_OK) throw std::bad_alloc();
  }
  ~Inflater() { inflateEnd(&s); }
};

}  // namespace

void deflate_append(std::string_view in, std::string& out) {
  thread_local Deflater d;
  deflateReset(&d.s);
  size_t start = out.size();
  out.resize(start + deflateBound(&d.s, in.size()));
  d.s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  d.s.avail_in = (uInt)in.size();
  d.s.next_out = reinterpret_cast<Bytef*>(out.data() + start);
  d.s.avail_out = (uInt)(out.size() - start);
  // With the bound reserved, finishing in one call is guaranteed.
  if (deflate(&d.s, Z_FINISH) != Z_STREAM_END) throw std::bad_alloc();
  out.resize(out.size() - d.s.avail_out);
}

std::optional<std::string> inflate_exact(std::string_view in, size_t size, std::string* err) {
  thread_local Inflater f;
  inflateReset(&f.s);
  std::string out(size, '\0');
  f.s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  f.s.avail_in = (uInt)in.size();
  f.s.next_out = reinterpret_cast<Bytef*>(out.data());
  f.s.avail_out = (uInt)size;
  int rc = inflate(&f.s, Z_FINISH);
  if (rc == Z_STREAM_END && f.s.avail_out == 0 && f.s.avail_in == 0) return out;
  if (rc == Z_STREAM_END || rc == Z_BUF_ERROR || rc == Z_OK)
    *err = "compressed data has the wrong length";
  else
    *err = std::string("compressed data is damaged (") + (f.s.msg ? f.s.msg : zError(rc)) + ")";
  return std::nullopt;
}

}  // namespace engine
