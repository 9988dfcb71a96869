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
    return Gfp5{{Fp::FromU64(c0), Fp::FromU64(c1), Fp::FromU64(c2), Fp::FromU64(c3), Fp::FromU64(c4)}};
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
  // this * (k z) for a small constant k (k < 2^32).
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
};

// Constant-time select: mask all ones -> b, zero -> a.
Gfp5 Gfp5Select(uint64_t mask, const Gfp5& a, const Gfp5& b);

// 40 bytes: the five limbs in order, each 8 bytes little-endian.
std::array<uint8_t, 40> Gfp5ToBytes(const Gfp5& a);
// Reads 40 bytes ("invalid input length. Expected 40 bytes" for another length); every limb must
// be canonical ("failed to convert bytes to field element: " followed by the cause otherwise).
Result<Gfp5> Gfp5FromBytes(std::span<const uint8_t> bytes);

}  // namespace quarvel::signer
