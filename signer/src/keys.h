// Signing keys: the private scalar from a seed or from raw bytes, the public key, and the key
// manager each client holds.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "curve.h"
#include "gfp5.h"
#include "scalar.h"
#include "schnorr.h"

namespace quarvel::signer {

inline constexpr std::size_t kPrivateKeySize = 40;
inline constexpr std::size_t kPublicKeySize = 40;
inline constexpr std::size_t kSignatureSize = 80;

// Decodes hexadecimal text (either case, even length, no prefix). The error text names the fault
// ("odd length hex string" or "invalid byte in hex string") but never echoes the input.
Result<std::vector<uint8_t>> DecodeHex(std::string_view text);

// Private scalar from a seed given as hexadecimal text; one leading "0x" or "0X" is stripped.
// h1 = SHA-256(0x01 || seed), h2 = SHA-256(0x02 || seed); the 40 bytes h1 || h2[0..8) read as a
// big-endian integer, reduced modulo n. Errors: "failed to decode seed hex string: <cause>",
// "seed too short, should be at least 32 bytes".
Result<Scalar> GetScalarFromSeed(std::string_view seedHex);

// The public key of a private scalar: Encode(sk G), 40 bytes.
std::array<uint8_t, kPublicKeySize> PublicKeyBytes(const Scalar& sk);

// Holds one client's private key.
class KeyManager {
 public:
  virtual ~KeyManager() = default;
  // The private scalar, 40 bytes little-endian.
  virtual std::array<uint8_t, kPrivateKeySize> PrvKeyBytes() const = 0;
  // The public point sk G.
  virtual const Point& PubKey() const = 0;
  // Encode(PubKey()), 40 bytes.
  virtual std::array<uint8_t, kPublicKeySize> PubKeyBytes() const = 0;
  // Signs a 40-byte hashed message (a canonical GF(p^5) element) and returns the 80-byte
  // signature. Errors: "Failed to parse message while signing. message: [b0 b1 ...], error:
  // <cause>", "failed to read random bytes into buffer".
  virtual Result<std::array<uint8_t, kSignatureSize>> Sign(
      std::span<const uint8_t> hashedMessage) const = 0;
  // Sign, then a check of the fresh signature against PubKey() (VerifyWithCommitment, the same
  // answer as VerifyBytes): fails with "failed to validate signature. error: signature is invalid"
  // when the signature does not verify.
  virtual Result<std::array<uint8_t, kSignatureSize>> SignAndCheck(
      std::span<const uint8_t> hashedMessage) const = 0;
};

// The key manager of a private scalar. The scalar is wiped when the manager is destroyed.
class seedKeyManager final : public KeyManager {
 public:
  // sk must be canonical and nonzero (use NewKeyManager for unchecked bytes).
  explicit seedKeyManager(const Scalar& sk);
  ~seedKeyManager() override;
  seedKeyManager(const seedKeyManager&) = delete;
  seedKeyManager& operator=(const seedKeyManager&) = delete;

  std::array<uint8_t, kPrivateKeySize> PrvKeyBytes() const override;
  const Point& PubKey() const override;
  std::array<uint8_t, kPublicKeySize> PubKeyBytes() const override;
  Result<std::array<uint8_t, kSignatureSize>> Sign(
      std::span<const uint8_t> hashedMessage) const override;
  Result<std::array<uint8_t, kSignatureSize>> SignAndCheck(
      std::span<const uint8_t> hashedMessage) const override;

 private:
  Result<std::array<uint8_t, kSignatureSize>> SignWith(std::span<const uint8_t> hashedMessage,
                                                       bool check) const;
  Scalar sk_;
  Point pk_;
  std::array<uint8_t, kPublicKeySize> pkBytes_{};
};

// A key manager from raw private-key bytes. Errors: "Public key length is not 40 bytes, length: %d"
// for another length, "private key must be a nonzero canonical scalar" for a value that is 0 or
// not below n.
Result<std::unique_ptr<KeyManager>> NewKeyManager(std::span<const uint8_t> privateKey);

// A key manager from a seed (GetScalarFromSeed's errors). A seed whose scalar reduces to 0 is
// refused with "private key must be a nonzero canonical scalar".
Result<std::unique_ptr<KeyManager>> NewKeyManagerFromSeed(std::string_view seedHex);

}  // namespace quarvel::signer
