/*
 * Checks the arithmetic of the degree-five extension field, in which z^5 = 3. Fixed vectors come
 * first; then products are compared with NaiveMul and the Frobenius map with Pow, slower routes
 * that share little with the code under test. Roots and inverses are checked by multiplying back.
 * The last test covers the 40-byte form and its refusals.
 */
#include "gfp5.h"

#include <gtest/gtest.h>

#include <random>

namespace quarvel::signer {
namespace {

constexpr uint64_t P = kGoldilocksP;

Gfp5 RandomElement(std::mt19937_64& rng) {
  return Gfp5::FromLimbs(rng() % P, rng() % P, rng() % P, rng() % P, rng() % P);
}

// Schoolbook product in single base-field operations, independent of the lazy reduction.
Gfp5 NaiveMul(const Gfp5& a, const Gfp5& b) {
  Gfp5 r;
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 5; ++j) {
      const Fp t = a.c[i] * b.c[j];
      if (i + j < 5) {
        r.c[i + j] += t;
      } else {
        // A term at z^5 or above folds down five places and gains a factor 3: z^4 * z^4 = z^8 = 3
        // z^3.
        r.c[i + j - 5] += t * Fp{3};
      }
    }
  }
  return r;
}

// x^e for an exponent given as 64-bit words, most significant first.
Gfp5 Pow(const Gfp5& x, std::initializer_list<uint64_t> words) {
  Gfp5 r = Gfp5::One();
  for (uint64_t w : words) {
    for (int bit = 63; bit >= 0; --bit) {
      // Squaring comes before the multiplication, from the top bit down; leading zero bits only
      // square one and change nothing.
      r = r.Square();
      if ((w >> bit) & 1) r = r * x;
    }
  }
  return r;
}

TEST(Gfp5, ReferenceVectors) {
  const Gfp5 a = Gfp5::FromLimbs(1, 2, 3, 4, 5);
  const Gfp5 b = Gfp5::FromLimbs(6, 7, 8, 9, 10);
  // The lowest limb, for example: 1*6 + 3 * (2*10 + 3*9 + 4*8 + 5*7) = 6 + 342 = 348.
  EXPECT_EQ(a * b, Gfp5::FromLimbs(348, 337, 295, 220, 110));
  EXPECT_EQ(a.Square(), Gfp5::FromLimbs(133, 142, 130, 95, 35));
  EXPECT_EQ(a.Inverse(),
            Gfp5::FromLimbs(0xE134C15C2799A6ADull, 0x3F2E8C7F04D2DE5Cull, 0xA129128DC8055ACAull,
                            0x7F243D8C3804B985ull, 0xBB7A546C5E9AC1D0ull));
  EXPECT_EQ(a.Legendre().v, 1u);
  // P - 1 is -1, the mark of a non-square.
  EXPECT_EQ(b.Legendre().v, P - 1);
  const Gfp5 z = Gfp5::FromLimbs(0, 1, 0, 0, 0);
  EXPECT_EQ(z.Legendre().v, 1u);
  EXPECT_EQ(z.MulSmall(263).Legendre().v, P - 1);
  EXPECT_EQ(z * z * z * z * z, Gfp5::FromLimbs(3, 0, 0, 0, 0));
  // Zero has no inverse; the function returns zero instead of failing.
  EXPECT_EQ(Gfp5::Zero().Inverse(), Gfp5::Zero());
}

TEST(Gfp5, ProductsAgreeWithSchoolbook) {
  std::mt19937_64 rng(3);
  // Besides the extremes, limbs on both sides of p/2, p/3 and p/6: where the squaring's small
  // multiples 2a, 3a and 6a of a limb wrap past p.
  std::vector<Gfp5> values = {
      Gfp5::FromLimbs(P - 1, P - 1, P - 1, P - 1, P - 1),
      Gfp5::Zero(),
      Gfp5::One(),
      Gfp5::FromLimbs(0, 0, 0, 0, P - 1),
      Gfp5::FromLimbs(P / 2 + 1, P / 3 + 1, P / 6 + 1, P / 6 + 1, P / 6 + 1),
      Gfp5::FromLimbs(P / 2, P / 2, P / 3, P / 6, P / 6),
      Gfp5::FromLimbs(P / 2 + 1, P / 2 + 1, P / 2, P / 3 + 1, P / 3)};
  for (int i = 0; i < 60; ++i) values.push_back(RandomElement(rng));
  for (const Gfp5& a : values) {
    for (const Gfp5& b : values) ASSERT_EQ(a * b, NaiveMul(a, b));
    ASSERT_EQ(a.Square(), NaiveMul(a, a));
    ASSERT_EQ(a.MulSmallZ(263), NaiveMul(a, Gfp5::FromLimbs(0, 263, 0, 0, 0)));
    ASSERT_EQ(a.Half().Double(), a);
  }
}

TEST(Gfp5, FrobeniusInverseAndSquareRoot) {
  std::mt19937_64 rng(4);
  for (int i = 0; i < 40; ++i) {
    const Gfp5 x = RandomElement(rng);
    // The Frobenius map is x^p, so Pow with the exponent P is its definition.
    ASSERT_EQ(x.Frobenius(), Pow(x, {P}));
    ASSERT_EQ(x.Frobenius2(), x.Frobenius().Frobenius());
    ASSERT_EQ(x * x.Inverse(), Gfp5::One());
    const Gfp5 sq = x.Square();
    ASSERT_EQ(sq.Legendre().v, 1u);
    const auto [root, ok] = sq.Sqrt();
    ASSERT_TRUE(ok);
    ASSERT_EQ(root.Square(), sq);
    // b = 263 z is a non-square, so b x^2 is one too.
    const Gfp5 non = sq.MulSmallZ(263);
    ASSERT_EQ(non.Legendre().v, P - 1);
    const auto [none, found] = non.Sqrt();
    ASSERT_FALSE(found);
    // A failed root comes back as zero, which is also the true root of zero, so callers need the
    // flag.
    ASSERT_EQ(none, Gfp5::Zero());
    // The variable-time root used for decoding gives the same answers.
    ASSERT_EQ(sq.SqrtPublic(), sq.Sqrt());
    ASSERT_EQ(non.SqrtPublic(), non.Sqrt());
    ASSERT_EQ(x.SqrtPublic(), x.Sqrt());
  }
  EXPECT_EQ(Gfp5::Zero().SqrtPublic(), Gfp5::Zero().Sqrt());
  const auto [zeroRoot, zeroOk] = Gfp5::Zero().Sqrt();
  EXPECT_TRUE(zeroOk);
  EXPECT_EQ(zeroRoot, Gfp5::Zero());
}

TEST(Gfp5, FortyByteForm) {
  const Gfp5 a = Gfp5::FromLimbs(1, 0x0102030405060708ull, P - 1, 0, 7);
  const auto bytes = Gfp5ToBytes(a);
  EXPECT_EQ(bytes[0], 1);
  // Limb 1 fills bytes 8 to 15, least significant first, so 0x08 leads and 0x01 ends it.
  EXPECT_EQ(bytes[8], 0x08);
  EXPECT_EQ(bytes[15], 0x01);
  EXPECT_EQ(Gfp5FromBytes(bytes).value(), a);

  std::array<uint8_t, 40> nonCanonical{};
  // The modulus itself, least significant byte first: the smallest limb value that must be
  // refused.
  const uint8_t p[8] = {0x01, 0, 0, 0, 0xff, 0xff, 0xff, 0xff};
  std::copy(p, p + 8, nonCanonical.begin());
  const auto bad = Gfp5FromBytes(nonCanonical);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().rfind("failed to convert bytes to field element: ", 0), 0u);

  std::copy(p, p + 8, nonCanonical.begin() + 32);  // last limb = p
  // Clearing this byte turns the first limb from p into p - 1, which is allowed, so only the last
  // limb is at fault.
  nonCanonical[0] = 0;
  EXPECT_FALSE(Gfp5FromBytes(nonCanonical).ok());

  // The length must be exact: 39 and 41 bytes are both refused, with the same text.
  EXPECT_EQ(Gfp5FromBytes(std::span<const uint8_t>(bytes.data(), 39)).error(),
            "invalid input length. Expected 40 bytes");
  const std::vector<uint8_t> longer(41, 0);
  EXPECT_EQ(Gfp5FromBytes(longer).error(), "invalid input length. Expected 40 bytes");
}

}  // namespace
}  // namespace quarvel::signer
