// The ECgFp5 prime-order group over GF(p^5): curve y^2 = x (x^2 + 2x + 263z), used in the
// fractional (X : Z : U : T) coordinates with x = X/Z and u = x/y = U/T. Points are encoded as the
// single GF(p^5) element w = T/U (the neutral encodes to 0).
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "gfp5.h"
#include "scalar.h"

namespace quarvel::signer {

struct AffinePoint {
  Gfp5 x;
  Gfp5 u;  // the neutral is (0, 0)
};

struct Point {
  Gfp5 X = Gfp5::Zero();
  Gfp5 Z = Gfp5::One();
  Gfp5 U = Gfp5::Zero();
  Gfp5 T = Gfp5::One();

  static Point Neutral() { return Point{}; }
  static const Point& Generator();

  bool IsNeutral() const { return U.IsZero(); }
  // Group equality (compares u).
  bool Equals(const Point& o) const;

  friend Point operator+(const Point& a, const Point& b);
  friend Point operator-(const Point& a, const Point& b);
  Point operator-() const;
  Point Add(const AffinePoint& b) const;  // mixed addition
  Point Double() const;
  Point DoubleN(int k) const;  // 2^k * this

  // w = T / U, 0 for the neutral.
  Gfp5 Encode() const;
  // Decodes an encoding; false (and the neutral) when w encodes no group element. Variable time:
  // for public values only (keys and signatures to verify).
  static bool Decode(const Gfp5& w, Point& out);
  // Whether w is the encoding of a group element (no square root taken).
  static bool Validate(const Gfp5& w);
};

// k * P, constant time in k and P.
Point ScalarMul(const Point& p, const Scalar& k);
// k * G with the precomputed generator tables, constant time in k.
Point MulGenerator(const Scalar& k);
// s * G + e * Q for public values only (signature verification): variable time.
Point MulAddGenerator(const Scalar& s, const Scalar& e, const Point& q);
// Whether s G + e Q = R, for public values only (variable time). Checks a multiple of
// s G + e Q - R whose multipliers are half as long (ReduceToShortPair), so it takes about half the
// time of MulAddGenerator followed by a comparison.
bool MulAddEquals(const Scalar& s, const Scalar& e, const Point& q, const Point& r);

}  // namespace quarvel::signer
