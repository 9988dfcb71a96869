// The quintic extension GF(p^5) = GF(p)[z] / (z^5 - 3) over the Goldilocks field. Hashes and
// curve coordinates live here.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>

#include "goldilocks.h"

namespace quarvel::signer {

// c[0] + c[1] z + c[2] z^2 + c[3] z^3 + c[4] z^4, every limb canonical.
struct Gfp5 {
  std::array<Fp, 5> c{};

  static constexpr Gfp5 Zero() { return Gfp5{}; }
  static constexpr Gfp5 One() { return Gfp5{{Fp{1}, Fp{0}, Fp{0}, Fp{0}, Fp{0}}}; }
  static constexpr Gfp5 FromLimbs(uint64_t c0, uint64_t c1, uint64_t c2, uint64_t c3, uint64_t c4) {
    return Gfp5{
        {Fp::FromU64(c0), Fp::FromU64(c1), Fp::FromU64(c2), Fp::FromU64(c3), Fp::FromU64(c4)}};
  }

  friend bool operator==(const Gfp5& a, const Gfp5& b) { return a.c == b.c; }
  bool IsZero() const { return (c[0].v | c[1].v | c[2].v | c[3].v | c[4].v) == 0; }

  friend Gfp5 operator+(const Gfp5& a, const Gfp5& b);
  friend Gfp5 operator-(const Gfp5& a, const Gfp5& b);
  friend Gfp5 operator-(const Gfp5& a);
  friend Gfp5 operator*(const Gfp5& a, const Gfp5& b);
  // Scalar multiplication by a base-field element.
  friend Gfp5 operator*(const Gfp5& a, Fp k);

  Gfp5 Square() const;
  Gfp5 SquareN(int k) const;  // this^(2^k)
  Gfp5 Double() const;
  Gfp5 Half() const;
  // this * (k z) for a small constant k (3k < 2^32).
  Gfp5 MulSmallZ(uint64_t k) const;
  // this * k for a small constant k (k < 2^32).
  Gfp5 MulSmall(uint64_t k) const;

  // x -> x^p and x -> x^(p^2).
  Gfp5 Frobenius() const;
  Gfp5 Frobenius2() const;
  // Inverse; the inverse of 0 is 0.
  Gfp5 Inverse() const;
  // Legendre symbol x^((p^5-1)/2) as a base-field element: 0, 1 or p-1.
  Fp Legendre() const;
  // A square root and whether one exists ((0, false) for a non-square; (0, true) for 0).
  std::pair<Gfp5, bool> Sqrt() const;
  // The same answer as Sqrt, in variable time: for public values only (decoding points).
  std::pair<Gfp5, bool> SqrtPublic() const;
};

// Constant-time select: mask all ones -> b, zero -> a.
Gfp5 Gfp5Select(uint64_t mask, const Gfp5& a, const Gfp5& b);

// 40 bytes: the five limbs in order, each 8 bytes little-endian.
std::array<uint8_t, 40> Gfp5ToBytes(const Gfp5& a);
// Reads 40 bytes ("invalid input length. Expected 40 bytes" for another length); every limb must
// be canonical ("failed to convert bytes to field element: " followed by the cause otherwise).
Result<Gfp5> Gfp5FromBytes(std::span<const uint8_t> bytes);

// Inline arithmetic: used in every curve formula.
namespace gfp5_detail {

// A sum of up to five 128-bit products: a 128-bit sum (lo, hi) and the count of its overflows.
struct Sum3 {
#if defined(QUARVEL_PORTABLE_WIDE)
  // Only 64-bit words: the four 32x32-bit partial products of every term are summed by 32-bit
  // column (each column stays below 2^36), and carried once when reducing.
  uint64_t c0 = 0, c1 = 0, c2 = 0, c3 = 0;
  inline void Add(uint64_t a, uint64_t b) {
    const uint64_t a0 = static_cast<uint32_t>(a), a1 = a >> 32;
    const uint64_t b0 = static_cast<uint32_t>(b), b1 = b >> 32;
    const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    c0 += static_cast<uint32_t>(p00);
    c1 += (p00 >> 32) + static_cast<uint32_t>(p01) + static_cast<uint32_t>(p10);
    c2 += (p01 >> 32) + (p10 >> 32) + static_cast<uint32_t>(p11);
    c3 += p11 >> 32;
  }
  inline Fp Reduce() const {
    uint64_t t = c1 + (c0 >> 32);
    const uint64_t lo = (c0 & 0xFFFFFFFFull) | (t << 32);
    t = c2 + (t >> 32);
    const uint64_t hiLow = t & 0xFFFFFFFFull;
    t = c3 + (t >> 32);
    return ReduceParts(lo, hiLow | (t << 32), t >> 32);
  }
#else
  u128 acc = 0;
  uint64_t carries = 0;
  inline void Add(uint64_t a, uint64_t b) {
    const u128 p = MulWide(a, b);
    acc += p;
    carries += static_cast<uint64_t>(acc < p);
  }
  inline Fp Reduce() const {
    return ReduceParts(static_cast<uint64_t>(acc), static_cast<uint64_t>(acc >> 64), carries);
  }
#endif
  // lo + 2^64 hi + 2^128 carries modulo p (carries < 2^8), using 2^96 = -1 and 2^128 = -2^32.
  static inline Fp ReduceParts(uint64_t lo, uint64_t hi, uint64_t carries) {
    const uint64_t x0 = lo;
    const uint64_t x1 = hi & 0xFFFFFFFFull;
    const uint64_t x2 = (hi >> 32) + (carries << 32);
    uint64_t t = x0 - x2;
    t -= (0 - static_cast<uint64_t>(x0 < x2)) & 0xFFFFFFFFull;
    const uint64_t m = (x1 << 32) - x1;
    uint64_t r = t + m;
    r += (0 - static_cast<uint64_t>(r < m)) & 0xFFFFFFFFull;
    r -= (0 - static_cast<uint64_t>(r >= kGoldilocksP)) & kGoldilocksP;
    return Fp{r};
  }
};

inline uint64_t Times(uint64_t a, uint64_t k) {
  return MulSmallReduce(a, k);
}

}  // namespace gfp5_detail

inline Gfp5 operator+(const Gfp5& a, const Gfp5& b) {
  Gfp5 r;
  for (int i = 0; i < 5; ++i) r.c[i] = a.c[i] + b.c[i];
  return r;
}

inline Gfp5 operator-(const Gfp5& a, const Gfp5& b) {
  Gfp5 r;
  for (int i = 0; i < 5; ++i) r.c[i] = a.c[i] - b.c[i];
  return r;
}

inline Gfp5 operator-(const Gfp5& a) {
  Gfp5 r;
  for (int i = 0; i < 5; ++i) r.c[i] = -a.c[i];
  return r;
}

inline Gfp5 operator*(const Gfp5& x, const Gfp5& y) {
  using gfp5_detail::Sum3;
  const uint64_t a0 = x.c[0].v, a1 = x.c[1].v, a2 = x.c[2].v, a3 = x.c[3].v, a4 = x.c[4].v;
  const uint64_t b0 = y.c[0].v, b1 = y.c[1].v, b2 = y.c[2].v, b3 = y.c[3].v, b4 = y.c[4].v;
  // Terms of degree 5 and above fold back with z^5 = 3.
  const uint64_t t1 = (y.c[1].Double() + y.c[1]).v, t2 = (y.c[2].Double() + y.c[2]).v;
  const uint64_t t3 = (y.c[3].Double() + y.c[3]).v, t4 = (y.c[4].Double() + y.c[4]).v;
  Gfp5 r;
  Sum3 d0, d1, d2, d3, d4;
  d0.Add(a0, b0);
  d0.Add(a1, t4);
  d0.Add(a2, t3);
  d0.Add(a3, t2);
  d0.Add(a4, t1);
  d1.Add(a0, b1);
  d1.Add(a1, b0);
  d1.Add(a2, t4);
  d1.Add(a3, t3);
  d1.Add(a4, t2);
  d2.Add(a0, b2);
  d2.Add(a1, b1);
  d2.Add(a2, b0);
  d2.Add(a3, t4);
  d2.Add(a4, t3);
  d3.Add(a0, b3);
  d3.Add(a1, b2);
  d3.Add(a2, b1);
  d3.Add(a3, b0);
  d3.Add(a4, t4);
  d4.Add(a0, b4);
  d4.Add(a1, b3);
  d4.Add(a2, b2);
  d4.Add(a3, b1);
  d4.Add(a4, b0);
  r.c[0] = d0.Reduce();
  r.c[1] = d1.Reduce();
  r.c[2] = d2.Reduce();
  r.c[3] = d3.Reduce();
  r.c[4] = d4.Reduce();
  return r;
}

// Inline: every curve formula uses them, several times per step.
inline Gfp5 Gfp5::Double() const {
  return *this + *this;
}

inline Gfp5 Gfp5::MulSmall(uint64_t k) const {
  Gfp5 r;
  for (int i = 0; i < 5; ++i) r.c[i] = Fp{MulSmallReduce(c[i].v, k)};
  return r;
}

inline Gfp5 Gfp5::MulSmallZ(uint64_t k) const {
  Gfp5 r;
  r.c[0] = Fp{MulSmallReduce(c[4].v, 3 * k)};
  for (int i = 1; i < 5; ++i) r.c[i] = Fp{MulSmallReduce(c[i - 1].v, k)};
  return r;
}

inline Gfp5 operator*(const Gfp5& a, Fp k) {
  Gfp5 r;
  for (int i = 0; i < 5; ++i) r.c[i] = a.c[i] * k;
  return r;
}

inline Gfp5 Gfp5::Square() const {
  using gfp5_detail::Sum3;
  const uint64_t a0 = c[0].v, a1 = c[1].v, a2 = c[2].v, a3 = c[3].v, a4 = c[4].v;
  // The small multiples by additions: cheaper than a product and its reduction each.
  const uint64_t a0x2 = c[0].Double().v, a1x2 = c[1].Double().v;
  const Fp a3x3f = c[3].Double() + c[3], a4x3f = c[4].Double() + c[4];
  const uint64_t a3x3 = a3x3f.v, a4x3 = a4x3f.v;
  const uint64_t a3x6 = a3x3f.Double().v, a4x6 = a4x3f.Double().v;
  Sum3 d0, d1, d2, d3, d4;
  d0.Add(a0, a0);  // a0^2 + 6 (a1 a4 + a2 a3)
  d0.Add(a1, a4x6);
  d0.Add(a2, a3x6);
  d1.Add(a1, a0x2);  // 2 a0 a1 + 3 a3^2 + 6 a2 a4
  d1.Add(a3, a3x3);
  d1.Add(a2, a4x6);
  d2.Add(a1, a1);  // a1^2 + 2 a0 a2 + 6 a3 a4
  d2.Add(a2, a0x2);
  d2.Add(a3, a4x6);
  d3.Add(a3, a0x2);  // 2 (a0 a3 + a1 a2) + 3 a4^2
  d3.Add(a2, a1x2);
  d3.Add(a4, a4x3);
  d4.Add(a2, a2);  // a2^2 + 2 (a0 a4 + a1 a3)
  d4.Add(a4, a0x2);
  d4.Add(a3, a1x2);
  Gfp5 r;
  r.c[0] = d0.Reduce();
  r.c[1] = d1.Reduce();
  r.c[2] = d2.Reduce();
  r.c[3] = d3.Reduce();
  r.c[4] = d4.Reduce();
  return r;
}

}  // namespace quarvel::signer
