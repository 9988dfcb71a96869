#include "gfp5.h"

namespace quarvel::signer {
namespace {

// gamma^i for gamma = 3^((p-1)/5), the primitive fifth root of unity with z^p = gamma z.
constexpr Fp kGamma1{0x0E736627A0AEB983ull};
constexpr Fp kGamma2{0xDB8EDC802DC0B266ull};
constexpr Fp kGamma3{0x02EFB5C2A6F35241ull};
constexpr Fp kGamma4{0x130E07948A9D41D6ull};

// Sum of 128-bit products kept as separate sums of low and high halves, so that up to a few
// dozen products (with small weights) accumulate without overflow and reduce once.
struct Acc {
  u128 lo = 0;
  u128 hi = 0;
  inline void Add(uint64_t a, uint64_t b) {
    const u128 p = static_cast<u128>(a) * b;
    lo += static_cast<uint64_t>(p);
    hi += static_cast<uint64_t>(p >> 64);
  }
};

// Reduces lo + 2^64 hi + k (lo' + 2^64 hi') modulo p, with 2^64 = eps.
inline Fp Fold(const Acc& a, const Acc& b, uint64_t k) {
  const u128 lo = a.lo + b.lo * k;
  const u128 hi = a.hi + b.hi * k;  // < 2^72
  return Fp{ReduceU128(lo + (hi << 32) - hi)};
}

inline Fp Fold1(const Acc& a) { return Fp{ReduceU128(a.lo + (a.hi << 32) - a.hi)}; }

}  // namespace

Gfp5 operator+(const Gfp5& a, const Gfp5& b) {
  Gfp5 r;
  for (int i = 0; i < 5; ++i) r.c[i] = a.c[i] + b.c[i];
  return r;
}

Gfp5 operator-(const Gfp5& a, const Gfp5& b) {
  Gfp5 r;
  for (int i = 0; i < 5; ++i) r.c[i] = a.c[i] - b.c[i];
  return r;
}

Gfp5 operator-(const Gfp5& a) {
  Gfp5 r;
  for (int i = 0; i < 5; ++i) r.c[i] = -a.c[i];
  return r;
}

Gfp5 operator*(const Gfp5& x, const Gfp5& y) {
  const uint64_t a0 = x.c[0].v, a1 = x.c[1].v, a2 = x.c[2].v, a3 = x.c[3].v, a4 = x.c[4].v;
  const uint64_t b0 = y.c[0].v, b1 = y.c[1].v, b2 = y.c[2].v, b3 = y.c[3].v, b4 = y.c[4].v;
  Gfp5 r;
  {
    Acc d, f;
    d.Add(a0, b0);
    f.Add(a1, b4);
    f.Add(a2, b3);
    f.Add(a3, b2);
    f.Add(a4, b1);
    r.c[0] = Fold(d, f, 3);
  }
  {
    Acc d, f;
    d.Add(a0, b1);
    d.Add(a1, b0);
    f.Add(a2, b4);
    f.Add(a3, b3);
    f.Add(a4, b2);
    r.c[1] = Fold(d, f, 3);
  }
  {
    Acc d, f;
    d.Add(a0, b2);
    d.Add(a1, b1);
    d.Add(a2, b0);
    f.Add(a3, b4);
    f.Add(a4, b3);
    r.c[2] = Fold(d, f, 3);
  }
  {
    Acc d, f;
    d.Add(a0, b3);
    d.Add(a1, b2);
    d.Add(a2, b1);
    d.Add(a3, b0);
    f.Add(a4, b4);
    r.c[3] = Fold(d, f, 3);
  }
  {
    Acc d;
    d.Add(a0, b4);
    d.Add(a1, b3);
    d.Add(a2, b2);
    d.Add(a3, b1);
    d.Add(a4, b0);
    r.c[4] = Fold1(d);
  }
  return r;
}

Gfp5 operator*(const Gfp5& a, Fp k) {
  Gfp5 r;
  for (int i = 0; i < 5; ++i) r.c[i] = a.c[i] * k;
  return r;
}

Gfp5 Gfp5::Square() const {
  const uint64_t a0 = c[0].v, a1 = c[1].v, a2 = c[2].v, a3 = c[3].v, a4 = c[4].v;
  Gfp5 r;
  {
    Acc d, f;
    d.Add(a0, a0);
    f.Add(a1, a4);
    f.Add(a2, a3);
    r.c[0] = Fold(d, f, 6);
  }
  {
    Acc d, f, g;
    d.Add(a0, a1);
    f.Add(a3, a3);
    g.Add(a2, a4);
    // 2 a0 a1 + 3 a3^2 + 6 a2 a4
    Acc s;
    s.lo = d.lo * 2 + f.lo * 3;
    s.hi = d.hi * 2 + f.hi * 3;
    r.c[1] = Fold(s, g, 6);
  }
  {
    Acc d, f, g;
    d.Add(a1, a1);
    f.Add(a0, a2);
    g.Add(a3, a4);
    Acc s;
    s.lo = d.lo + f.lo * 2;
    s.hi = d.hi + f.hi * 2;
    r.c[2] = Fold(s, g, 6);
  }
  {
    Acc d, f;
    d.Add(a0, a3);
    d.Add(a1, a2);
    f.Add(a4, a4);
    Acc s;
    s.lo = d.lo * 2;
    s.hi = d.hi * 2;
    r.c[3] = Fold(s, f, 3);
  }
  {
    Acc d, f;
    d.Add(a2, a2);
    f.Add(a0, a4);
    f.Add(a1, a3);
    r.c[4] = Fold(d, f, 2);
  }
  return r;
}

Gfp5 Gfp5::SquareN(int k) const {
  Gfp5 r = *this;
  for (int i = 0; i < k; ++i) r = r.Square();
  return r;
}

Gfp5 Gfp5::Double() const { return *this + *this; }

Gfp5 Gfp5::Half() const {
  Gfp5 r;
  for (int i = 0; i < 5; ++i) r.c[i] = c[i].Half();
  return r;
}

Gfp5 Gfp5::MulSmall(uint64_t k) const {
  Gfp5 r;
  for (int i = 0; i < 5; ++i) r.c[i] = Fp{ReduceU128(static_cast<u128>(c[i].v) * k)};
  return r;
}

Gfp5 Gfp5::MulSmallZ(uint64_t k) const {
  Gfp5 r;
  r.c[0] = Fp{ReduceU128(static_cast<u128>(c[4].v) * (3 * k))};
  for (int i = 1; i < 5; ++i) r.c[i] = Fp{ReduceU128(static_cast<u128>(c[i - 1].v) * k)};
  return r;
}

Gfp5 Gfp5::Frobenius() const {
  return Gfp5{{c[0], c[1] * kGamma1, c[2] * kGamma2, c[3] * kGamma3, c[4] * kGamma4}};
}

Gfp5 Gfp5::Frobenius2() const {
  return Gfp5{{c[0], c[1] * kGamma2, c[2] * kGamma4, c[3] * kGamma1, c[4] * kGamma3}};
}

namespace {

// x^(r-1) with r = 1 + p + p^2 + p^3 + p^4, and the norm x^r (which lies in GF(p)).
inline void NormParts(const Gfp5& x, Gfp5& s, Fp& norm) {
  const Gfp5 t = x.Frobenius() * x.Frobenius2();
  s = t * t.Frobenius2();
  Acc d, f;
  d.Add(x.c[0].v, s.c[0].v);
  f.Add(x.c[1].v, s.c[4].v);
  f.Add(x.c[2].v, s.c[3].v);
  f.Add(x.c[3].v, s.c[2].v);
  f.Add(x.c[4].v, s.c[1].v);
  norm = Fold(d, f, 3);
}

}  // namespace

Gfp5 Gfp5::Inverse() const {
  Gfp5 s;
  Fp norm;
  NormParts(*this, s, norm);
  return s * norm.Inverse();
}

Fp Gfp5::Legendre() const {
  Gfp5 s;
  Fp norm;
  NormParts(*this, s, norm);
  return norm.Legendre();
}

std::pair<Gfp5, bool> Gfp5::Sqrt() const {
  const Gfp5& x = *this;
  // d = x^((p+1)/2), (p+1)/2 = (2^32 - 1) 2^31 + 1.
  const Gfp5 e2 = x.Square() * x;
  const Gfp5 e4 = e2.SquareN(2) * e2;
  const Gfp5 e8 = e4.SquareN(4) * e4;
  const Gfp5 e16 = e8.SquareN(8) * e8;
  const Gfp5 e32 = e16.SquareN(16) * e16;
  const Gfp5 d = e32.SquareN(31) * x;
  // e = x^((r-1)/2).
  const Gfp5 e = (d * d.Frobenius2()).Frobenius();
  const Gfp5 e2x = e.Square();
  Acc a, f;
  a.Add(x.c[0].v, e2x.c[0].v);
  f.Add(x.c[1].v, e2x.c[4].v);
  f.Add(x.c[2].v, e2x.c[3].v);
  f.Add(x.c[3].v, e2x.c[2].v);
  f.Add(x.c[4].v, e2x.c[1].v);
  const Fp g = Fold(a, f, 3);
  const auto [s, ok] = g.Sqrt();
  const Gfp5 root = e.Inverse() * s;
  return {ok ? root : Gfp5::Zero(), ok};
}

Gfp5 Gfp5Select(uint64_t mask, const Gfp5& a, const Gfp5& b) {
  Gfp5 r;
  for (int i = 0; i < 5; ++i) r.c[i].v = a.c[i].v ^ (mask & (a.c[i].v ^ b.c[i].v));
  return r;
}

std::array<uint8_t, 40> Gfp5ToBytes(const Gfp5& a) {
  std::array<uint8_t, 40> out{};
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 8; ++j) out[8 * i + j] = static_cast<uint8_t>(a.c[i].v >> (8 * j));
  }
  return out;
}

Result<Gfp5> Gfp5FromBytes(std::span<const uint8_t> bytes) {
  if (bytes.size() != 40) return Result<Gfp5>::Err("invalid input length. Expected 40 bytes");
  Gfp5 r;
  for (int i = 0; i < 5; ++i) {
    Result<Fp> limb = FpFromBytes(bytes.subspan(8 * i, 8));
    if (!limb) return Result<Gfp5>::Err(limb.error());
    r.c[i] = limb.value();
  }
  return Result<Gfp5>::Ok(r);
}

}  // namespace quarvel::signer
