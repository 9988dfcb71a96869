#include "schnorr.h"

#include <array>

#include "poseidon2.h"
#include "random.h"
#include "secure_wipe.h"

namespace quarvel::signer {
namespace {

constexpr int kMaxNonceDraws = 16;

// Uniform k in [0, n): draw 319 random bits, retry when the value is not below n (a rejection
// happens with probability below 2^-30 per draw).
bool RandomScalar(Scalar& out) {
  std::array<uint8_t, 40> buf{};
  bool done = false;
  for (int attempt = 0; attempt < kMaxNonceDraws && !done; ++attempt) {
    if (!FillRandom(buf)) break;
    buf[39] &= 0x7F;
    done = ScalarFromBytes(buf, out);
  }
  SecureWipe(buf);
  return done;
}

}  // namespace

std::array<uint8_t, 80> SignatureToBytes(const Signature& sig) {
  std::array<uint8_t, 80> out{};
  const auto s = ScalarToBytes(sig.s);
  const auto e = ScalarToBytes(sig.e);
  for (int i = 0; i < 40; ++i) {
    out[i] = s[i];
    out[40 + i] = e[i];
  }
  return out;
}

Result<Signature> SignatureFromBytes(std::span<const uint8_t> bytes) {
  if (bytes.size() != 80)
    return Result<Signature>::Err("invalid signature length, must be 80 bytes");
  Signature sig;
  if (!ScalarFromBytes(bytes.subspan(0, 40), sig.s) ||
      !ScalarFromBytes(bytes.subspan(40, 40), sig.e)) {
    return Result<Signature>::Err("signature scalar is not canonical");
  }
  return Result<Signature>::Ok(sig);
}

Scalar SchnorrChallenge(const Gfp5& r, const Gfp5& m) {
  const std::array<Fp, 10> in = {r.c[0], r.c[1], r.c[2], r.c[3], r.c[4],
                                 m.c[0], m.c[1], m.c[2], m.c[3], m.c[4]};
  return FromGfp5(HashToQuinticExtension(in));
}

Signature SignWithNonce(const Scalar& sk, const Gfp5& m, const Scalar& k, Point* commitment) {
  const Point big = MulGenerator(k);
  const Gfp5 r = big.Encode();
  const Scalar e = SchnorrChallenge(r, m);
  // R's encoding is public (it is hashed into e); its coordinates are handed on normalised,
  // (x : 1 : 1 : w), or (0 : 1 : 0 : 1) for the neutral, so that nothing of the nonce's
  // computation leaves with them. Chosen by mask, like everything here that touches the nonce.
  if (commitment) {
    const uint64_t neutral =
        0 - static_cast<uint64_t>((r.c[0].v | r.c[1].v | r.c[2].v | r.c[3].v | r.c[4].v) == 0);
    *commitment =
        Point{big.X * big.Z.Inverse(), Gfp5::One(), Gfp5Select(neutral, Gfp5::One(), Gfp5::Zero()),
              Gfp5Select(neutral, r, Gfp5::One())};
  }
  return Signature{k - e * sk, e};
}

Result<Signature> Sign(const Scalar& sk, const Gfp5& m, Point* commitment) {
  Scalar k;
  if (!RandomScalar(k)) return Result<Signature>::Err("failed to read random bytes into buffer");
  const Signature sig = SignWithNonce(sk, m, k, commitment);
  SecureWipe(k);
  return Result<Signature>::Ok(sig);
}

bool Verify(const Point& pk, const Gfp5& m, const Signature& sig) {
  // The neutral is no key: s G + e N = s G whatever e is, so anyone could sign for it.
  if (pk.IsNeutral()) return false;
  // Scalars built by SignatureFromBytes are canonical; check again for hand-built ones.
  Scalar tmp;
  if (!ScalarFromBytes(ScalarToBytes(sig.s), tmp) || !ScalarFromBytes(ScalarToBytes(sig.e), tmp))
    return false;
  const Gfp5 r = MulAddGenerator(sig.s, sig.e, pk).Encode();
  return SchnorrChallenge(r, m) == sig.e;
}

bool VerifyWithCommitment(const Point& pk, const Gfp5& m, const Signature& sig,
                          const Point& commitment) {
  if (pk.IsNeutral()) return false;
  Scalar tmp;
  if (!ScalarFromBytes(ScalarToBytes(sig.s), tmp) || !ScalarFromBytes(ScalarToBytes(sig.e), tmp))
    return false;
  if (SchnorrChallenge(commitment.Encode(), m) != sig.e) return false;
  return MulAddEquals(sig.s, sig.e, pk, commitment);
}

Status VerifyBytes(std::span<const uint8_t> pubKey, std::span<const uint8_t> hashedMessage,
                   std::span<const uint8_t> signature) {
  const Result<Gfp5> pkw = Gfp5FromBytes(pubKey);
  if (!pkw)
    return Status::Err("failed to convert public key bytes to field element: " + pkw.error());
  const Result<Gfp5> m = Gfp5FromBytes(hashedMessage);
  if (!m)
    return Status::Err("failed to convert hashed message bytes to field element: " + m.error());
  const Result<Signature> sig = SignatureFromBytes(signature);
  if (!sig)
    return Status::Err("failed to convert signature bytes to Schnorr signature: " + sig.error());
  Point pk;
  if (!Point::Decode(pkw.value(), pk) || !Verify(pk, m.value(), sig.value())) {
    return Status::Err("signature is invalid");
  }
  return Status::Ok();
}

}  // namespace quarvel::signer
