// Schnorr signatures over ECgFp5 with a Poseidon2 challenge.
//
// Sign (private scalar sk, hashed message m in GF(p^5)):
//   k uniform in [0, n) from the platform's cryptographic random source, r = Encode(k G),
//   e = FromGfp5(HashToQuinticExtension(r0..r4, m0..m4)), s = k - e sk (mod n).
// Serialised as 80 bytes: s (40 bytes, little-endian) followed by e (40 bytes, little-endian).
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "curve.h"
#include "gfp5.h"
#include "scalar.h"

namespace quarvel::signer {

struct Signature {
  Scalar s;
  Scalar e;
};

// 80 bytes: s then e.
std::array<uint8_t, 80> SignatureToBytes(const Signature& sig);
// Fails with "invalid signature length, must be 80 bytes" for another length, and with
// "signature scalar is not canonical" when s or e is not below n.
Result<Signature> SignatureFromBytes(std::span<const uint8_t> bytes);

// The challenge FromGfp5(HashToQuinticExtension(r0..r4, m0..m4)).
Scalar SchnorrChallenge(const Gfp5& r, const Gfp5& m);

// Signs m with sk. Fails only when the random source fails ("failed to read random bytes into
// buffer"); never falls back to a weaker source. When `commitment` is given it receives
// R = k G (public: its encoding is hashed into e), for VerifyWithCommitment.
Result<Signature> Sign(const Scalar& sk, const Gfp5& m, Point* commitment = nullptr);
// Signs with a caller-chosen nonce k (deterministic; for known-answer tests only).
// `commitment` as for Sign.
Signature SignWithNonce(const Scalar& sk, const Gfp5& m, const Scalar& k,
                        Point* commitment = nullptr);

// True when sig is a valid signature of m under pk. The neutral is refused as a key.
bool Verify(const Point& pk, const Gfp5& m, const Signature& sig);
// The same answer as Verify when the commitment R the signature was made with is known (the
// signer's own check of a fresh signature): e = challenge(Encode(R), m) and s G + e pk = R, the
// latter through MulAddEquals over half-length multipliers. Variable time: public values only.
bool VerifyWithCommitment(const Point& pk, const Gfp5& m, const Signature& sig,
                          const Point& commitment);

// Byte-level verification: pk 40 bytes, hashed message 40 bytes, signature 80 bytes. Error texts:
// "failed to convert public key bytes to field element: <cause>",
// "failed to convert hashed message bytes to field element: <cause>",
// "failed to convert signature bytes to Schnorr signature: <cause>", "signature is invalid"
// (also for a public key that encodes no curve point).
Status VerifyBytes(std::span<const uint8_t> pubKey, std::span<const uint8_t> hashedMessage,
                   std::span<const uint8_t> signature);

}  // namespace quarvel::signer
