/*
 * Checks the path from a hex seed to a private scalar, and from there to a key manager and its
 * public key, along with the exact error text at each point of refusal. Seeds are decoded and
 * measured before a scalar is derived, while raw private key bytes must already be a scalar from 1
 * to n - 1. Helpers on that path, the hex decoder and the reduction of a field element modulo n,
 * are tested alone at the end.
 */
#include "keys.h"

#include <gtest/gtest.h>

#include <string>

#include "arith_test_util.h"

namespace quarvel::signer {
namespace {

using testing::FromHex;
using testing::ToHex;

const std::string kSeed32 = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

// The first three seeds differ only in their prefix and the two 33-byte ones only in letter case;
// equal scalars show that the decoded bytes matter and not the text. The last seed has 64 bytes,
// so input beyond the 32-byte minimum is accepted.
TEST(Keys, ScalarFromSeedKnownAnswers) {
  // Private scalars (40-byte little-endian) from a big-integer model of the SHA-256 derivation.
  struct Case {
    std::string seed;
    const char* scalar;
  };
  const Case cases[] = {
      {kSeed32, "ecc2d847fd011e1219f9b67a67773e0df619a6b51f114ed0c0cbd647df727d7c5ac643f4b0761149"},
      {"0x" + kSeed32,
       "ecc2d847fd011e1219f9b67a67773e0df619a6b51f114ed0c0cbd647df727d7c5ac643f4b0761149"},
      {"0X" + kSeed32,
       "ecc2d847fd011e1219f9b67a67773e0df619a6b51f114ed0c0cbd647df727d7c5ac643f4b0761149"},
      {std::string(66, 'f'),
       "a81aa4f38a59b425fc63698d4c95d2b67931fbe2824023a8ec5b8db3cb5e80b77f37ab1fd629843a"},
      {std::string(66, 'F'),
       "a81aa4f38a59b425fc63698d4c95d2b67931fbe2824023a8ec5b8db3cb5e80b77f37ab1fd629843a"},
      {"6465666768696a6b6c6d6e6f707172737475767778797a7b7c7d7e7f808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9fa0a1a2a3",
       "49df69cf3e9b6f5c6f7b5e83e045c896fcfa045004cb055e5526a801e5383821e716795618c6a309"},
  };
  for (const Case& c : cases) {
    const Result<Scalar> sk = GetScalarFromSeed(c.seed);
    ASSERT_TRUE(sk.ok()) << sk.error();
    EXPECT_EQ(ToHex(ScalarToBytes(sk.value())), c.scalar) << c.seed;
  }
}

TEST(Keys, SameSeedSameKeysAndOneByteChangesEverything) {
  const auto a = NewKeyManagerFromSeed(kSeed32);
  const auto b = NewKeyManagerFromSeed(kSeed32);
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(a.value()->PrvKeyBytes(), b.value()->PrvKeyBytes());
  EXPECT_EQ(a.value()->PubKeyBytes(), b.value()->PubKeyBytes());

  std::string other = kSeed32;
  // The last seed byte goes from 1f to 1e, a change of a single bit.
  other.back() = 'e';
  const auto c = NewKeyManagerFromSeed(other);
  ASSERT_TRUE(c.ok());
  EXPECT_NE(a.value()->PrvKeyBytes(), c.value()->PrvKeyBytes());
  EXPECT_NE(a.value()->PubKeyBytes(), c.value()->PubKeyBytes());

  // The public key is the encoding of sk G, and the manager reports it three consistent ways.
  const KeyManager& km = *a.value();
  Scalar sk;
  ASSERT_TRUE(ScalarFromBytes(km.PrvKeyBytes(), sk));
  EXPECT_EQ(km.PubKeyBytes(), PublicKeyBytes(sk));
  EXPECT_EQ(km.PubKeyBytes(), Gfp5ToBytes(km.PubKey().Encode()));
  // Feeding the private bytes back in must rebuild the same key pair without the seed.
  const auto again = NewKeyManager(km.PrvKeyBytes());
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.value()->PubKeyBytes(), km.PubKeyBytes());
}

// The whole message is compared, so one that quoted the seed would fail. 62 digits make 31 bytes,
// one short of the minimum, and a prefix does not count towards the length. Only one prefix is
// removed: in "0x0x" the second x is left over as a bad digit. Spaces are not trimmed either.
TEST(Keys, BadSeedsAreRefusedWithoutEchoingThem) {
  struct Case {
    std::string seed;
    std::string error;
  };
  const Case cases[] = {
      {kSeed32.substr(0, 62), "seed too short, should be at least 32 bytes"},
      {"0x" + kSeed32.substr(0, 62), "seed too short, should be at least 32 bytes"},
      {"", "seed too short, should be at least 32 bytes"},
      {"0x", "seed too short, should be at least 32 bytes"},
      {kSeed32 + "0", "failed to decode seed hex string: odd length hex string"},
      {"zz" + kSeed32, "failed to decode seed hex string: invalid byte in hex string"},
      {"0x0x" + kSeed32, "failed to decode seed hex string: invalid byte in hex string"},
      {" " + kSeed32 + " ", "failed to decode seed hex string: invalid byte in hex string"},
  };
  for (const Case& c : cases) {
    const Result<Scalar> r = GetScalarFromSeed(c.seed);
    ASSERT_FALSE(r.ok()) << c.seed;
    EXPECT_EQ(r.error(), c.error) << c.seed;
    // The manager must pass the derivation error on unchanged.
    EXPECT_EQ(NewKeyManagerFromSeed(c.seed).error(), c.error);
  }
}

TEST(Keys, PrivateKeyBytesMustBeANonzeroCanonicalScalar) {
  const std::array<uint8_t, 40> n = ScalarToBytes(Scalar{kScalarN});
  std::array<uint8_t, 40> nMinus1 = n;
  // The lowest byte of n is 0xe1, so taking 1 from it needs no borrow from the next byte and gives
  // n - 1.
  nMinus1[0] -= 1;
  const std::array<uint8_t, 40> zero{};
  std::array<uint8_t, 40> high{};
  high.fill(0xff);

  // n is the first value past the valid range, and 40 bytes of 0xff are the largest value that
  // fits the length.
  EXPECT_EQ(NewKeyManager(n).error(), "private key must be a nonzero canonical scalar");
  EXPECT_EQ(NewKeyManager(zero).error(), "private key must be a nonzero canonical scalar");
  EXPECT_EQ(NewKeyManager(high).error(), "private key must be a nonzero canonical scalar");
  EXPECT_EQ(NewKeyManager(std::span<const uint8_t>(n.data(), 39)).error(),
            "Public key length is not 40 bytes, length: 39");
  const std::vector<uint8_t> longer(41, 1);
  EXPECT_EQ(NewKeyManager(longer).error(), "Public key length is not 40 bytes, length: 41");

  // n - 1 is the largest private key that must be accepted.
  const auto last = NewKeyManager(nMinus1);
  ASSERT_TRUE(last.ok());
  // (n - 1) G = -G encodes to -4.
  EXPECT_EQ(last.value()->PubKeyBytes(),
            Gfp5ToBytes(Gfp5::FromLimbs(kGoldilocksP - 4, 0, 0, 0, 0)));
  EXPECT_EQ(last.value()->PrvKeyBytes(), nMinus1);
}

TEST(Keys, FromGfp5ReducesTheLimbIntegerModuloN) {
  EXPECT_EQ(FromGfp5(Gfp5::FromLimbs(5, 0, 0, 0, 0)), (Scalar{{5, 0, 0, 0, 0}}));
  EXPECT_EQ(FromGfp5(Gfp5::FromLimbs(1, 2, 3, 4, 5)), (Scalar{{1, 2, 3, 4, 5}}));
  // Limbs equal to n's limbs (each below p) give 0; n + 1 gives 1.
  const Gfp5 nAsLimbs{
      {Fp{kScalarN[0]}, Fp{kScalarN[1]}, Fp{kScalarN[2]}, Fp{kScalarN[3]}, Fp{kScalarN[4]}}};
  EXPECT_EQ(FromGfp5(nAsLimbs), Scalar::Zero());
  Gfp5 nPlus1 = nAsLimbs;
  // Writing v directly skips any reduction; it is sound here because the lowest limb of n plus 1
  // is still below p.
  nPlus1.c[0].v += 1;
  EXPECT_EQ(FromGfp5(nPlus1), Scalar::One());
  const uint64_t pm1 = kGoldilocksP - 1;
  // This is the largest limb integer a field element can hold. It lies between 2n and 3n, so
  // subtracting n once would not bring it into range; parsing the bytes back succeeds only for a
  // value below n.
  const Scalar top = FromGfp5(Gfp5::FromLimbs(pm1, pm1, pm1, pm1, pm1));
  Scalar check;
  EXPECT_TRUE(ScalarFromBytes(ScalarToBytes(top), check));
}

TEST(Keys, DecodeHex) {
  EXPECT_EQ(DecodeHex("00ffA0").value(), (std::vector<uint8_t>{0x00, 0xff, 0xa0}));
  // The decoder accepts empty text; the minimum length is a rule of the seed function.
  EXPECT_TRUE(DecodeHex("").value().empty());
  EXPECT_EQ(DecodeHex("abc").error(), "odd length hex string");
  EXPECT_EQ(DecodeHex("0g").error(), "invalid byte in hex string");
}

}  // namespace
}  // namespace quarvel::signer
