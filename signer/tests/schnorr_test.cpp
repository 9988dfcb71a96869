#include "schnorr.h"

#include <gtest/gtest.h>

#include <string>

#include "arith_test_util.h"
#include "keys.h"

namespace quarvel::signer {
namespace {

using testing::FromHex;
using testing::ToHex;

const std::string kSeed32 = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

struct Fixture {
  std::unique_ptr<KeyManager> key = std::move(NewKeyManagerFromSeed(kSeed32).value());
  std::array<uint8_t, 40> message = Gfp5ToBytes(Gfp5::FromLimbs(1, 2, 3, 4, 5));
};

TEST(Schnorr, KnownAnswerWithAFixedNonce) {
  // sk from the 32-byte seed 00..1f, nonce k = 2, message [1, 2, 3, 4, 5]; computed with an
  // independent big-integer model of the challenge hash.
  const Scalar sk = GetScalarFromSeed(kSeed32).value();
  const Signature sig = SignWithNonce(sk, Gfp5::FromLimbs(1, 2, 3, 4, 5), Scalar{{2, 0, 0, 0, 0}});
  EXPECT_EQ(ToHex(SignatureToBytes(sig)),
            "13dee02cb9334fc07d8462dd89d9f2edcc477ac9c5b8588e9836a12528b450d8dd6caa52ab7ec84a"
            "597214e9363dbe333016e632a4125fa92cb0e075217f81602a4930a07dfc4b198c4e501d59fc3951");
  EXPECT_TRUE(Verify(MulGenerator(sk), Gfp5::FromLimbs(1, 2, 3, 4, 5), sig));
}

TEST(Schnorr, SigningTwiceGivesTwoDifferentValidSignatures) {
  Fixture f;
  const auto a = f.key->Sign(f.message);
  const auto b = f.key->Sign(f.message);
  ASSERT_TRUE(a.ok()) << a.error();
  ASSERT_TRUE(b.ok()) << b.error();
  EXPECT_NE(a.value(), b.value());
  EXPECT_TRUE(VerifyBytes(f.key->PubKeyBytes(), f.message, a.value()).ok());
  EXPECT_TRUE(VerifyBytes(f.key->PubKeyBytes(), f.message, b.value()).ok());
}

TEST(Schnorr, TamperedSignaturesFail) {
  Fixture f;
  const auto signed_ = f.key->Sign(f.message);
  ASSERT_TRUE(signed_.ok());
  const std::array<uint8_t, 80> sig = signed_.value();

  // Any single flipped bit in the signature or the message.
  for (int bit : {0, 7, 100, 318, 319, 320, 321, 500, 638, 639}) {
    std::array<uint8_t, 80> bad = sig;
    bad[bit / 8] ^= static_cast<uint8_t>(1 << (bit % 8));
    EXPECT_FALSE(VerifyBytes(f.key->PubKeyBytes(), f.message, bad).ok()) << "signature bit " << bit;
  }
  for (int bit : {0, 65, 200, 319}) {
    std::array<uint8_t, 40> m = f.message;
    m[bit / 8] ^= static_cast<uint8_t>(1 << (bit % 8));
    EXPECT_EQ(VerifyBytes(f.key->PubKeyBytes(), m, sig).error, "signature is invalid")
        << "message bit " << bit;
  }

  // Another key.
  const auto other = NewKeyManagerFromSeed(std::string(64, 'a'));
  EXPECT_EQ(VerifyBytes(other.value()->PubKeyBytes(), f.message, sig).error,
            "signature is invalid");

  // s replaced by s + n (the same value modulo n) and s = n.
  Signature parsed = SignatureFromBytes(sig).value();
  std::array<uint64_t, 5> sPlusN{};
  uint64_t carry = 0;
  for (int i = 0; i < 5; ++i) {
    const u128 t = static_cast<u128>(parsed.s.l[i]) + kScalarN[i] + carry;
    sPlusN[i] = static_cast<uint64_t>(t);
    carry = static_cast<uint64_t>(t >> 64);
  }
  ASSERT_EQ(carry, 0u);
  for (const auto& s : {sPlusN, kScalarN}) {
    std::array<uint8_t, 80> bad = sig;
    const auto sb = ScalarToBytes(Scalar{s});
    std::copy(sb.begin(), sb.end(), bad.begin());
    EXPECT_EQ(
        VerifyBytes(f.key->PubKeyBytes(), f.message, bad).error,
        "failed to convert signature bytes to Schnorr signature: signature scalar is not canonical");
    EXPECT_FALSE(
        Verify(f.key->PubKey(), Gfp5FromBytes(f.message).value(), Signature{Scalar{s}, parsed.e}));
  }
}

TEST(Schnorr, ByteLevelErrors) {
  Fixture f;
  const std::array<uint8_t, 80> sig = f.key->Sign(f.message).value();
  const std::vector<uint8_t> shortSig(sig.begin(), sig.end() - 1);
  EXPECT_EQ(
      VerifyBytes(f.key->PubKeyBytes(), f.message, shortSig).error,
      "failed to convert signature bytes to Schnorr signature: invalid signature length, must be 80 bytes");
  EXPECT_EQ(SignatureFromBytes(shortSig).error(), "invalid signature length, must be 80 bytes");

  const std::vector<uint8_t> shortKey(39, 0);
  EXPECT_EQ(
      VerifyBytes(shortKey, f.message, sig).error,
      "failed to convert public key bytes to field element: invalid input length. Expected 40 bytes");
  // A public key that is a field element but no curve point.
  EXPECT_EQ(VerifyBytes(Gfp5ToBytes(Gfp5::FromLimbs(1, 0, 0, 0, 0)), f.message, sig).error,
            "signature is invalid");

  std::array<uint8_t, 40> badMessage = f.message;
  for (int i = 0; i < 8; ++i) badMessage[i] = 0xff;
  EXPECT_EQ(
      VerifyBytes(f.key->PubKeyBytes(), badMessage, sig).error,
      "failed to convert hashed message bytes to field element: failed to convert bytes to field element: value "
      "is not below the field modulus");
  const auto notSigned = f.key->Sign(badMessage);
  ASSERT_FALSE(notSigned.ok());
  EXPECT_EQ(
      notSigned.error().rfind(
          "Failed to parse message while signing. message: [255 255 255 255 255 255 255 255 2 0",
          0),
      0u);
  EXPECT_FALSE(f.key->Sign(std::span<const uint8_t>(f.message.data(), 32)).ok());
}

}  // namespace
}  // namespace quarvel::signer
