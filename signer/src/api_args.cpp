/*
 * Turns the byte buffer of a call into tagged values, then hands them out one at a time as checked
 * C++ types. decode_args runs a Decoder over the buffer; ArgReader walks the resulting vector by
 * reference, so that vector has to outlive the reader. The typed readers share one position, which
 * next() advances, so they must be called in argument order. A failed read returns a placeholder
 * such as zero or an empty string, so results count only once failed() has been checked.
 */
#include "api_args.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace quarvel::signer::api {

namespace {

constexpr double kMaxSafeInteger = 9007199254740991.0;
constexpr int kMaxDepth = 2;  // the argument list and a memo array inside it

// Cursor over a borrowed buffer. Each read compares its need with the bytes left before touching
// them. A false return can leave the output partly filled, so the caller drops the whole decode.
class Decoder {
 public:
  Decoder(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}

  bool value(JsArg& out, int depth) {
    if (p_ >= end_) return false;
    const std::uint8_t tag = *p_++;
    if (tag > static_cast<std::uint8_t>(ArgKind::Other)) return false;
    out.kind = static_cast<ArgKind>(tag);
    switch (out.kind) {
      case ArgKind::Number: {
        if (end_ - p_ < 8) return false;
        // Copied with memcpy because the payload can start at any address. The bytes are taken in
        // machine order, so the machine has to be little-endian like the encoding.
        std::memcpy(&out.number, p_, 8);
        p_ += 8;
        return true;
      }
      case ArgKind::String: {
        std::uint32_t n;
        if (!u32(n) || static_cast<std::size_t>(end_ - p_) < n) return false;
        out.text.assign(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        return true;
      }
      case ArgKind::Array: {
        std::uint32_t n;
        // Arguments start at depth 1, so an array there may hold values, read at depth 2, where a
        // further array is refused. The count is checked before the resize.
        if (depth >= kMaxDepth || !u32(n) || n > kMaxEncodedArrayItems) return false;
        out.items.resize(n);
        for (auto& item : out.items)
          if (!value(item, depth + 1)) return false;
        return true;
      }
      default:
        return true;
    }
  }

  bool at_end() const { return p_ == end_; }

  bool u32(std::uint32_t& out) {
    if (end_ - p_ < 4) return false;
    out = static_cast<std::uint32_t>(p_[0]) | static_cast<std::uint32_t>(p_[1]) << 8 |
          static_cast<std::uint32_t>(p_[2]) << 16 | static_cast<std::uint32_t>(p_[3]) << 24;
    p_ += 4;
    return true;
  }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

}  // namespace

std::optional<std::vector<JsArg>> decode_args(const std::uint8_t* data, std::size_t size) {
  Decoder d(data, size);
  std::uint32_t count;
  // A value takes at least its tag byte, so a count above the buffer size cannot be true and is
  // refused before the vector is sized.
  if (!d.u32(count) || count > size) return std::nullopt;
  std::vector<JsArg> args(count);
  for (auto& a : args)
    if (!d.value(a, 1)) return std::nullopt;
  if (!d.at_end()) return std::nullopt;
  return args;
}

void ArgReader::fail(std::string_view reason) {
  if (failed_) return;
  failed_ = true;
  error_ = "invalid signer arguments";
  if (!reason.empty()) {
    error_ += ": ";
    error_ += reason;
  }
}

void ArgReader::fail_text(std::string text) {
  if (failed_) return;
  failed_ = true;
  error_ = std::move(text);
}

const JsArg* ArgReader::next() {
  if (failed_) return nullptr;
  if (pos_ >= args_.size()) {
    fail("");
    return nullptr;
  }
  return &args_[pos_++];
}

std::optional<std::int64_t> ArgReader::read_integer() {
  const JsArg* a = next();
  if (!a) return std::nullopt;
  if (a->kind != ArgKind::Number) {
    fail("expected number");
    return std::nullopt;
  }
  // NaN compares false with the limit, hence the separate isfinite test. The bound also keeps the
  // cast to int64 defined. Fractions are dropped, not refused: 2.9 reads as 2 and -2.9 as -2.
  if (!std::isfinite(a->number) || std::fabs(a->number) > kMaxSafeInteger) {
    fail("expected safe integer");
    return std::nullopt;
  }
  return static_cast<std::int64_t>(std::trunc(a->number));
}

std::int64_t ArgReader::integer() {
  return read_integer().value_or(0);
}

// Unsigned readers refuse negative values as well: a negative number never wraps into a large one.
std::uint8_t ArgReader::u8() {
  auto v = read_integer();
  if (!v) return 0;
  if (*v < 0 || *v > 255) {
    fail("uint8 overflow");
    return 0;
  }
  return static_cast<std::uint8_t>(*v);
}

std::uint16_t ArgReader::u16() {
  auto v = read_integer();
  if (!v) return 0;
  if (*v < 0 || *v > 65535) {
    fail("uint16 overflow");
    return 0;
  }
  return static_cast<std::uint16_t>(*v);
}

std::uint32_t ArgReader::u32() {
  auto v = read_integer();
  if (!v) return 0;
  if (*v < 0 || *v > 4294967295LL) {
    fail("uint32 overflow");
    return 0;
  }
  return static_cast<std::uint32_t>(*v);
}

std::int16_t ArgReader::i16() {
  auto v = read_integer();
  if (!v) return 0;
  if (*v < -32768 || *v > 32767) {
    fail("int16 overflow");
    return 0;
  }
  return static_cast<std::int16_t>(*v);
}

bool ArgReader::boolean() {
  const JsArg* a = next();
  if (!a) return false;
  if (a->kind == ArgKind::True) return true;
  if (a->kind != ArgKind::False) fail("expected boolean");
  return false;
}

std::string ArgReader::text() {
  const JsArg* a = next();
  if (!a) return {};
  // Tested before the general kind check so that a LongString reports its length, not a wrong
  // type. The limit counts bytes, not characters.
  if (a->kind == ArgKind::LongString ||
      (a->kind == ArgKind::String && a->text.size() > kMaxTextBytes)) {
    fail("string too long");
    return {};
  }
  if (a->kind != ArgKind::String) {
    fail("expected string");
    return {};
  }
  return a->text;
}

// Stricter than the integer readers: a fractional element is refused instead of truncated. On
// failure the result may hold the elements read so far.
std::vector<std::uint8_t> ArgReader::memo() {
  std::vector<std::uint8_t> out(32, 0);
  const JsArg* a = next();
  if (!a) return out;
  if (a->kind != ArgKind::Array || a->items.size() > 32) {
    fail("memo must be an array of at most 32 bytes");
    return out;
  }
  for (std::size_t i = 0; i < a->items.size(); ++i) {
    const JsArg& b = a->items[i];
    if (b.kind != ArgKind::Number || !std::isfinite(b.number) || std::trunc(b.number) != b.number) {
      fail("expected integer byte");
      return out;
    }
    if (b.number < 0 || b.number > 255) {
      fail("uint8 overflow");
      return out;
    }
    out[i] = static_cast<std::uint8_t>(b.number);
  }
  return out;
}

std::optional<std::int64_t> ArgReader::read_decimal(const char* name, std::string_view overflow) {
  const std::string t = text();
  if (failed_) return std::nullopt;
  std::int64_t v = 0;
  switch (parse_i64_decimal(t, v)) {
    case DecimalError::None:
      return v;
    case DecimalError::NotInteger:
      fail_text(std::string(name) + " is not an integer");
      return std::nullopt;
    case DecimalError::OutOfRange:
      fail(overflow);
      return std::nullopt;
  }
  return std::nullopt;
}

std::int64_t ArgReader::integer_text(const char* name) {
  return read_decimal(name, "int64 overflow").value_or(0);
}

std::uint32_t ArgReader::u32_text(const char* name) {
  const std::optional<std::int64_t> v = read_decimal(name, "uint32 overflow");
  if (!v) return 0;
  if (*v < 0 || *v > 4294967295LL) {
    fail("uint32 overflow");
    return 0;
  }
  return static_cast<std::uint32_t>(*v);
}

std::uint64_t ArgReader::asset_amount() {
  const std::string t = text();
  if (failed_) return 0;
  bool canonical = !t.empty() && t.size() <= 20 && t[0] != '0';
  for (char c : t) canonical = canonical && c >= '0' && c <= '9';
  if (!canonical) {
    fail_text("assetAmount must be a canonical positive uint64");
    return 0;
  }
  std::uint64_t v = 0;
  for (char c : t) {
    const auto d = static_cast<std::uint64_t>(c - '0');
    // Tests v * 10 + d against the maximum without computing it, since the product could wrap.
    // With v = 1844674407370955161, d = 5 gives exactly the maximum and passes, while d = 6 lowers
    // the quotient to 1844674407370955160 and is refused.
    if (v > (UINT64_MAX - d) / 10) {
      fail_text("assetAmount exceeds uint64");
      return 0;
    }
    v = v * 10 + d;
  }
  return v;
}

// Looks at the next argument without consuming it; after a failure it answers false, so optional
// parts are then treated as absent.
bool ArgReader::has_optional() const {
  return !failed_ && pos_ < args_.size() && !args_[pos_].is_nullish();
}

// Writes out only on success. Leading zeros are accepted, and a lone sign or an empty text is
// NotInteger.
DecimalError parse_i64_decimal(std::string_view text, std::int64_t& out) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return DecimalError::NotInteger;
  // Accumulate the magnitude as unsigned; the limit is 2^63 for a negative value, 2^63 - 1
  // otherwise.
  const std::uint64_t limit = negative ? (std::uint64_t{1} << 63) : (std::uint64_t{1} << 63) - 1;
  std::uint64_t magnitude = 0;
  bool overflow = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return DecimalError::NotInteger;
    const auto d = static_cast<std::uint64_t>(c - '0');
    // For 9223372036854775808 the last step has magnitude 922337203685477580 and d = 8. Without a
    // sign the quotient is 922337203685477579, so it overflows; with a minus sign the limit is one
    // higher, the quotient equals the magnitude, and the value passes.
    if (overflow || magnitude > (limit - d) / 10) {
      overflow = true;  // keep scanning so that a stray character still reads as "not an integer"
      continue;
    }
    magnitude = magnitude * 10 + d;
  }
  if (overflow) return DecimalError::OutOfRange;
  // Negating while still unsigned lets a magnitude of 2^63 become the lowest int64, which has no
  // positive counterpart to negate.
  out = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return DecimalError::None;
}

}  // namespace quarvel::signer::api
