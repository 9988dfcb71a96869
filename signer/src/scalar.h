// Integers modulo the prime order n of the ECgFp5 group (319 bits), five 64-bit limbs, least
// significant first. Arithmetic is constant time.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "gfp5.h"
#include "goldilocks.h"

namespace quarvel::signer {

struct Scalar {
  std::array<uint64_t, 5> l{};  // canonical: value < n

  static constexpr Scalar Zero() { return Scalar{}; }
  static constexpr Scalar One() { return Scalar{{1, 0, 0, 0, 0}}; }

  friend bool operator==(const Scalar& a, const Scalar& b) { return a.l == b.l; }
  bool IsZero() const { return (l[0] | l[1] | l[2] | l[3] | l[4]) == 0; }

  friend Scalar operator+(const Scalar& a, const Scalar& b);
  friend Scalar operator-(const Scalar& a, const Scalar& b);
  friend Scalar operator-(const Scalar& a);
  friend Scalar operator*(const Scalar& a, const Scalar& b);

  // Any value below 2^320, reduced modulo n.
  static Scalar Reduce320(const std::array<uint64_t, 5>& limbs);
};

// n, little-endian limbs.
inline constexpr std::array<uint64_t, 5> kScalarN = {0xE80FD996948BFFE1ull, 0xE8885C39D724A09Cull,
                                                     0x7FFFFFE6CFB80639ull, 0x7FFFFFF100000016ull,
                                                     0x7FFFFFFD80000007ull};

// 40 bytes little-endian (limb 0 first).
std::array<uint8_t, 40> ScalarToBytes(const Scalar& s);
// Reads 40 little-endian bytes; false unless exactly 40 bytes holding a value below n.
bool ScalarFromBytes(std::span<const uint8_t> bytes, Scalar& out);
// The integer e0 + e1 2^64 + e2 2^128 + e3 2^192 + e4 2^256 of the limbs, reduced modulo n.
Scalar FromGfp5(const Gfp5& e);
// A short pair for a scalar e: c0 = c1 e (mod n), with c1 = -|c1| when c1Negative, c0 < 2^160 and
// 0 < |c1| < 2^159, so both about half as long as e (n is a 319-bit prime).
struct ShortPair {
  Scalar c0;  // below 2^160
  Scalar c1;  // |c1|, 1 .. 2^159 - 1
  bool c1Negative = false;
};
// A short vector (c0, c1) of the lattice {(a, b) : a = b e (mod n)}, whose basis is (n, 0) and
// (e, 1): the half extended Euclidean algorithm on n and e (the reduction steps of that basis),
// stopped at the first remainder below 2^160, whose cofactor is then below n / 2^160.
// Variable time: for public scalars only.
ShortPair ReduceToShortPair(const Scalar& e);

// Reads up to 40 big-endian bytes (of a longer input only the last 40) and reduces modulo n.
Scalar ScalarFromBigEndianReduce(std::span<const uint8_t> bytes);

}  // namespace quarvel::signer
