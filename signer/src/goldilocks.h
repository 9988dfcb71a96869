// The Goldilocks prime field GF(p), p = 2^64 - 2^32 + 1, and the small result type the
// signer's arithmetic uses to report failures as texts (the module never throws).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace quarvel::signer {

// A value or an error text. Error texts are shown to the user's error reporter, so they never
// carry seed or key material.
template <typename T>
class Result {
 public:
  static Result Ok(T value) {
    Result r;
    r.value_.emplace(std::move(value));
    return r;
  }
  static Result Err(std::string error) {
    Result r;
    r.error_ = std::move(error);
    return r;
  }
  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  // Only valid when ok().
  const T& value() const { return *value_; }
  T& value() { return *value_; }
  // Empty when ok().
  const std::string& error() const { return error_; }

 private:
  Result() = default;
  std::optional<T> value_;
  std::string error_;
};

// Success or an error text.
struct Status {
  std::string error;  // empty on success
  bool ok() const { return error.empty(); }
  explicit operator bool() const { return ok(); }
  static Status Ok() { return {}; }
  static Status Err(std::string e) { return Status{std::move(e)}; }
};

inline constexpr uint64_t kGoldilocksP = 0xFFFFFFFF00000001ull;

// 64x64 -> 128-bit product, split into (lo, hi).
#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 u128;
#else
#error "a compiler with unsigned __int128 is required (GCC or Clang, also on wasm32)"
#endif

// wasm32 has no 64x64->128 multiply and no carry flag: there the arithmetic uses 32-bit halves
// and explicit carries. QUARVEL_PORTABLE_WIDE selects the same code natively, so that native tests
// can exercise it too.
#if defined(__wasm__) && !defined(QUARVEL_PORTABLE_WIDE)
#define QUARVEL_PORTABLE_WIDE 1
#endif

// The full 128-bit product of two 64-bit values. On wasm32 the generic 128-bit multiply helper
// the compiler would call is several times slower than four 32x32->64 products combined here.
inline u128 MulWide(uint64_t a, uint64_t b) {
#if defined(QUARVEL_PORTABLE_WIDE)
  const uint64_t a0 = static_cast<uint32_t>(a), a1 = a >> 32;
  const uint64_t b0 = static_cast<uint32_t>(b), b1 = b >> 32;
  const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const uint64_t mid = (p00 >> 32) + static_cast<uint32_t>(p01) + static_cast<uint32_t>(p10);
  const uint64_t lo = (mid << 32) | static_cast<uint32_t>(p00);
  const uint64_t hi = p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32);
  return (static_cast<u128>(hi) << 64) | lo;
#else
  return static_cast<u128>(a) * b;
#endif
}

// Reduces any 128-bit value modulo p to its canonical value. Branch-free.
inline uint64_t ReduceU128(u128 x) {
  const uint64_t x0 = static_cast<uint64_t>(x);
  const uint64_t hi = static_cast<uint64_t>(x >> 64);
  const uint64_t x1 = hi & 0xFFFFFFFFull;
  const uint64_t x2 = hi >> 32;
  uint64_t t = x0 - x2;
  t -= (0 - static_cast<uint64_t>(x0 < x2)) & 0xFFFFFFFFull;  // borrow: + p mod 2^64
  const uint64_t m = (x1 << 32) - x1;
  uint64_t r = t + m;
  r += (0 - static_cast<uint64_t>(r < m)) & 0xFFFFFFFFull;  // carry: 2^64 = eps mod p
  r -= (0 - static_cast<uint64_t>(r >= kGoldilocksP)) & kGoldilocksP;
  return r;
}

// Reduces a 128-bit value modulo p to some 64-bit representative (possibly p..2^64-1): the
// reduction above without its final subtraction, for chains of products that canonicalise once.
inline uint64_t ReduceU128Partial(u128 x) {
  const uint64_t x0 = static_cast<uint64_t>(x);
  const uint64_t hi = static_cast<uint64_t>(x >> 64);
  const uint64_t x1 = hi & 0xFFFFFFFFull;
  const uint64_t x2 = hi >> 32;
  uint64_t t = x0 - x2;
  t -= (0 - static_cast<uint64_t>(x0 < x2)) & 0xFFFFFFFFull;
  const uint64_t m = (x1 << 32) - x1;
  uint64_t r = t + m;
  r += (0 - static_cast<uint64_t>(r < m)) & 0xFFFFFFFFull;
  return r;
}

// Reduces a * k modulo p for a < 2^64 and k < 2^32 (so the product is below 2^96).
inline uint64_t MulSmallReduce(uint64_t a, uint64_t k) {
#if defined(QUARVEL_PORTABLE_WIDE)
  // Two 32x32 -> 64-bit products suffice: a k = pl + 2^32 ph.
  const uint64_t pl = static_cast<uint64_t>(static_cast<uint32_t>(a)) * k;
  const uint64_t ph = (a >> 32) * k;
  const uint64_t lo = pl + (ph << 32);
  const uint64_t hi = (ph >> 32) + static_cast<uint64_t>(lo < pl);  // < 2^32
#else
  const u128 x = MulWide(a, k);
  const uint64_t lo = static_cast<uint64_t>(x);
  const uint64_t hi = static_cast<uint64_t>(x >> 64);  // < 2^32
#endif
  const uint64_t m = (hi << 32) - hi;
  uint64_t r = lo + m;
  r += (0 - static_cast<uint64_t>(r < m)) & 0xFFFFFFFFull;
  r -= (0 - static_cast<uint64_t>(r >= kGoldilocksP)) & kGoldilocksP;
  return r;
}

// An element of GF(p), always held as its canonical value 0..p-1.
struct Fp {
  uint64_t v = 0;

  static constexpr Fp Zero() { return Fp{0}; }
  static constexpr Fp One() { return Fp{1}; }
  // Any 64-bit value, reduced modulo p (values p..2^64-1 wrap to 0..2^32-2).
  static constexpr Fp FromU64(uint64_t x) { return Fp{x >= kGoldilocksP ? x - kGoldilocksP : x}; }

  friend constexpr bool operator==(Fp a, Fp b) { return a.v == b.v; }

  // a - (p - b), plus p when that borrows: one subtraction and one masked correction.
  friend inline Fp operator+(Fp a, Fp b) {
    const uint64_t nb = kGoldilocksP - b.v;  // 1..p
    const uint64_t d = a.v - nb;
    return Fp{d + ((0 - static_cast<uint64_t>(a.v < nb)) & kGoldilocksP)};
  }
  friend inline Fp operator-(Fp a, Fp b) {
    uint64_t d = a.v - b.v;
    d -= (0 - static_cast<uint64_t>(a.v < b.v)) & 0xFFFFFFFFull;
    return Fp{d};
  }
  friend inline Fp operator-(Fp a) { return Fp{0} - a; }
  friend inline Fp operator*(Fp a, Fp b) { return Fp{ReduceU128(MulWide(a.v, b.v))}; }
  Fp& operator+=(Fp b) { return *this = *this + b; }
  Fp& operator-=(Fp b) { return *this = *this - b; }
  Fp& operator*=(Fp b) { return *this = *this * b; }

  Fp Square() const { return *this * *this; }
  Fp Double() const { return *this + *this; }
  // this / 2.
  Fp Half() const {
    const uint64_t odd = 0 - (v & 1);
    return Fp{(v >> 1) + (odd & 0x7FFFFFFF80000001ull)};
  }
  // this^(2^k).
  Fp SquareN(int k) const;
  // Multiplicative inverse; the inverse of 0 is 0.
  Fp Inverse() const;
  // Legendre symbol this^((p-1)/2): 0, 1 or p-1.
  Fp Legendre() const;
  // A square root, and whether one exists (0 when it does not). Constant time.
  std::pair<Fp, bool> Sqrt() const;
  // The same answer as Sqrt (the same root), in variable time: for public values only.
  std::pair<Fp, bool> SqrtPublic() const;
};

// 8 bytes, little-endian.
std::array<uint8_t, 8> FpToBytes(Fp a);
// Reads 8 little-endian bytes; fails unless the value is below p. Error text:
// "failed to convert bytes to field element: " followed by the cause.
Result<Fp> FpFromBytes(std::span<const uint8_t> bytes);

// Splits a byte message into 8-byte chunks (the last zero-filled at its end) and reads each as a
// little-endian element, which must be below p. Error text:
// "failed to convert bytes to field element. bytes: [b0 b1 ...], error: <cause>" naming the
// offending chunk in Go's %v form. An empty message gives no elements.
Result<std::vector<Fp>> FpElementsFromBytes(std::span<const uint8_t> bytes);

// "[1 2 255]": the decimal form of bytes used in error texts about public data.
std::string FormatBytes(std::span<const uint8_t> bytes);

}  // namespace quarvel::signer
