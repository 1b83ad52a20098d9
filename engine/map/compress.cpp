#include "engine/map/compress.h"

#include <zlib.h>
#include <zstd.h>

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

// Level 1 with the frame's checksum: a flipped byte is found as damage, never read as nodes.
struct ZstdCompressor {
  ZSTD_CCtx* c = ZSTD_createCCtx();
  ZstdCompressor() {
    if (!c) throw std::bad_alloc();
    ZSTD_CCtx_setParameter(c, ZSTD_c_compressionLevel, 1);
    ZSTD_CCtx_setParameter(c, ZSTD_c_checksumFlag, 1);
  }
  ~ZstdCompressor() { ZSTD_freeCCtx(c); }
};

struct ZstdDecompressor {
  ZSTD_DCtx* d = ZSTD_createDCtx();
  ZstdDecompressor() {
    if (!d) throw std::bad_alloc();
  }
  ~ZstdDecompressor() { ZSTD_freeDCtx(d); }
};

}  // namespace

void zstd_append(std::string_view in, std::string& out) {
  thread_local ZstdCompressor z;
  // Into a scratch buffer kept per thread: sizing `out` to the bound would clear it every time.
  thread_local std::string scratch;
  size_t bound = ZSTD_compressBound(in.size());
  if (scratch.size() < bound) scratch.resize(bound);
  size_t n = ZSTD_compress2(z.c, scratch.data(), bound, in.data(), in.size());
  if (ZSTD_isError(n)) throw std::bad_alloc();
  out.append(scratch, 0, n);
}

std::optional<std::string> unzstd_exact(std::string_view in, size_t size, std::string* err) {
  thread_local ZstdDecompressor z;
  // The frame must say how long it is, and say the length the header promised.
  unsigned long long declared = ZSTD_getFrameContentSize(in.data(), in.size());
  if (declared == ZSTD_CONTENTSIZE_ERROR || declared == ZSTD_CONTENTSIZE_UNKNOWN) {
    *err = "compressed data is damaged (not a whole zstd frame)";
    return std::nullopt;
  }
  if (declared != size) {
    *err = "compressed data has the wrong length";
    return std::nullopt;
  }
  if (ZSTD_findFrameCompressedSize(in.data(), in.size()) != in.size()) {
    *err = "compressed data has the wrong length";
    return std::nullopt;
  }
  std::string out(size, '\0');
  ZSTD_DCtx_reset(z.d, ZSTD_reset_session_only);
  size_t n = ZSTD_decompressDCtx(z.d, out.data(), out.size(), in.data(), in.size());
  if (ZSTD_isError(n)) {
    *err = std::string("compressed data is damaged (") + ZSTD_getErrorName(n) + ")";
    return std::nullopt;
  }
  if (n != size) {
    *err = "compressed data has the wrong length";
    return std::nullopt;
  }
  return out;
}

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
