#pragma once
// Big-endian byte writer and a bounds-checked reader for stored data. The reader never reads
// past its input: the first problem is kept as the reason, and every later read yields zero.
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine::bytes {

class Writer {
 public:
  void u8(uint8_t v) { out_.push_back((char)v); }
  void u16(uint16_t v) { u8((uint8_t)(v >> 8)); u8((uint8_t)v); }
  void u32(uint32_t v) { u16((uint16_t)(v >> 16)); u16((uint16_t)v); }
  void u64(uint64_t v) { u32((uint32_t)(v >> 32)); u32((uint32_t)v); }
  void f64(double v) { u64(std::bit_cast<uint64_t>(v)); }  // the exact bits
  void str(std::string_view s) { u32((uint32_t)s.size()); out_.append(s); }
  void raw(std::string_view s) { out_.append(s); }
  // Room for n bytes written in place, for bulk data.
  char* grow(size_t n) {
    out_.resize(out_.size() + n);
    return out_.data() + out_.size() - n;
  }
  std::string& data() { return out_; }

 private:
  std::string out_;
};

class Reader {
 public:
  explicit Reader(std::string_view d) : d_(d) {}

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  // Keeps the first reason only: later ones are consequences of it.
  bool fail(std::string why) {
    if (error_.empty()) error_ = std::move(why);
    return false;
  }
  size_t remaining() const { return d_.size() - at_; }
  bool at_end() const { return at_ == d_.size(); }

  std::string_view take(size_t n) {
    if (!ok()) return {};
    if (n > remaining()) {
      fail("data ends early (at byte " + std::to_string(at_) + ")");
      return {};
    }
    std::string_view s = d_.substr(at_, n);
    at_ += n;
    return s;
  }
  uint8_t u8() {
    std::string_view s = take(1);
    return s.empty() ? 0 : (uint8_t)s[0];
  }
  uint16_t u16() { uint16_t a = u8(); return (uint16_t)((a << 8) | u8()); }
  uint32_t u32() { uint32_t a = u16(); return (a << 16) | u16(); }
  uint64_t u64() { uint64_t a = u32(); return (a << 32) | u32(); }
  double f64() { return std::bit_cast<double>(u64()); }
  std::string str() { return std::string(take(u32())); }
  // A count of records each at least `min_size` bytes long: one the rest cannot hold is corrupt,
  // so a damaged count never makes us reserve or loop over billions of records.
  uint32_t count(size_t min_size, std::string_view what) {
    uint32_t n = u32();
    if (ok() && (uint64_t)n * min_size > remaining()) {
      fail(std::string(what) + " count " + std::to_string(n) + " exceeds the data");
      return 0;
    }
    return n;
  }

 private:
  std::string_view d_;
  size_t at_ = 0;
  std::string error_;
};

}  // namespace engine::bytes
