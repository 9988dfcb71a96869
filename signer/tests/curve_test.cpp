/*
 * Checks the curve arithmetic against fixed vectors and against itself. Points are mostly compared
 * through Encode, because one group element has many coordinate forms but a single encoding. The
 * kG constants serve both as input for Decoded and as expected results. Multiples are computed by
 * several routes (repeated addition, ScalarMul, MulGenerator, MulAddGenerator) that must agree,
 * and MulAddEquals is then held against MulAddGenerator. The random generators have fixed seeds,
 * so a failure can be repeated.
 */
#include "curve.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "arith_test_util.h"

namespace quarvel::signer {
namespace {

using testing::FromHex;
using testing::ToHex;

// The modulus of the base field, 0xFFFFFFFF00000001. A negative limb is written as P minus its
// size, so -4 is P - 4.
constexpr uint64_t P = kGoldilocksP;

// The check does not stop the test: after a failed decode the caller goes on with the neutral,
// which is what Decode leaves behind.
Point Decoded(const Gfp5& w) {
  Point pt;
  EXPECT_TRUE(Point::Decode(w, pt));
  return pt;
}

// Limbs run from the least significant up, so a small value sits in the first one.
Scalar ScalarOf(uint64_t v) {
  return Scalar{{v, 0, 0, 0, 0}};
}

// The shift keeps the drawn value below 2^319, and Reduce320 brings it below the group order. A
// braced list is evaluated from left to right, so a given seed fills the limbs in the same order
// everywhere.
Scalar RandomScalar(std::mt19937_64& rng) {
  return Scalar::Reduce320({rng(), rng(), rng(), rng(), rng() >> 1});
}

// Each kG constant is the encoding of that multiple of the generator; the generator itself encodes
// as 4.
const Gfp5 kG1 = Gfp5::FromLimbs(4, 0, 0, 0, 0);
const Gfp5 kG2 =
    Gfp5::FromLimbs(0x7F191312FE874C38ull, 0x8F54439D7E451B4Eull, 0xD8C1E50EC06700C0ull,
                    0xE53B10AB085E8972ull, 0x8CBCD5B9D4D33643ull);
const Gfp5 kG3 =
    Gfp5::FromLimbs(0x53FE3871858CC981ull, 0xC7583070EF9A1120ull, 0x5E29193E1E05F2C7ull,
                    0x2B23E99CCBC7A9DBull, 0xB465736327D72A4Cull);
const Gfp5 kG4 =
    Gfp5::FromLimbs(0x4C7D51A11C2AF02Full, 0xAC121AE7B89CBD28ull, 0xA3EF941401C9C82Dull,
                    0xE1F88F3500C2D2B4ull, 0xB6B25D3052ED07CDull);
const Gfp5 kG5 =
    Gfp5::FromLimbs(0x07A0EF81433BDD92ull, 0xE8C2935F8E215B83ull, 0x53C59C6C4BEA7D7Bull,
                    0xD5093D02DA77C60Full, 0x44C906A91593E8A8ull);
const Gfp5 kG7 =
    Gfp5::FromLimbs(0xF1098DA19E8E6ABAull, 0x74FFEDA0B1D83838ull, 0x7DB812F8B2DF6F9Bull,
                    0xE3F7497606C6B964ull, 0x4567CA6212350B96ull);
const Gfp5 kG10 =
    Gfp5::FromLimbs(0x8A28DAEBBF7CA672ull, 0x5E8C2D3325CBE06Aull, 0xD62D6DD0C6F9724Full,
                    0xDFD42A50A66E6DBDull, 0xE46DBB04BE3C5251ull);
// Negating a point negates its encoding, so each limb here is p minus the matching limb of kG2.
const Gfp5 kMinusG2 =
    Gfp5::FromLimbs(0x80E6ECEC0178B3C9ull, 0x70ABBC6181BAE4B3ull, 0x273E1AF03F98FF41ull,
                    0x1AC4EF53F7A1768Full, 0x73432A452B2CC9BEull);

TEST(Curve, GeneratorDecodesToTheConventionalPoint) {
  const Point g = Decoded(kG1);
  EXPECT_EQ(g.X, Point::Generator().X);
  EXPECT_TRUE(g.Equals(Point::Generator()));
  EXPECT_EQ(ToHex(Gfp5ToBytes(g.X)),
            "a15344cf8e17cab2a43e6d838877753c0bfdda268af2d7488ec244fdc7150f1e112225c8fc7ffa21");
  // The author's representation (x_G : 1 : 1/4 : 1) is the same element.
  const Point alt{Point::Generator().X, Gfp5::One(),
                  Gfp5::FromLimbs(0xBFFFFFFF40000001ull, 0, 0, 0, 0), Gfp5::One()};
  // Four times 0xBFFFFFFF40000001 is 3p + 1, so that coordinate is 1/4. Equals and Encode must see
  // past the different coordinates.
  EXPECT_TRUE(alt.Equals(g));
  EXPECT_EQ(alt.Encode(), kG1);
}

TEST(Curve, SmallMultiplesOfTheGenerator) {
  struct Case {
    uint64_t k;
    Gfp5 w;
  };
  // The multiples must stay in rising order: sum carries over from case to case and can only be
  // added to.
  const Case cases[] = {{1, kG1}, {2, kG2}, {3, kG3}, {4, kG4}, {5, kG5}, {7, kG7}, {10, kG10}};
  const Point g = Point::Generator();
  Point sum = Point::Neutral();
  uint64_t k = 0;
  for (const Case& c : cases) {
    // Going from the case 5 to the case 7 adds g twice; a smaller k after a larger one would leave
    // the sum too far on.
    while (k < c.k) {
      sum = sum + g;
      ++k;
    }
    EXPECT_EQ(sum.Encode(), c.w) << "repeated addition, k = " << c.k;
    EXPECT_EQ(ScalarMul(g, ScalarOf(c.k)).Encode(), c.w) << "window, k = " << c.k;
    EXPECT_EQ(MulGenerator(ScalarOf(c.k)).Encode(), c.w) << "comb, k = " << c.k;
  }
  // Limbs are written in order, each with its least significant byte first: 0x7F191312FE874C38
  // starts the text as 384c87fe1213197f.
  EXPECT_EQ(ToHex(Gfp5ToBytes(kG2)),
            "384c87fe1213197f4e1b457e9d43548fc00067c00ee5c1d872895e08ab103be54336d3d4b9d5bc8c");
  EXPECT_EQ(ToHex(Gfp5ToBytes(kG3)),
            "81c98c857138fe5320119aef703058c7c7f2051e3e19295edba9c7cb9ce9232b4c2ad727637365b4");
  // The zero scalar gives the neutral, whose encoding is zero.
  EXPECT_EQ(MulGenerator(Scalar::Zero()).Encode(), Gfp5::Zero());
  EXPECT_EQ(ScalarMul(g, Scalar::Zero()).Encode(), Gfp5::Zero());
}

TEST(Curve, GroupOperations) {
  const Point g2 = Decoded(kG2), g3 = Decoded(kG3), g5 = Decoded(kG5);
  EXPECT_EQ((g2 + g3).Encode(), kG5);
  EXPECT_EQ(g5.Double().Encode(), kG10);
  EXPECT_EQ((g5 + g5).Encode(), kG10);
  EXPECT_EQ((g3 - g5).Encode(), kMinusG2);
  EXPECT_EQ((-Point::Generator()).Encode(), Gfp5::FromLimbs(P - 4, 0, 0, 0, 0));
  EXPECT_EQ((g5 + Point::Neutral()).Encode(), kG5);
  // Subtracting a point from itself and adding two neutrals go through the ordinary operators,
  // which must cope with these cases.
  EXPECT_EQ((g5 - g5).Encode(), Gfp5::Zero());
  EXPECT_TRUE((g5 - g5).IsNeutral());
  EXPECT_EQ((Point::Neutral() + Point::Neutral()).Encode(), Gfp5::Zero());
  EXPECT_EQ(Point::Neutral().Double().Encode(), Gfp5::Zero());
  // An affine point with both coordinates zero stands for the neutral, so adding it must change
  // nothing.
  EXPECT_EQ(g2.Add(AffinePoint{Gfp5::Zero(), Gfp5::Zero()}).Encode(), kG2);

  Scalar nMinus1{kScalarN};
  // The group order is an odd prime, so its lowest limb is not zero and taking one away needs no
  // borrow.
  nMinus1.l[0] -= 1;
  const Point minusG = MulGenerator(nMinus1);
  // (n - 1) G is -G, so both multiplication routes must give the encoding P - 4, and adding G once
  // more gives the neutral.
  EXPECT_EQ(minusG.Encode(), Gfp5::FromLimbs(P - 4, 0, 0, 0, 0));
  EXPECT_EQ(ScalarMul(Point::Generator(), nMinus1).Encode(), Gfp5::FromLimbs(P - 4, 0, 0, 0, 0));
  EXPECT_EQ((minusG + Point::Generator()).Encode(), Gfp5::Zero());
}

TEST(Curve, RepeatedDoublingMatchesSingleDoublings) {
  // Decoded and projective points, a negated one and the generator: their coordinates differ in
  // every limb, which the repeated formulas combine limb by limb.
  const Point points[] = {Decoded(kG7), Point::Generator(), -Decoded(kG10),
                          Decoded(kG10) + Decoded(kG7), Decoded(kG2).Double()};
  for (const Point& p : points) {
    // Zero doublings are included: DoubleN(0) has to return the same group element.
    for (int k = 0; k <= 9; ++k) {
      Point q = p;
      for (int i = 0; i < k; ++i) q = q.Double();
      // Equals compares the coordinates as they are, while Encode brings both points to their one
      // field value; the two must reach the same verdict.
      EXPECT_TRUE(p.DoubleN(k).Equals(q)) << k;
      EXPECT_EQ(p.DoubleN(k).Encode(), q.Encode()) << k;
    }
  }
  EXPECT_TRUE(Point::Neutral().DoubleN(5).IsNeutral());
}

TEST(Curve, ScalarMultiplicationVectors) {
  const std::vector<uint8_t> kBytes =
      FromHex("0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f202122232425262728");
  Scalar k;
  ASSERT_TRUE(ScalarFromBytes(kBytes, k));
  // The comb and the window method must both reach the same fixed bytes, so an error common to the
  // two would still show.
  EXPECT_EQ(ToHex(Gfp5ToBytes(MulGenerator(k).Encode())),
            "710c8cd2201061fa5570d20852d90ddabd6c496825b639d6c6486ecb1f859b63f237dee54f3f42b4");
  EXPECT_EQ(ToHex(Gfp5ToBytes(ScalarMul(Point::Generator(), k).Encode())),
            "710c8cd2201061fa5570d20852d90ddabd6c496825b639d6c6486ecb1f859b63f237dee54f3f42b4");

  Scalar nMinus264{kScalarN};
  nMinus264.l[1] -= 1;  // n - 2^64 (no borrow: limb 1 is nonzero)
  EXPECT_EQ(MulGenerator(nMinus264).Encode(),
            Gfp5::FromLimbs(0x347845F9B32AF34Dull, 0xBA34D4296F1C8FBFull, 0x7F593DC0B0EF6BC7ull,
                            0xA47746853D7AAD8Eull, 0xA8D9BDA6460EBFC9ull));

  // The bit's place is 64 times the limb index plus the shift: 0 + 40, then 64 + 16 = 80, and 256
  // + 24 = 280.
  const Scalar two40{{uint64_t{1} << 40, 0, 0, 0, 0}};
  const Scalar two80{{0, uint64_t{1} << 16, 0, 0, 0}};
  const Scalar two280{{0, 0, 0, 0, uint64_t{1} << 24}};
  EXPECT_EQ(MulGenerator(two40).Encode(),
            Gfp5::FromLimbs(0x7DA2E56F4A7A7CABull, 0x840AF8FEB4F5F7B2ull, 0xC96677BD226EBD4Eull,
                            0xBB8EB5BB7FADBEEBull, 0xD42CC4BF869AEB65ull));
  EXPECT_EQ(MulGenerator(two80).Encode(),
            Gfp5::FromLimbs(0x5F4F19F918CA2FA1ull, 0x7B35F45AD01ADDD8ull, 0x1E98CAD77B6B570Bull,
                            0xACB647DFFE5B9D03ull, 0x29C2F7EBC24B865Full));
  EXPECT_EQ(MulGenerator(two280).Encode(),
            Gfp5::FromLimbs(0xBF3127033D47B3DAull, 0xC8198B4C7101E50Eull, 0xD093E16682D31670ull,
                            0x762FBFA9F2896F8Aull, 0x2D6977366B2FB900ull));

  // The base is not the generator, so the comb tables do not apply and the window method is tested
  // on its own.
  const Point base =
      Decoded(Gfp5::FromLimbs(0x688FF2995BA71D61ull, 0xE72EBD282AFBC8DFull, 0xAC5415E2D5ED0F58ull,
                              0x262CC3B2043DDE18ull, 0x089AB14D110386C7ull));
  Scalar e;
  ASSERT_TRUE(ScalarFromBytes(
      FromHex("1b1851c81d22d40d6d36ecce5427416608142f8fff64b47628cd3ff8aa2516d4bad0cc021a447c03"),
      e));
  EXPECT_EQ(ScalarMul(base, e).Encode(),
            Gfp5::FromLimbs(0x83A569CB6A124131ull, 0xC6A1ECF8F37B705Cull, 0x479B74F7E7CE7970ull,
                            0xDDC053F464809C2Cull, 0x2D1A2340197D8AB8ull));
}

TEST(Curve, CombAndWindowAgreeAndRespectTheGroupOrder) {
  std::mt19937_64 rng(5);
  const Point q = Decoded(kG7);
  for (int i = 0; i < 20; ++i) {
    const Scalar a = RandomScalar(rng), b = RandomScalar(rng);
    const Point ag = MulGenerator(a);
    ASSERT_EQ(ag.Encode(), ScalarMul(Point::Generator(), a).Encode());
    // a + b is reduced modulo n, so this holds only if the points really repeat after n steps. The
    // same goes for a * b in the next check.
    ASSERT_EQ((ag + MulGenerator(b)).Encode(), MulGenerator(a + b).Encode());
    ASSERT_EQ(ScalarMul(q, a * b).Encode(), ScalarMul(ScalarMul(q, a), b).Encode());
    ASSERT_EQ(MulAddGenerator(a, b, q).Encode(), (ag + ScalarMul(q, b)).Encode());
    // n (a G) = N: (n - 1) (a G) + a G.
    Scalar nMinus1{kScalarN};
    nMinus1.l[0] -= 1;
    // n itself is not a reduced scalar, so the multiple n is reached as n - 1 and one addition.
    ASSERT_TRUE((ScalarMul(ag, nMinus1) + ag).IsNeutral());
  }
}

TEST(Curve, VariableTimeCombinationMatchesTheConstantTimePathsOnEdgeScalars) {
  // The verification pass recodes both scalars into signed digits of different widths; carries
  // run through long blocks of ones, digits sit at the very top and bottom, and the two scalars
  // start at different heights. Every combination must equal s G + e Q computed apart.
  Scalar nMinus1{kScalarN};
  nMinus1.l[0] -= 1;
  Scalar nMinus2 = nMinus1;
  nMinus2.l[0] -= 1;
  // Needs from + count to be at most 320, or the limb index runs past the end, and relies on a
  // default Scalar being zero. For example, bits(60, 130) sets bits 60 to 189: the top four of
  // limb 0, the whole of limb 1 and the low 62 of limb 2.
  auto bits = [](int from, int count) {  // ones at bits from..from+count-1
    Scalar k;
    for (int b = from; b < from + count; ++b) k.l[b / 64] |= uint64_t{1} << (b % 64);
    return k;
  };
  // Neighbours such as 15 and 16 or 127 and 128 lie on both sides of a power of two, where a
  // signed digit may have to carry. The last value alternates single ones and zeros over its whole
  // length.
  const Scalar scalars[] = {
      Scalar::Zero(),
      Scalar::One(),
      ScalarOf(2),
      ScalarOf(15),
      ScalarOf(16),
      ScalarOf(127),
      ScalarOf(128),
      ScalarOf(255),
      bits(0, 64),
      bits(0, 318),
      bits(318, 1),
      bits(60, 130),
      bits(250, 68),
      bits(5, 1),
      nMinus1,
      nMinus2,
      Scalar{{0xAAAAAAAAAAAAAAAAull, 0x5555555555555555ull, 0xAAAAAAAAAAAAAAAAull,
              0x5555555555555555ull, 0x2AAAAAAAAAAAAAAAull}},
  };
  // With the neutral as key, e must have no effect at all. With the generator, both parts of the
  // sum are multiples of the same point.
  const Point keys[] = {Decoded(kG7), Point::Generator(), Point::Neutral(), -Decoded(kG10)};
  for (const Point& q : keys) {
    for (const Scalar& s : scalars) {
      for (const Scalar& e : scalars) {
        ASSERT_EQ(MulAddGenerator(s, e, q).Encode(), (MulGenerator(s) + ScalarMul(q, e)).Encode())
            << ToHex(ScalarToBytes(s)) << " " << ToHex(ScalarToBytes(e));
      }
    }
  }
  // s G + e G with e = n - s is the neutral: the pass ends on it without a special case.
  EXPECT_TRUE(MulAddGenerator(ScalarOf(5), nMinus1 - ScalarOf(4), Point::Generator()).IsNeutral());
}

// Big-integer view of a scalar below 2^320, for bound checks.
int BitLength(const Scalar& k) {
  // The first nonzero limb from the top decides. The zero test must come first, as __builtin_clzll
  // is undefined for 0. For 2^160, limb 2 is 2^32 with 31 leading zeros: 128 + 64 - 31 = 161.
  for (int i = 4; i >= 0; --i) {
    if (k.l[i] != 0) return 64 * i + 64 - __builtin_clzll(k.l[i]);
  }
  // Zero has length 0, so a length of at least 1 means nonzero.
  return 0;
}

TEST(Curve, ShortPairsAreMultiplesOfTheScalarAndHalfAsLong) {
  Scalar nMinus1{kScalarN};
  nMinus1.l[0] -= 1;
  const Scalar two160{{0, 0, uint64_t{1} << 32, 0, 0}};
  Scalar two160Minus1{{~0ull, ~0ull, 0xFFFFFFFFull, 0, 0}};
  // The fixed values surround 2^160, where a scalar stops fitting the first half of a pair, and
  // lie near both ends of the scalar range.
  std::vector<Scalar> scalars = {Scalar::Zero(), Scalar::One(),           ScalarOf(2),
                                 nMinus1,        nMinus1 - Scalar::One(), two160Minus1,
                                 two160,         two160 + Scalar::One(),  -two160};
  std::mt19937_64 rng(12);
  for (int i = 0; i < 500; ++i) scalars.push_back(RandomScalar(rng));
  int negative = 0;
  for (const Scalar& e : scalars) {
    const ShortPair p = ReduceToShortPair(e);
    // c1 holds only the size and c1Negative its sign, so the sign has to be put back before the
    // product is formed.
    const Scalar c1 = p.c1Negative ? -p.c1 : p.c1;
    ASSERT_EQ(p.c0, c1 * e) << ToHex(ScalarToBytes(e));
    ASSERT_LE(BitLength(p.c0), 160) << ToHex(ScalarToBytes(e));
    // Without this, the pair (0, 0) would pass for every scalar, since 0 = 0 * e, and say nothing
    // about e.
    ASSERT_GE(BitLength(p.c1), 1) << ToHex(ScalarToBytes(e));
    ASSERT_LE(BitLength(p.c1), 159) << ToHex(ScalarToBytes(e));
    negative += p.c1Negative;
  }
  // Small scalars are their own pair.
  for (const Scalar& e : {Scalar::Zero(), Scalar::One(), two160Minus1}) {
    // These values already fit in 160 bits, so the result is (e, 1). 2^160 needs 161 bits and is
    // therefore not in this list.
    const ShortPair p = ReduceToShortPair(e);
    EXPECT_EQ(p.c0, e);
    EXPECT_EQ(p.c1, Scalar::One());
    EXPECT_FALSE(p.c1Negative);
  }
  // n - 1 = -1: the pair (1, -1).
  const ShortPair minusOne = ReduceToShortPair(nMinus1);
  // Read with its sign, the pair says 1 = -1 * (n - 1) modulo n.
  EXPECT_EQ(minusOne.c0, Scalar::One());
  EXPECT_EQ(minusOne.c1, Scalar::One());
  EXPECT_TRUE(minusOne.c1Negative);
  // Both signs of the cofactor occur on random scalars (the euclidean steps alternate them).
  EXPECT_GT(negative, 100);
  // The count is over 509 scalars, 9 fixed and 500 random, so the limits leave wide room around
  // one half.
  EXPECT_LT(negative, 400);
}

TEST(Curve, HalfLengthCheckAgreesWithTheFullLengthCombinationOnEdgeScalars) {
  Scalar nMinus1{kScalarN};
  nMinus1.l[0] -= 1;
  // 2^160 - 1 and 2^160 lie on the two sides of the length limit of c0: the first is its own short
  // pair, the second has to be reduced.
  const Scalar scalars[] = {
      Scalar::Zero(),
      Scalar::One(),
      nMinus1,
      Scalar{{~0ull, ~0ull, 0xFFFFFFFFull, 0, 0}},  // 2^160 - 1
      Scalar{{0, 0, uint64_t{1} << 32, 0, 0}},      // 2^160
      Scalar{{0, 0, 0, 0, uint64_t{1} << 62}},
      Scalar{{0x9531985D5D9DC9F8ull, 0xE8E25D940ED90475ull, 0x36F675CC81E74EF5ull,
              0x1600A35A099950D8ull, 0x3586AA4D6F03675Aull}}};
  const Point keys[] = {Decoded(kG7), Point::Generator(), -Decoded(kG10), Point::Neutral()};
  const Point g = Point::Generator();
  for (const Point& q : keys) {
    for (const Scalar& s : scalars) {
      for (const Scalar& e : scalars) {
        // R comes from the full-length combination, so the half-length check is judged against a
        // separately computed point.
        const Point r = MulAddGenerator(s, e, q);
        ASSERT_TRUE(MulAddEquals(s, e, q, r))
            << ToHex(ScalarToBytes(s)) << " " << ToHex(ScalarToBytes(e));
        // A point that is off by one generator must be refused for every key, the neutral
        // included.
        ASSERT_FALSE(MulAddEquals(s, e, q, r + g))
            << ToHex(ScalarToBytes(s)) << " " << ToHex(ScalarToBytes(e));
        // Raising s by one adds G, which is not the neutral. For s = n - 1 the sum wraps to zero
        // and must still be refused.
        ASSERT_FALSE(MulAddEquals(s + Scalar::One(), e, q, r));
        // e + 1 changes the sum unless Q is the neutral.
        ASSERT_EQ(MulAddEquals(s, e + Scalar::One(), q, r), q.IsNeutral());
      }
    }
  }
  // The neutral as R: s G + e Q = N for e = -s with Q = G.
  EXPECT_TRUE(MulAddEquals(ScalarOf(7), -ScalarOf(7), g, Point::Neutral()));
  // 7 G - 6 G is G, so the neutral must not be accepted.
  EXPECT_FALSE(MulAddEquals(ScalarOf(7), -ScalarOf(6), g, Point::Neutral()));
}

TEST(Curve, HalfLengthCheckAgreesWithTheFullLengthCombinationOnRandomPairs) {
  // The old path computes s G + e Q over full-length multipliers; the new one only checks it
  // against a given R. They must agree on the right R and on wrong ones alike.
  std::mt19937_64 rng(13);
  Point q = Decoded(kG7);
  for (int i = 0; i < 300; ++i) {
    // A new key at i = 0, 25, 50 and so on gives 12 keys over the 300 rounds.
    if (i % 25 == 0) {
      q = MulGenerator(RandomScalar(rng));
    }
    const Scalar s = RandomScalar(rng), e = RandomScalar(rng);
    const Point r = MulAddGenerator(s, e, q);
    ASSERT_TRUE(MulAddEquals(s, e, q, r)) << i;
    // R - Q would be the right answer for e - 1, so this is a near miss in the second scalar.
    ASSERT_FALSE(MulAddEquals(s, e, q, r - q)) << i;
    ASSERT_FALSE(MulAddEquals(s, e, q, MulGenerator(RandomScalar(rng)))) << i;
    // The pair reversed gives another point unless s = e, which random draws never hit.
    ASSERT_FALSE(MulAddEquals(e, s, q, r)) << i;
    // Now and then R itself is recomputed by the two separate multiplications, so the agreement
    // does not rest on MulAddGenerator alone.
    if (i % 50 == 0) {
      ASSERT_EQ(r.Encode(), (MulGenerator(s) + ScalarMul(q, e)).Encode()) << i;
    }
  }
}

TEST(Curve, DecodingRejectsNonEncodings) {
  // These are all proper field elements, so range checks cannot catch them; they simply belong to
  // no group element. 5 is refused here while 4 and 6 are accepted below.
  const Gfp5 invalid[] = {
      Gfp5::FromLimbs(1, 0, 0, 0, 0),
      Gfp5::FromLimbs(2, 0, 0, 0, 0),
      Gfp5::FromLimbs(3, 0, 0, 0, 0),
      Gfp5::FromLimbs(5, 0, 0, 0, 0),
      Gfp5::FromLimbs(0xBC271933C40B4BE4ull, 0xD97477C8529635BBull, 0x76712F3137176FDCull,
                      0xADEEEFA4BCB21625ull, 0x4631E0807775DBACull),
      Gfp5::FromLimbs(0x01DFBF2FF9E49F1Dull, 0xEFDA5E0EEB70BF86ull, 0xB5FB53FC045BDBB9ull,
                      0x16F17D6E2D4182B7ull, 0x073780C5F13BE236ull),
      Gfp5::FromLimbs(0x5D5E84D967E8D223ull, 0xEF437FAF29777E0Cull, 0x36E1FA62183EA4C9ull,
                      0x0DEA98846FA451B0ull, 0x3B9C2CB238A3654Dull),
  };
  for (const Gfp5& w : invalid) {
    Point pt;
    EXPECT_FALSE(Point::Decode(w, pt)) << w.c[0].v;
    // A failed decode leaves the neutral in pt, but zero decodes to the neutral with success, so
    // only the return value tells the two apart.
    EXPECT_TRUE(pt.IsNeutral());
    EXPECT_FALSE(Point::Validate(w));
  }
  const Gfp5 valid[] = {Gfp5::FromLimbs(4, 0, 0, 0, 0),
                        Gfp5::FromLimbs(6, 0, 0, 0, 0),
                        Gfp5::FromLimbs(7, 0, 0, 0, 0),
                        Gfp5::FromLimbs(8, 0, 0, 0, 0),
                        Gfp5::FromLimbs(0, 1, 0, 0, 0),
                        Gfp5::Zero(),
                        kG10};
  for (const Gfp5& w : valid) {
    Point pt;
    ASSERT_TRUE(Point::Decode(w, pt)) << w.c[0].v;
    EXPECT_TRUE(Point::Validate(w));
    EXPECT_EQ(pt.Encode(), w);
  }
  // The 40-byte form whose first limb equals p is refused before any curve arithmetic.
  EXPECT_FALSE(Gfp5FromBytes(FromHex("01000000ffffffff" + std::string(64, '0'))).ok());
}

TEST(Curve, ValidationAgreesWithDecodingOnArbitraryValues) {
  // About half of all field elements encode a group element; every one that decodes re-encodes to
  // itself and lies in the prime-order group.
  std::mt19937_64 rng(6);
  Scalar nMinus1{kScalarN};
  nMinus1.l[0] -= 1;
  int valid = 0;
  for (int i = 0; i < 64; ++i) {
    // The remainder keeps each limb below p.
    const Gfp5 w = Gfp5::FromLimbs(rng() % P, rng() % P, rng() % P, rng() % P, rng() % P);
    Point pt;
    const bool ok = Point::Decode(w, pt);
    // Validate yields no point, yet it must give the same verdict as Decode on any value.
    ASSERT_EQ(ok, Point::Validate(w));
    if (!ok) continue;
    ++valid;
    ASSERT_EQ(pt.Encode(), w);
    // The order check costs a full scalar multiplication, so it covers the first four valid
    // values: (n - 1) P + P must be the neutral.
    if (valid <= 4) ASSERT_TRUE((ScalarMul(pt, nMinus1) + pt).IsNeutral());
  }
  // With about 32 of 64 draws expected to be valid, the limits allow 17 to 47.
  EXPECT_GT(valid, 16);
  EXPECT_LT(valid, 48);
}

}  // namespace
}  // namespace quarvel::signer
