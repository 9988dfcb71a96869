#include "scalar.h"

#include <utility>

namespace quarvel::signer {
namespace {

using Limbs = std::array<uint64_t, 5>;

constexpr uint64_t kN0Inv = 0xD78BEF72057B7BDFull;  // -n^-1 mod 2^64
// 2^640 mod n.
constexpr Limbs kR2 = {0xA01001DCE33DC739ull, 0x6C3228D33F62ACCFull, 0xD1D796CC91CF8525ull,
                       0xAADFFF5D1574C1D8ull, 0x4ACA13B28CA251F5ull};

// r = a - b; returns the borrow (0 or 1).
inline uint64_t SubBorrow(const Limbs& a, const Limbs& b, Limbs& r) {
  uint64_t borrow = 0;
  for (int i = 0; i < 5; ++i) {
    const u128 d = static_cast<u128>(a[i]) - b[i] - borrow;
    r[i] = static_cast<uint64_t>(d);
    borrow = static_cast<uint64_t>(d >> 64) & 1;
  }
  return borrow;
}

// r = a + b; returns the carry.
inline uint64_t AddCarry(const Limbs& a, const Limbs& b, Limbs& r) {
  uint64_t carry = 0;
  for (int i = 0; i < 5; ++i) {
    const u128 s = static_cast<u128>(a[i]) + b[i] + carry;
    r[i] = static_cast<uint64_t>(s);
    carry = static_cast<uint64_t>(s >> 64);
  }
  return carry;
}

inline void Select(uint64_t mask, const Limbs& a, const Limbs& b, Limbs& r) {
  for (int i = 0; i < 5; ++i) r[i] = a[i] ^ (mask & (a[i] ^ b[i]));
}

// Subtracts n when the value (below 2n, or below 2^320 with `extra` set for a carry) is >= n.
inline Limbs CondSubN(const Limbs& v, uint64_t extra = 0) {
  Limbs d;
  const uint64_t borrow = SubBorrow(v, kScalarN, d);
  const uint64_t keep = 0 - (borrow & (extra ^ 1));  // all ones: keep v
  Limbs r;
  Select(keep, d, v, r);
  return r;
}

// a b 2^-320 mod n, for a < n and b < 2^320 (word-serial Montgomery).
Limbs MontMul(const Limbs& a, const Limbs& b) {
  uint64_t t[7] = {0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 5; ++i) {
    uint64_t c = 0;
    for (int j = 0; j < 5; ++j) {
      const u128 x = MulWide(a[j], b[i]) + t[j] + c;
      t[j] = static_cast<uint64_t>(x);
      c = static_cast<uint64_t>(x >> 64);
    }
    u128 x = static_cast<u128>(t[5]) + c;
    t[5] = static_cast<uint64_t>(x);
    t[6] = static_cast<uint64_t>(x >> 64);
    const uint64_t m = t[0] * kN0Inv;
    x = MulWide(m, kScalarN[0]) + t[0];
    c = static_cast<uint64_t>(x >> 64);
    for (int j = 1; j < 5; ++j) {
      x = MulWide(m, kScalarN[j]) + t[j] + c;
      t[j - 1] = static_cast<uint64_t>(x);
      c = static_cast<uint64_t>(x >> 64);
    }
    x = static_cast<u128>(t[5]) + c;
    t[4] = static_cast<uint64_t>(x);
    t[5] = t[6] + static_cast<uint64_t>(x >> 64);
  }
  return CondSubN(Limbs{t[0], t[1], t[2], t[3], t[4]}, t[5]);
}

}  // namespace

Scalar operator+(const Scalar& a, const Scalar& b) {
  Limbs s;
  AddCarry(a.l, b.l, s);  // < 2n < 2^320
  return Scalar{CondSubN(s)};
}

Scalar operator-(const Scalar& a, const Scalar& b) {
  Limbs d;
  const uint64_t borrow = SubBorrow(a.l, b.l, d);
  Limbs n;
  for (int i = 0; i < 5; ++i) n[i] = kScalarN[i] & (0 - borrow);
  Limbs r;
  AddCarry(d, n, r);
  return Scalar{r};
}

Scalar operator-(const Scalar& a) {
  return Scalar::Zero() - a;
}

Scalar operator*(const Scalar& a, const Scalar& b) {
  return Scalar{MontMul(MontMul(a.l, kR2), b.l)};
}

Scalar Scalar::Reduce320(const std::array<uint64_t, 5>& limbs) {
  // 2^320 < 3n: two conditional subtractions.
  return Scalar{CondSubN(CondSubN(limbs))};
}

namespace {

// Unsigned integers of up to 384 bits for the reduction (variable time).
using Wide = std::array<uint64_t, 6>;

int BitLength(const Wide& a) {
  for (int i = 5; i >= 0; --i) {
    if (a[i] != 0) return 64 * i + 64 - __builtin_clzll(a[i]);
  }
  return 0;
}

Wide ShiftLeft(const Wide& a, int s) {
  Wide r{};
  const int words = s / 64, bits = s % 64;
  for (int i = 5; i >= words; --i) {
    uint64_t v = a[i - words] << bits;
    if (bits != 0 && i - words - 1 >= 0) v |= a[i - words - 1] >> (64 - bits);
    r[i] = v;
  }
  return r;
}

bool Less(const Wide& a, const Wide& b) {
  for (int i = 5; i >= 0; --i) {
    if (a[i] != b[i]) return a[i] < b[i];
  }
  return false;
}

void SubInPlace(Wide& a, const Wide& b) {
  uint64_t borrow = 0;
  for (int i = 0; i < 6; ++i) {
    const u128 d = static_cast<u128>(a[i]) - b[i] - borrow;
    a[i] = static_cast<uint64_t>(d);
    borrow = static_cast<uint64_t>(d >> 64) & 1;
  }
}

void AddInPlace(Wide& a, const Wide& b) {
  uint64_t carry = 0;
  for (int i = 0; i < 6; ++i) {
    const u128 s = static_cast<u128>(a[i]) + b[i] + carry;
    a[i] = static_cast<uint64_t>(s);
    carry = static_cast<uint64_t>(s >> 64);
  }
}

// The 64 bits of a from bit `sh` up (sh + 64 at or above a's length).
uint64_t TopWord(const Wide& a, int sh) {
  const int w = sh / 64, b = sh % 64;
  uint64_t v = a[w] >> b;
  if (b != 0 && w + 1 < 6) v |= a[w + 1] << (64 - b);
  return v;
}

// a -= b q (no borrow out: b q <= a).
void SubMulInPlace(Wide& a, const Wide& b, uint64_t q) {
  uint64_t carry = 0, borrow = 0;
  for (int i = 0; i < 6; ++i) {
    const u128 p = static_cast<u128>(b[i]) * q + carry;
    carry = static_cast<uint64_t>(p >> 64);
    const u128 d = static_cast<u128>(a[i]) - static_cast<uint64_t>(p) - borrow;
    a[i] = static_cast<uint64_t>(d);
    borrow = static_cast<uint64_t>(d >> 64) & 1;
  }
}

// a += b q (no carry out: the cofactors stay below n).
void AddMulInPlace(Wide& a, const Wide& b, uint64_t q) {
  uint64_t carry = 0;
  for (int i = 0; i < 6; ++i) {
    const u128 s = static_cast<u128>(b[i]) * q + a[i] + carry;
    a[i] = static_cast<uint64_t>(s);
    carry = static_cast<uint64_t>(s >> 64);
  }
}

Scalar Narrow(const Wide& a) {
  return Scalar{{a[0], a[1], a[2], a[3], a[4]}};
}

}  // namespace

ShortPair ReduceToShortPair(const Scalar& e) {
  // Remainders r_i = t_i e (mod n) with r_0 = n, t_0 = 0, r_1 = e, t_1 = 1 and
  // r_(i+1) = r_(i-1) - q_i r_i, t_(i+1) = t_(i-1) - q_i t_i. The t_i alternate in sign (t_i > 0
  // for odd i), so their magnitudes only add: |t_(i+1)| = |t_(i-1)| + q_i |t_i|. Since
  // r_(i-1) |t_i| + r_i |t_(i-1)| = n, the first r_i below 2^160 has |t_i| <= n / r_(i-1) < 2^159.
  Wide rPrev{kScalarN[0], kScalarN[1], kScalarN[2], kScalarN[3], kScalarN[4], 0};
  Wide rCur{e.l[0], e.l[1], e.l[2], e.l[3], e.l[4], 0};
  Wide tPrev{}, tCur{1, 0, 0, 0, 0, 0};
  bool curOdd = true;
  while (BitLength(rCur) > 160) {
    // rPrev mod rCur, the quotient going into tPrev. The quotient is nearly always small: it is
    // estimated from the top 64 bits of rPrev (never above the true one, and short of it by at
    // most a few), subtracted in one pass, and the rest taken one rCur at a time.
    const int curBits = BitLength(rCur);
    const int gap = BitLength(rPrev) - curBits;
    if (gap >= 1 && gap < 32) {           // (a gap of 0 is a quotient of 1)
      const int sh = curBits + gap - 64;  // curBits > 160, so sh > 96
      const uint64_t a = TopWord(rPrev, sh);
      const uint64_t b = TopWord(rCur, sh);  // 2^(63 - gap) <= b < 2^(64 - gap)
      const uint64_t q = a / (b + 1);
      SubMulInPlace(rPrev, rCur, q);
      AddMulInPlace(tPrev, tCur, q);
    }
    // What is left: at most 2 rCur after an estimate (it falls short by less than a / b^2 + 1,
    // below 2 for a gap under 32); otherwise the quotient bit by bit.
    while (!Less(rPrev, rCur)) {
      int s = BitLength(rPrev) - curBits;
      if (s <= 1) {
        SubInPlace(rPrev, rCur);
        AddInPlace(tPrev, tCur);
        continue;
      }
      Wide shifted = ShiftLeft(rCur, s);
      if (Less(rPrev, shifted)) shifted = ShiftLeft(rCur, --s);
      SubInPlace(rPrev, shifted);
      AddInPlace(tPrev, ShiftLeft(tCur, s));
    }
    std::swap(rPrev, rCur);
    std::swap(tPrev, tCur);
    curOdd = !curOdd;
  }
  return ShortPair{Narrow(rCur), Narrow(tCur), !curOdd};
}

std::array<uint8_t, 40> ScalarToBytes(const Scalar& s) {
  std::array<uint8_t, 40> out{};
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 8; ++j) out[8 * i + j] = static_cast<uint8_t>(s.l[i] >> (8 * j));
  }
  return out;
}

bool ScalarFromBytes(std::span<const uint8_t> bytes, Scalar& out) {
  if (bytes.size() != 40) return false;
  Limbs v{};
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 8; ++j) v[i] |= uint64_t{bytes[8 * i + j]} << (8 * j);
  }
  Limbs d;
  const uint64_t canonical = SubBorrow(v, kScalarN, d);
  out.l = v;
  return canonical != 0;
}

Scalar FromGfp5(const Gfp5& e) {
  return Scalar::Reduce320({e.c[0].v, e.c[1].v, e.c[2].v, e.c[3].v, e.c[4].v});
}

Scalar ScalarFromBigEndianReduce(std::span<const uint8_t> bytes) {
  Limbs v{};
  const std::size_t n = bytes.size() < 40 ? bytes.size() : 40;
  const std::size_t start = bytes.size() - n;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t bit = 8 * (n - 1 - i);
    v[bit / 64] |= uint64_t{bytes[start + i]} << (bit % 64);
  }
  return Scalar::Reduce320(v);
}

}  // namespace quarvel::signer
