#include "schnorr.h"

#include <gtest/gtest.h>

#include <string>

#include "arith_test_util.h"
#include "keys.h"

namespace quarvel::signer {
namespace {

using testing::FromHex;
using testing::ToHex;

Scalar ScalarOf(uint64_t v) {
  return Scalar{{v, 0, 0, 0, 0}};
}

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

TEST(Schnorr, CheckWithTheCommitmentGivesTheAnswersOfFullVerification) {
  // Each case is judged by Verify (full-length s G + e pk, then the challenge) and by
  // VerifyWithCommitment (the challenge of R, then s G + e pk = R over half-length multipliers);
  // both must give the expected answer.
  const Scalar sk = GetScalarFromSeed(kSeed32).value();
  const Point pk = MulGenerator(sk);
  const Gfp5 m = Gfp5::FromLimbs(1, 2, 3, 4, 5);
  Point r;
  const Signature sig = Sign(sk, m, &r).value();
  Point otherR;
  const Signature other = Sign(sk, m, &otherR).value();
  Scalar nMinus1{kScalarN};
  nMinus1.l[0] -= 1;
  const Scalar one = Scalar::One(), zero = Scalar::Zero();
  // Nonce 0: R is the neutral, whose encoding 0 is hashed like any other.
  Point zeroNonceR;
  const Signature zeroNonce = SignWithNonce(sk, m, zero, &zeroNonceR);
  ASSERT_TRUE(zeroNonceR.IsNeutral());
  const Point neutral = Point::Neutral();
  struct Case {
    const char* name;
    Point key;
    Signature sig;
    Point commitment;
    bool valid;
  };
  const Case cases[] = {
      {"fresh signature", pk, sig, r, true},
      {"second signature", pk, other, otherR, true},
      {"nonce 0, R at infinity", pk, zeroNonce, zeroNonceR, true},
      {"s + 1", pk, {sig.s + one, sig.e}, r, false},
      {"e + 1", pk, {sig.s, sig.e + one}, r, false},
      {"s - 1", pk, {sig.s - one, sig.e}, r, false},
      {"e - 1", pk, {sig.s, sig.e - one}, r, false},
      {"s = 0", pk, {zero, sig.e}, r, false},
      {"s = 1", pk, {one, sig.e}, r, false},
      {"s = n - 1", pk, {nMinus1, sig.e}, r, false},
      {"e = 0", pk, {sig.s, zero}, r, false},
      {"e = 1", pk, {sig.s, one}, r, false},
      {"e = n - 1", pk, {sig.s, nMinus1}, r, false},
      {"s = e = 0", pk, {zero, zero}, neutral, false},
      {"halves of two signatures", pk, {sig.s, other.e}, r, false},
      {"another key", MulGenerator(sk + one), sig, r, false},
      {"s not canonical", pk, {Scalar{kScalarN}, sig.e}, r, false},
      {"e not canonical", pk, {sig.s, Scalar{kScalarN}}, r, false},
      // With the key at infinity s G + e pk = s G for every e: anyone could sign for it.
      {"key at infinity", neutral, SignWithNonce(zero, m, ScalarOf(9)), MulGenerator(ScalarOf(9)),
       false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Verify(c.key, m, c.sig), c.valid) << c.name;
    EXPECT_EQ(VerifyWithCommitment(c.key, m, c.sig, c.commitment), c.valid) << c.name;
  }
  // A valid signature with another signature's commitment: the check is of s G + e pk = R.
  EXPECT_TRUE(Verify(pk, m, sig));
  EXPECT_FALSE(VerifyWithCommitment(pk, m, sig, otherR));
  // The byte-level check refuses the key at infinity (encoding 0) too.
  const Signature forged = SignWithNonce(zero, m, ScalarOf(9));
  EXPECT_EQ(VerifyBytes(Gfp5ToBytes(Gfp5::Zero()), Gfp5ToBytes(m), SignatureToBytes(forged)).error,
            "signature is invalid");
}

TEST(Schnorr, SignAndCheckReturnsAVerifyingSignature) {
  Fixture f;
  for (int i = 0; i < 4; ++i) {
    const auto sig = f.key->SignAndCheck(f.message);
    ASSERT_TRUE(sig.ok()) << sig.error();
    EXPECT_TRUE(VerifyBytes(f.key->PubKeyBytes(), f.message, sig.value()).ok());
  }
  std::array<uint8_t, 40> badMessage = f.message;
  for (int i = 0; i < 8; ++i) badMessage[i] = 0xff;
  EXPECT_EQ(
      f.key->SignAndCheck(badMessage).error().rfind("Failed to parse message while signing.", 0),
      0u);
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
