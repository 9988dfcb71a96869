/*
 * Checks arithmetic in the prime field of size 2^64 - 2^32 + 1 against plain 128-bit remainders,
 * then the inverse, square roots and byte conversions that rest on it. Comparing the stored v, and
 * not just the residue class, makes a result that is right modulo P but not reduced below P fail
 * too. Random inputs come from generators with fixed seeds, so a failure repeats on the next run.
 */
#include "goldilocks.h"

#include <gtest/gtest.h>

#include <random>

namespace quarvel::signer {
namespace {

constexpr uint64_t P = kGoldilocksP;

// The cast widens a before the multiplication; a 64-bit product would lose its high half before
// the remainder is taken.
uint64_t NaiveMul(uint64_t a, uint64_t b) {
  return static_cast<uint64_t>((static_cast<u128>(a) * b) % P);
}

TEST(Goldilocks, SmallFactorProductsReduceLikeTheFullProduct) {
  // Products by constants below 2^32 take a shorter road (two 32-bit products on wasm32); any
  // 64-bit input, canonical or not, must land on the canonical value of the full product.
  const uint64_t values[] = {0,
                             1,
                             2,
                             0xFFFFFFFFull,
                             0x100000000ull,
                             P - 1,
                             P,
                             P + 1,
                             0xFFFFFFFFFFFFFFFFull,
                             0x8000000000000000ull,
                             0x123456789ABCDEF0ull};
  const uint64_t factors[] = {0, 1, 2, 3, 6, 263, 3 * 4 * 263, 0x7FFFFFFFull, 0xFFFFFFFFull};
  for (uint64_t a : values) {
    for (uint64_t k : factors) {
      // With a = P + 1 and k = 3 the full product is 3P + 3, so the expected value is 3 although a
      // itself is not canonical.
      const unsigned __int128 full = static_cast<unsigned __int128>(a) * k;
      const uint64_t want = static_cast<uint64_t>(full % P);
      ASSERT_EQ(MulSmallReduce(a, k), want) << a << " * " << k;
    }
  }
}

// The constants follow from 2^64 = 2^32 - 1 modulo P, which makes 2^96 equal to -1 and 2^127 equal
// to -2^31. In the same way 2^64 - 1 is 2^32 - 2, and its square 2^64 - 2^34 + 4 is
// 0xFFFFFFFC00000004, already below P.
TEST(Goldilocks, ReductionOfWideValues) {
  const u128 max64 = ~uint64_t{0};
  struct Case {
    u128 in;
    uint64_t want;
  };
  const Case cases[] = {
      {static_cast<u128>(P - 1) * (P - 1), 1},
      {max64 * max64, 0xFFFFFFFC00000004ull},
      {static_cast<u128>(1) << 127, 0xFFFFFFFE80000001ull},
      {static_cast<u128>(1) << 96, 0xFFFFFFFF00000000ull},
      {~static_cast<u128>(0), static_cast<uint64_t>(~static_cast<u128>(0) % P)},
      {P, 0},
      {static_cast<u128>(P) << 64, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ReduceU128(c.in), c.want);
}

TEST(Goldilocks, OperationsAgreeWithWideIntegerArithmetic) {
  std::mt19937_64 rng(1);
  // P / 2 and P / 2 + 1 add up to exactly P, so their sum must wrap to 0.
  const uint64_t edges[] = {0, 1, 2, P - 1, P - 2, 0xFFFFFFFFull, 0x100000000ull, P / 2, P / 2 + 1};
  std::vector<uint64_t> values(std::begin(edges), std::end(edges));
  for (int i = 0; i < 200; ++i) values.push_back(rng() % P);
  for (uint64_t a : values) {
    for (uint64_t b : values) {
      const Fp x{a}, y{b};
      ASSERT_EQ((x + y).v, static_cast<uint64_t>((static_cast<u128>(a) + b) % P))
          << a << " + " << b;
      // P is added before b is taken away because the wide type is unsigned and a - b may be
      // negative.
      ASSERT_EQ((x - y).v, static_cast<uint64_t>((static_cast<u128>(a) + P - b) % P))
          << a << " - " << b;
      ASSERT_EQ((x * y).v, NaiveMul(a, b)) << a << " * " << b;
    }
    ASSERT_EQ((-Fp{a}).v, (P - a) % P);
    // An odd value has no integer half, so its half is (a + P) / 2; doubling must lead back to a
    // in both cases.
    ASSERT_EQ((Fp{a}.Half() + Fp{a}.Half()).v, a);
  }
  EXPECT_EQ(Fp::FromU64(~uint64_t{0}).v, 0xFFFFFFFEull);
  EXPECT_EQ(Fp::FromU64(P).v, 0u);
}

TEST(Goldilocks, InverseLegendreAndSquareRoot) {
  EXPECT_EQ(Fp{0}.Inverse().v, 0u);
  EXPECT_EQ((Fp{P - 1} * Fp{P - 1}).v, 1u);
  EXPECT_EQ(Fp{7}.Legendre().v, P - 1);  // 7 generates the multiplicative group
  EXPECT_FALSE(Fp{7}.Sqrt().second);
  EXPECT_EQ(Fp{0}.Legendre().v, 0u);
  const auto zero = Fp{0}.Sqrt();
  EXPECT_TRUE(zero.second);
  EXPECT_EQ(zero.first.v, 0u);

  std::mt19937_64 rng(2);
  for (int i = 0; i < 300; ++i) {
    // The range is 1 to P - 1: zero has no inverse, and its Legendre value is 0 instead of 1.
    const Fp a{1 + rng() % (P - 1)};
    ASSERT_EQ((a * a.Inverse()).v, 1u);
    const Fp sq = a.Square();
    ASSERT_EQ(sq.Legendre().v, 1u);
    const auto [root, ok] = sq.Sqrt();
    ASSERT_TRUE(ok);
    // Both a and -a are roots of sq, so the root is judged by its square and not compared with a.
    ASSERT_EQ(root.Square(), sq);
    const Fp non = sq * Fp{7};
    ASSERT_EQ(non.Legendre().v, P - 1);
    ASSERT_FALSE(non.Sqrt().second);
  }
}

TEST(Goldilocks, PublicSquareRootGivesTheConstantTimeAnswer) {
  // The public root reads the logarithm of x^q to base g a byte at a time. Roots of unity g^k
  // put chosen values in every byte of k (k = 0, the top bit only, every bit, carries across
  // bytes); the others are squares, non-squares and the extremes. Same flag and same root.
  const Fp g{0x185629DCDA58878Cull};  // order 2^32
  // Binary exponentiation from the lowest bit up: b runs through g, g^2, g^4 and so on, and joins
  // the product where k has a 1 bit. For k = 0 the loop is skipped and the result is 1.
  auto powG = [&](uint64_t k) {
    Fp r{1}, b = g;
    for (; k; k >>= 1, b = b.Square())
      if (k & 1) r = r * b;
    return r;
  };
  std::vector<Fp> values = {Fp{0}, Fp{1}, Fp{2}, Fp{4}, Fp{7}, Fp{P - 1}, Fp{P - 2}, Fp{P - 7}};
  for (uint64_t k :
       {1ull, 2ull, 255ull, 256ull, 257ull, 0xFFFFull, 0x10000ull, 0xFF00FF00ull, 0x80000000ull,
        0x7FFFFFFEull, 0xFFFFFFFEull, 0xFFFFFFFFull, 0x12345678ull, 0x01010100ull})
    values.push_back(powG(k));
  std::mt19937_64 rng(12);
  for (int i = 0; i < 200; ++i) {
    const Fp a{rng() % P};
    values.push_back(a);
    values.push_back(a.Square());
    // g is a non-square, so this product is a non-square when a is nonzero and the random exponent
    // is odd, and a square otherwise.
    values.push_back(a.Square() * powG(rng() & 0xFFFFFFFFull));
  }
  for (const Fp x : values) {
    const auto [want, wantOk] = x.Sqrt();
    const auto [got, gotOk] = x.SqrtPublic();
    ASSERT_EQ(gotOk, wantOk) << x.v;
    // The root is compared even when the flag is false, so both functions must also agree on what
    // they return for a non-square.
    ASSERT_EQ(got.v, want.v) << x.v;
  }
}

TEST(Goldilocks, BytesAreCanonicalLittleEndian) {
  const std::array<uint8_t, 8> pm1 = FpToBytes(Fp{P - 1});
  EXPECT_EQ(pm1, (std::array<uint8_t, 8>{0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff}));
  EXPECT_EQ(FpFromBytes(pm1).value().v, P - 1);

  // These bytes spell P itself, the smallest value that must be refused.
  const uint8_t p[8] = {0x01, 0, 0, 0, 0xff, 0xff, 0xff, 0xff};
  const Result<Fp> bad = FpFromBytes(p);
  ASSERT_FALSE(bad.ok());
  // rfind with start position 0 can match only at the front, so this is a prefix test.
  EXPECT_EQ(bad.error().rfind("failed to convert bytes to field element: ", 0), 0u);
  EXPECT_FALSE(FpFromBytes(std::span<const uint8_t>(pm1.data(), 7)).ok());
}

TEST(Goldilocks, MessageBytesSplitIntoZeroFilledChunks) {
  // A 17-byte auth-token-like message gives three elements, the third holding one byte.
  const std::string msg = "1700000000000:4:3";
  ASSERT_EQ(msg.size(), 17u);
  const auto r = FpElementsFromBytes({reinterpret_cast<const uint8_t*>(msg.data()), msg.size()});
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r.value().size(), 3u);
  EXPECT_EQ(r.value()[0].v, 0x3030303030303731ull);  // "17000000" little-endian
  EXPECT_EQ(r.value()[2].v, uint64_t{'3'});

  EXPECT_TRUE(FpElementsFromBytes({}).value().empty());

  const uint8_t bad[10] = {1, 2, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
  // The span skips the first two bytes and passes just the eight 0xff bytes, which read as 2^64 -
  // 1.
  const auto err = FpElementsFromBytes(std::span<const uint8_t>(bad + 2, 8));
  ASSERT_FALSE(err.ok());
  EXPECT_EQ(
      err.error(),
      "failed to convert bytes to field element. bytes: [255 255 255 255 255 255 255 255], error: value is "
      "not below the field modulus");
}

}  // namespace
}  // namespace quarvel::signer
