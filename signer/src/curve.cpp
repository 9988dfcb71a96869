#include "curve.h"

#include "secure_wipe.h"

#include <cstddef>

namespace quarvel::signer {
namespace {

// Multiplications by b = 263 z and its small multiples.
inline Gfp5 MulB(const Gfp5& a) {
  return a.MulSmallZ(263);
}
inline Gfp5 Mul2B(const Gfp5& a) {
  return a.MulSmallZ(2 * 263);
}
inline Gfp5 Mul4B(const Gfp5& a) {
  return a.MulSmallZ(4 * 263);
}
inline Gfp5 Mul16B(const Gfp5& a) {
  return a.MulSmallZ(16 * 263);
}

// -w - (4b - 4) z, the W of a repeated doubling's next step, in one pass with one reduction per
// limb: limb i is 4 z_i - w_i - 4 * 263 z_(i-1), where z_(-1) stands for 3 z_4 (z^5 = 3). The
// negated terms enter as p - w_i and p - z_(i-1), so the sum stays positive and below 2^77.
inline Gfp5 NextRepeatedW(const Gfp5& w, const Gfp5& z) {
  Gfp5 r;
  for (int i = 0; i < 5; ++i) {
    const uint64_t k = i == 0 ? 3 * 4 * 263 : 4 * 263;
    const uint64_t prev = z.c[(i + 4) % 5].v;
    const u128 t = (static_cast<u128>(z.c[i].v) << 2) + (kGoldilocksP - w.c[i].v) +
                   MulWide(kGoldilocksP - prev, k);
    r.c[i] = Fp{ReduceU128(t)};
  }
  return r;
}

inline Gfp5 SubFromLimb(Gfp5 a, int limb, uint64_t k) {
  a.c[limb] = a.c[limb] - Fp{k};
  return a;
}

constexpr int kWindow = 5;
constexpr int kDigits = 64;     // ceil((319 + 5) / 5)
constexpr int kTableSize = 16;  // 2^(kWindow - 1)

// Signed base-32 digits of k < n, each in [-15, 16], k = sum d_i 32^i. Constant time.
void Recode(const Scalar& k, int8_t digits[kDigits]) {
  uint32_t carry = 0;
  for (int i = 0; i < kDigits; ++i) {
    const int pos = kWindow * i;
    const int idx = pos / 64;
    const int off = pos % 64;
    uint64_t bits = k.l[idx] >> off;
    if (off > 64 - kWindow && idx + 1 < 5) bits |= k.l[idx + 1] << (64 - off);
    const uint32_t v = static_cast<uint32_t>(bits & 31) + carry;
    // mask = all ones when v > 16
    const uint32_t mask = 0 - ((16 - v) >> 31);
    digits[i] = static_cast<int8_t>(static_cast<int32_t>(v) - static_cast<int32_t>(32 & mask));
    carry = mask & 1;
  }
}

// Constant-time lookup of d * P in a table of (j + 1) P, j = 0..15; d = 0 gives the neutral (0, 0).
// Every entry is read; the wanted one is kept by masks.
AffinePoint Lookup(const AffinePoint* table, int8_t d) {
  static_assert(sizeof(AffinePoint) == 10 * sizeof(uint64_t));
  const uint64_t sign = 0 - static_cast<uint64_t>(static_cast<uint8_t>(d) >> 7);
  const uint64_t mag = (static_cast<uint64_t>(static_cast<int64_t>(d)) ^ sign) - sign;
  // Ten named accumulators rather than an array: the compiler keeps them in registers instead
  // of reading and writing every word of an array once per entry.
  uint64_t x0 = 0, x1 = 0, x2 = 0, x3 = 0, x4 = 0, u0 = 0, u1 = 0, u2 = 0, u3 = 0, u4 = 0;
  for (int j = 0; j < kTableSize; ++j) {
    const uint64_t diff = mag ^ static_cast<uint64_t>(j + 1);
    const uint64_t mask = 0 - ((diff - 1) >> 63);
    const AffinePoint& e = table[j];
    x0 |= mask & e.x.c[0].v;
    x1 |= mask & e.x.c[1].v;
    x2 |= mask & e.x.c[2].v;
    x3 |= mask & e.x.c[3].v;
    x4 |= mask & e.x.c[4].v;
    u0 |= mask & e.u.c[0].v;
    u1 |= mask & e.u.c[1].v;
    u2 |= mask & e.u.c[2].v;
    u3 |= mask & e.u.c[3].v;
    u4 |= mask & e.u.c[4].v;
  }
  AffinePoint r;
  r.x = Gfp5{{Fp{x0}, Fp{x1}, Fp{x2}, Fp{x3}, Fp{x4}}};
  r.u = Gfp5{{Fp{u0}, Fp{u1}, Fp{u2}, Fp{u3}, Fp{u4}}};
  r.u = Gfp5Select(sign, r.u, -r.u);
  return r;
}

// Inverts every value of v (none zero) with one field inversion.
void BatchInverse(Gfp5* v, std::size_t n, Gfp5* scratch) {
  scratch[0] = v[0];
  for (std::size_t i = 1; i < n; ++i) scratch[i] = scratch[i - 1] * v[i];
  Gfp5 inv = scratch[n - 1].Inverse();
  for (std::size_t i = n - 1; i > 0; --i) {
    const Gfp5 vi = v[i];
    v[i] = inv * scratch[i - 1];
    inv = inv * vi;
  }
  v[0] = inv;
}

// Affine forms of n points (n <= kMaxBatch).
constexpr std::size_t kMaxBatch = kTableSize;
void BatchToAffine(const Point* pts, AffinePoint* out, std::size_t n) {
  Gfp5 den[2 * kMaxBatch];
  Gfp5 scratch[2 * kMaxBatch];
  for (std::size_t i = 0; i < n; ++i) {
    den[2 * i] = pts[i].Z;
    den[2 * i + 1] = pts[i].T;
  }
  BatchInverse(den, 2 * n, scratch);
  for (std::size_t i = 0; i < n; ++i) {
    out[i].x = pts[i].X * den[2 * i];
    out[i].u = pts[i].U * den[2 * i + 1];
  }
}

// (j + 1) P for j = 0..15, projective.
void Multiples(const Point& p, Point* out) {
  out[0] = p;
  for (int j = 1; j < kTableSize; ++j) {
    out[j] = ((j + 1) % 2 == 0) ? out[(j + 1) / 2 - 1].Double() : out[j - 1] + p;
  }
}

// Comb tables for the generator: (j + 1) 2^(5 m t) G, t = 0..kCombTables-1, affine, where m is
// the number of digits per table. More tables mean fewer doublings per multiplication: with one
// table per digit (64 x 16 points, 80 KiB, built on first use) k G is 64 mixed additions and no
// doubling, which measured fastest against 8, 16 and 32 tables.
constexpr int kCombTables = 64;
constexpr int kCombDigitsPerTable = kDigits / kCombTables;
static_assert(kDigits % kCombTables == 0);

struct GeneratorTables {
  AffinePoint t[kCombTables][kTableSize];
  GeneratorTables() {
    Point base = Point::Generator();
    for (int i = 0; i < kCombTables; ++i) {
      Point pts[kTableSize];
      Multiples(base, pts);
      BatchToAffine(pts, t[i], kTableSize);
      base = base.DoubleN(kWindow * kCombDigitsPerTable);
    }
  }
};

const GeneratorTables& GenTables() {
  static const GeneratorTables tables;
  return tables;
}

}  // namespace

const Point& Point::Generator() {
  static const Point g{
      Gfp5::FromLimbs(0xB2CA178ECF4453A1ull, 0x3C757788836D3EA4ull, 0x48D7F28A26DAFD0Bull,
                      0x1E0F15C7FD44C28Eull, 0x21FA7FFCC8252211ull),
      Gfp5::One(), Gfp5::One(), Gfp5::FromLimbs(4, 0, 0, 0, 0)};
  return g;
}

bool Point::Equals(const Point& o) const {
  return U * o.T == o.U * T;
}

Point operator+(const Point& a, const Point& b) {
  const Gfp5 xx = a.X * b.X;
  const Gfp5 zz = a.Z * b.Z;
  const Gfp5 uu = a.U * b.U;
  const Gfp5 tt = a.T * b.T;
  const Gfp5 xz = (a.X + a.Z) * (b.X + b.Z) - xx - zz;
  const Gfp5 ut = (a.U + a.T) * (b.U + b.T) - uu - tt;
  const Gfp5 bzz = MulB(zz);
  const Gfp5 s = xx + bzz;
  const Gfp5 m = tt * s;
  const Gfp5 q = uu * (Mul2B(xz) + s.Double());
  const Gfp5 h = (tt + uu.Double()) * (xz + s);
  return Point{MulB(h - m), m - q, ut * (bzz - xx), m + q};
}

Point Point::Add(const AffinePoint& b) const {
  const Gfp5 xx = X * b.x;
  const Gfp5& zz = Z;
  const Gfp5 uu = U * b.u;
  const Gfp5& tt = T;
  const Gfp5 xz = X + b.x * Z;
  const Gfp5 ut = U + b.u * T;
  const Gfp5 bzz = MulB(zz);
  const Gfp5 s = xx + bzz;
  const Gfp5 m = tt * s;
  const Gfp5 q = uu * (Mul2B(xz) + s.Double());
  const Gfp5 h = (tt + uu.Double()) * (xz + s);
  return Point{MulB(h - m), m - q, ut * (bzz - xx), m + q};
}

Point Point::operator-() const {
  return Point{X, Z, -U, T};
}

Point operator-(const Point& a, const Point& b) {
  return a + (-b);
}

Point Point::Double() const {
  const Gfp5 k = Z * T;
  const Gfp5 h = k * T;
  const Gfp5 g = h.Square();
  const Gfp5 v = k * U;
  const Gfp5 s = h - ((X + Z) * U.Square()).Double();
  const Gfp5 v2 = v.Square();
  const Gfp5 z2 = s.Square();
  return Point{Mul4B(v2), z2, (s + v).Square() - v2 - z2, g.Double() - v2.Double().Double() - z2};
}

Point Point::DoubleN(int n) const {
  if (n <= 0) return *this;
  if (n == 1) return Double();
  // Enter the (x, w) Jacobian-style form with the first doubling.
  const Gfp5 k = Z * T;
  const Gfp5 h = k * T;
  const Gfp5 g = h.Square();
  const Gfp5 v = k * U;
  const Gfp5 s = h - ((X + Z) * U.Square()).Double();
  const Gfp5 v2 = v.Square();
  const Gfp5 s2 = s.Square();
  Gfp5 xj = Mul16B(v2.Square());
  Gfp5 wj = g.Double() - v2.Double().Double() - s2;
  Gfp5 zj = (s + v).Square() - s2 - v2;
  for (int i = 1; i < n - 1; ++i) {
    const Gfp5 z2 = zj.Square();
    const Gfp5 z4 = z2.Square();
    const Gfp5 w2 = wj.Square();
    const Gfp5 w4 = w2.Square();
    const Gfp5 c = (wj + zj).Square() - w2 - z2;
    zj = c * ((xj + z2).Double() - w2);
    xj = Mul16B(z4 * w4);
    wj = NextRepeatedW(w4, z4);
  }
  const Gfp5 w2 = wj.Square();
  const Gfp5 z2 = zj.Square();
  const Gfp5 c = (wj + zj).Square() - w2 - z2;
  const Gfp5 sx = w2 - (xj + z2).Double();
  const Gfp5 sx2 = sx.Square();
  return Point{MulB(c.Square()), sx2, c * sx, (w2 * (w2 - z2.Double())).Double() - sx2};
}

Gfp5 Point::Encode() const {
  return T * U.Inverse();
}

bool Point::Decode(const Gfp5& w, Point& out) {
  const Gfp5 e = SubFromLimb(w.Square(), 0, 2);
  const Gfp5 delta = SubFromLimb(e.Square(), 1, 4 * 263);
  const auto [r, ok] = delta.SqrtPublic();
  const Gfp5 x1 = (e + r).Half();
  const Gfp5 x2 = (e - r).Half();
  const uint64_t x1Square = 0 - static_cast<uint64_t>(x1.Legendre().v == 1);
  const Gfp5 x = Gfp5Select(x1Square, x1, x2);
  if (ok) {
    out = Point{x, Gfp5::One(), Gfp5::One(), w};
    return true;
  }
  out = Point::Neutral();
  return w.IsZero();
}

bool Point::Validate(const Gfp5& w) {
  if (w.IsZero()) return true;
  const Gfp5 e = SubFromLimb(w.Square(), 0, 2);
  const Gfp5 delta = SubFromLimb(e.Square(), 1, 4 * 263);
  return delta.Legendre().v == 1;
}

Point ScalarMul(const Point& p, const Scalar& k) {
  Point multiples[kTableSize];
  Multiples(p, multiples);
  AffinePoint table[kTableSize];
  BatchToAffine(multiples, table, kTableSize);
  int8_t digits[kDigits];
  Recode(k, digits);
  const AffinePoint top = Lookup(table, digits[kDigits - 1]);
  Point q{top.x, Gfp5::One(), top.u, Gfp5::One()};
  for (int i = kDigits - 2; i >= 0; --i) {
    q = q.DoubleN(kWindow);
    q = q.Add(Lookup(table, digits[i]));
  }
  SecureWipe(digits);
  return q;
}

Point MulGenerator(const Scalar& k) {
  const GeneratorTables& tables = GenTables();
  int8_t digits[kDigits];
  Recode(k, digits);
  // Table t holds the multiples of 2^(5 m t) G for digit m t + i. The first lookup starts the
  // sum (a zero digit gives the affine neutral (0, 0), which is (0 : 1 : 0 : 1)).
  const int top = kCombDigitsPerTable - 1;
  const AffinePoint first = Lookup(tables.t[0], digits[top]);
  Point q{first.x, Gfp5::One(), first.u, Gfp5::One()};
  for (int i = top; i >= 0; --i) {
    if (i != top) q = q.DoubleN(kWindow);
    for (int t = (i == top ? 1 : 0); t < kCombTables; ++t) {
      q = q.Add(Lookup(tables.t[t], digits[kCombDigitsPerTable * t + i]));
    }
  }
  SecureWipe(digits);
  return q;
}

namespace {

// Width-w NAF of k < 2^319, least significant digit first: every digit is zero or odd with
// |d| < 2^(w-1), any w consecutive digits hold at most one non-zero, and k = sum d_i 2^i.
// Variable time: for public scalars only.
constexpr int kNafLength = 321;
void RecodeNaf(const Scalar& k, int w, int8_t digits[kNafLength]) {
  auto bits = [&k](int pos, int count) -> uint32_t {
    const int idx = pos >> 6, off = pos & 63;
    if (idx >= 5) return 0;
    uint64_t v = k.l[idx] >> off;
    if (off + count > 64 && idx + 1 < 5) v |= k.l[idx + 1] << (64 - off);
    return static_cast<uint32_t>(v) & ((1u << count) - 1);
  };
  for (int i = 0; i < kNafLength; ++i) digits[i] = 0;
  uint32_t carry = 0;
  int bit = 0;
  while (bit < kNafLength) {
    if (bits(bit, 1) == carry) {
      ++bit;
      continue;
    }
    const int now = w < kNafLength - bit ? w : kNafLength - bit;
    int32_t word = static_cast<int32_t>(bits(bit, now) + carry);
    carry = static_cast<uint32_t>(word >> (w - 1)) & 1;
    word -= static_cast<int32_t>(carry << w);
    digits[bit] = static_cast<int8_t>(word);
    bit += now;
  }
}

// The public key's odd multiples (2j + 1) Q, j < 8, for digits of width 5; the generator's,
// j < 64, for digits of width 8 (5 KiB, built on first use).
constexpr int kKeyNafWidth = 5;
constexpr int kKeyOddMultiples = 1 << (kKeyNafWidth - 2);
constexpr int kGenNafWidth = 8;
constexpr int kGenOddMultiples = 1 << (kGenNafWidth - 2);
static_assert(2 * kKeyOddMultiples <= static_cast<int>(kMaxBatch) && kMaxBatch % 8 == 0);

void OddMultiples(const Point& p, Point* out, int count) {
  const Point twice = p.Double();
  out[0] = p;
  for (int j = 1; j < count; ++j) out[j] = out[j - 1] + twice;
}

struct GeneratorOddMultiples {
  AffinePoint t[kGenOddMultiples];
  GeneratorOddMultiples() {
    Point pts[kGenOddMultiples];
    OddMultiples(Point::Generator(), pts, kGenOddMultiples);
    for (int j = 0; j < kGenOddMultiples; j += kMaxBatch) BatchToAffine(pts + j, t + j, kMaxBatch);
  }
};

const GeneratorOddMultiples& GenOddMultiples() {
  static const GeneratorOddMultiples tables;
  return tables;
}

inline AffinePoint Signed(const AffinePoint& a, int8_t d) {
  return d > 0 ? a : AffinePoint{a.x, -a.u};
}

}  // namespace

namespace {

// The generator's split scalar in MulAddEquals: the multiples of G and 2^160 G come from the comb
// tables, whose entries 1..16 hold the odd multiples a width-5 NAF uses. Those tables exist before
// any check (a client's public key is a generator multiplication). Width-8 tables of their own
// would save about a fifth of a generator multiplication per check but cost about five to build,
// and a page checks only the few key registrations it signs.
constexpr int kSplitBits = 160;
constexpr int kSplitNafWidth = 5;
static_assert(kSplitBits % (kWindow * kCombDigitsPerTable) == 0 &&
              (1 << (kSplitNafWidth - 1)) <= kTableSize);

// One term of a multi-scalar multiplication: the NAF digits of a multiplier (negated when
// `negate`) over a table of its base's odd multiples, (2 j + 1) P at odd[step j] (step 2 for a
// table of all multiples).
struct Term {
  int8_t digits[kNafLength];
  const AffinePoint* odd;
  int step = 1;
  bool negate = false;
};

// Sum of the terms in one pass (Straus): the doublings are shared, and runs of them between two
// non-zero digits use the repeated-doubling formulas.
Point MultiScalar(const Term* terms, int count) {
  int top = kNafLength - 1;
  auto anyDigit = [&](int i) {
    for (int t = 0; t < count; ++t)
      if (terms[t].digits[i] != 0) return true;
    return false;
  };
  while (top >= 0 && !anyDigit(top)) --top;
  Point acc = Point::Neutral();
  int pending = 0;  // doublings owed to acc
  for (int i = top; i >= 0; --i) {
    if (i != top) ++pending;
    if (!anyDigit(i)) continue;
    if (pending > 0) {
      acc = acc.DoubleN(pending);
      pending = 0;
    }
    for (int t = 0; t < count; ++t) {
      const int8_t d =
          terms[t].negate ? static_cast<int8_t>(-terms[t].digits[i]) : terms[t].digits[i];
      if (d != 0) acc = acc.Add(Signed(terms[t].odd[((d < 0 ? -d : d) >> 1) * terms[t].step], d));
    }
  }
  return pending > 0 ? acc.DoubleN(pending) : acc;
}

}  // namespace

Point MulAddGenerator(const Scalar& s, const Scalar& e, const Point& q) {
  Point multiples[kKeyOddMultiples];
  OddMultiples(q, multiples, kKeyOddMultiples);
  AffinePoint key[kKeyOddMultiples];
  BatchToAffine(multiples, key, kKeyOddMultiples);
  Term terms[2];
  RecodeNaf(s, kGenNafWidth, terms[0].digits);
  terms[0].odd = GenOddMultiples().t;
  RecodeNaf(e, kKeyNafWidth, terms[1].digits);
  terms[1].odd = key;
  return MultiScalar(terms, 2);
}

bool MulAddEquals(const Scalar& s, const Scalar& e, const Point& q, const Point& r) {
  // With c0 = c1 e (mod n) and a = |c1| = sign(c1) c1 (so sign(c1) c0 = a e):
  // a (s G + e Q - R) = (a s) G + sign(c1) c0 Q - a R, and a is invertible modulo the prime n, so
  // the left side is the neutral exactly when s G + e Q = R. a s (mod n) is full length but its
  // base is fixed: it splits into g0 G + g1 (2^160 G) with g0 < 2^160 and g1 < 2^159. Every
  // multiplier is then at most 160 bits long: one pass of about 160 doublings instead of 320.
  const ShortPair pair = ReduceToShortPair(e);
  const Scalar as = pair.c1 * s;
  const Scalar g0{{as.l[0], as.l[1], as.l[2] & 0xFFFFFFFFull, 0, 0}};
  const Scalar g1{
      {(as.l[2] >> 32) | (as.l[3] << 32), (as.l[3] >> 32) | (as.l[4] << 32), as.l[4] >> 32, 0, 0}};

  Point multiples[2 * kKeyOddMultiples];
  OddMultiples(q, multiples, kKeyOddMultiples);
  OddMultiples(r, multiples + kKeyOddMultiples, kKeyOddMultiples);
  AffinePoint odd[2 * kKeyOddMultiples];
  BatchToAffine(multiples, odd, 2 * kKeyOddMultiples);

  const GeneratorTables& comb = GenTables();
  Term terms[4];
  RecodeNaf(g0, kSplitNafWidth, terms[0].digits);
  terms[0].odd = comb.t[0];
  terms[0].step = 2;
  RecodeNaf(g1, kSplitNafWidth, terms[1].digits);
  terms[1].odd = comb.t[kSplitBits / (kWindow * kCombDigitsPerTable)];
  terms[1].step = 2;
  RecodeNaf(pair.c0, kKeyNafWidth, terms[2].digits);
  terms[2].odd = odd;
  terms[2].negate = pair.c1Negative;
  RecodeNaf(pair.c1, kKeyNafWidth, terms[3].digits);
  terms[3].odd = odd + kKeyOddMultiples;
  terms[3].negate = true;
  return MultiScalar(terms, 4).IsNeutral();
}

}  // namespace quarvel::signer
