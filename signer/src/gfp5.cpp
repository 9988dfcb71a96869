/*
 * Reduces the costly operations of the quintic extension to base-field ones: multiplying an
 * element by its conjugates gives a norm in GF(p), whose inverse, Legendre symbol or square root
 * then yields the extension's. The conjugates come from Frobenius maps, which cost only four limb
 * products each. The byte conversions accept canonical limbs only, which the limb-wise comparisons
 * rely on.
 */
#include "gfp5.h"

namespace quarvel::signer {
namespace {

// gamma^i for gamma = 3^((p-1)/5), the primitive fifth root of unity with z^p = gamma z.
constexpr Fp kGamma1{0x0E736627A0AEB983ull};
constexpr Fp kGamma2{0xDB8EDC802DC0B266ull};
constexpr Fp kGamma3{0x02EFB5C2A6F35241ull};
constexpr Fp kGamma4{0x130E07948A9D41D6ull};

}  // namespace

Gfp5 Gfp5::SquareN(int k) const {
  Gfp5 r = *this;
  for (int i = 0; i < k; ++i) r = r.Square();
  return r;
}

Gfp5 Gfp5::Half() const {
  Gfp5 r;
  for (int i = 0; i < 5; ++i) r.c[i] = c[i].Half();
  return r;
}

Gfp5 Gfp5::Frobenius() const {
  return Gfp5{{c[0], c[1] * kGamma1, c[2] * kGamma2, c[3] * kGamma3, c[4] * kGamma4}};
}

Gfp5 Gfp5::Frobenius2() const {
  // Applying the map twice gives z^i the factor gamma^(2i), with exponents taken modulo 5: z^3
  // gets gamma^6 = gamma.
  return Gfp5{{c[0], c[1] * kGamma2, c[2] * kGamma4, c[3] * kGamma1, c[4] * kGamma3}};
}

namespace {

// Coefficient 0 of a b.
inline Fp ConstantTermOfProduct(const Gfp5& a, const Gfp5& b) {
  gfp5_detail::Sum3 d;
  d.Add(a.c[0].v, b.c[0].v);
  d.Add(a.c[1].v, gfp5_detail::Times(b.c[4].v, 3));
  d.Add(a.c[2].v, gfp5_detail::Times(b.c[3].v, 3));
  d.Add(a.c[3].v, gfp5_detail::Times(b.c[2].v, 3));
  d.Add(a.c[4].v, gfp5_detail::Times(b.c[1].v, 3));
  return d.Reduce();
}

// x^(r-1) with r = 1 + p + p^2 + p^3 + p^4, and the norm x^r (which lies in GF(p)).
inline void NormParts(const Gfp5& x, Gfp5& s, Fp& norm) {
  // t = x^(p+p^2), so its second Frobenius is x^(p^3+p^4) and s collects all four conjugates.
  const Gfp5 t = x.Frobenius() * x.Frobenius2();
  s = t * t.Frobenius2();
  norm = ConstantTermOfProduct(x, s);
}

}  // namespace

Gfp5 Gfp5::Inverse() const {
  Gfp5 s;
  Fp norm;
  NormParts(*this, s, norm);
  // x^(r-1) / x^r = 1/x; for x = 0, s is already 0, so the result is 0.
  return s * norm.Inverse();
}

Fp Gfp5::Legendre() const {
  Gfp5 s;
  Fp norm;
  NormParts(*this, s, norm);
  // (p^5-1)/2 = r (p-1)/2, so x and its norm have the same symbol.
  return norm.Legendre();
}

namespace {

template <bool kPublic>
std::pair<Gfp5, bool> SquareRoot(const Gfp5& x) {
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
  // (r-1)/2 = (p+1)/2 (p + p^3), so x e^2 = x^r is the norm; if s^2 = g, then (s/e)^2 = x.
  const Fp g = ConstantTermOfProduct(x, e2x);
  const auto [s, ok] = kPublic ? g.SqrtPublic() : g.Sqrt();
  const Gfp5 root = e.Inverse() * s;
  return {ok ? root : Gfp5::Zero(), ok};
}

}  // namespace

std::pair<Gfp5, bool> Gfp5::Sqrt() const {
  return SquareRoot<false>(*this);
}

std::pair<Gfp5, bool> Gfp5::SqrtPublic() const {
  return SquareRoot<true>(*this);
}

Gfp5 Gfp5Select(uint64_t mask, const Gfp5& a, const Gfp5& b) {
  Gfp5 r;
  // The mask must be 0 or all ones; another value would mix bits of both limbs.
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
  // The length check must come first, as subspan does not check its bounds.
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
