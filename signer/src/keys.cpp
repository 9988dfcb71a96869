/*
 * Turns a hex seed or raw private-key bytes into a key manager that signs hashed messages. Both
 * factories end in the same seedKeyManager constructor, after making sure that the scalar is not
 * zero; the seed path gets there through hex decoding, two hashes and a modular reduction. The
 * constructor derives the public point and its encoding once, and later calls only read them. Sign
 * and SignAndCheck share SignWith and differ in whether the new signature is verified before it is
 * returned. Failures come back as error texts in a Result, and buffers that held secrets are wiped
 * along the way.
 */
#include "keys.h"

#include <string>

#include "secure_wipe.h"
#include "sha256.h"

namespace quarvel::signer {
namespace {

int HexNibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr const char* kBadPrivateKey = "private key must be a nonzero canonical scalar";

}  // namespace

Result<std::vector<uint8_t>> DecodeHex(std::string_view text) {
  using R = Result<std::vector<uint8_t>>;
  if (text.size() % 2 != 0) return R::Err("odd length hex string");
  // Sized once up front, so decoding never reallocates and leaves no stray copy of secret bytes
  // behind.
  std::vector<uint8_t> out(text.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const int hi = HexNibble(text[2 * i]);
    const int lo = HexNibble(text[2 * i + 1]);
    // HexNibble gives -1 for a non-hex character, so this test must precede the shift. The bytes
    // decoded so far may be part of a seed, hence the wipe before failing.
    if (hi < 0 || lo < 0) {
      SecureWipe(out);
      return R::Err("invalid byte in hex string");
    }
    out[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return R::Ok(std::move(out));
}

Result<Scalar> GetScalarFromSeed(std::string_view seedHex) {
  if (seedHex.size() >= 2 && seedHex[0] == '0' && (seedHex[1] == 'x' || seedHex[1] == 'X')) {
    seedHex.remove_prefix(2);
  }
  Result<std::vector<uint8_t>> seed = DecodeHex(seedHex);
  if (!seed) return Result<Scalar>::Err("failed to decode seed hex string: " + seed.error());
  std::vector<uint8_t>& bytes = seed.value();
  // The minimum counts decoded bytes, so 64 hex digits are needed after the prefix. Longer seeds
  // are accepted and hashed whole.
  if (bytes.size() < 32) {
    SecureWipe(bytes);
    return Result<Scalar>::Err("seed too short, should be at least 32 bytes");
  }
  // The differing first byte separates the two hashes, so h2 supplies bytes unrelated to h1
  // although both cover the same seed.
  static constexpr uint8_t kOne[1] = {0x01};
  static constexpr uint8_t kTwo[1] = {0x02};
  Sha256 first;
  first.Update(kOne);
  first.Update(bytes);
  std::array<uint8_t, 32> h1 = first.Finish();
  Sha256 second;
  second.Update(kTwo);
  second.Update(bytes);
  std::array<uint8_t, 32> h2 = second.Finish();
  SecureWipe(bytes);

  std::array<uint8_t, 40> wide{};
  // h1 fills the most significant 32 bytes and h2 the lowest 8. Changing this order would derive a
  // different key from the same seed.
  for (int i = 0; i < 32; ++i) wide[i] = h1[i];
  for (int i = 0; i < 8; ++i) wide[32 + i] = h2[i];
  const Scalar sk = ScalarFromBigEndianReduce(wide);
  SecureWipe(wide);
  SecureWipe(h1);
  SecureWipe(h2);
  return Result<Scalar>::Ok(sk);
}

std::array<uint8_t, kPublicKeySize> PublicKeyBytes(const Scalar& sk) {
  return Gfp5ToBytes(MulGenerator(sk).Encode());
}

seedKeyManager::seedKeyManager(const Scalar& sk) : sk_(sk), pk_(MulGenerator(sk)) {
  // The encoding is kept because PubKeyBytes would otherwise have to encode the point at every
  // call.
  pkBytes_ = Gfp5ToBytes(pk_.Encode());
}

seedKeyManager::~seedKeyManager() {
  SecureWipe(sk_);
}

std::array<uint8_t, kPrivateKeySize> seedKeyManager::PrvKeyBytes() const {
  return ScalarToBytes(sk_);
}

const Point& seedKeyManager::PubKey() const {
  return pk_;
}

std::array<uint8_t, kPublicKeySize> seedKeyManager::PubKeyBytes() const {
  return pkBytes_;
}

Result<std::array<uint8_t, kSignatureSize>> seedKeyManager::Sign(
    std::span<const uint8_t> hashedMessage) const {
  return SignWith(hashedMessage, false);
}

Result<std::array<uint8_t, kSignatureSize>> seedKeyManager::SignAndCheck(
    std::span<const uint8_t> hashedMessage) const {
  return SignWith(hashedMessage, true);
}

Result<std::array<uint8_t, kSignatureSize>> seedKeyManager::SignWith(
    std::span<const uint8_t> hashedMessage, bool check) const {
  using R = Result<std::array<uint8_t, kSignatureSize>>;
  // Parsing comes first, so a malformed message is refused before the private scalar is used.
  const Result<Gfp5> m = Gfp5FromBytes(hashedMessage);
  if (!m) {
    return R::Err("Failed to parse message while signing. message: " + FormatBytes(hashedMessage) +
                  ", error: " + m.error());
  }
  Point commitment;
  const Result<Signature> sig =
      quarvel::signer::Sign(sk_, m.value(), check ? &commitment : nullptr);
  if (!sig) return R::Err(sig.error());
  if (check && !VerifyWithCommitment(pk_, m.value(), sig.value(), commitment))
    return R::Err("failed to validate signature. error: signature is invalid");
  return R::Ok(SignatureToBytes(sig.value()));
}

Result<std::unique_ptr<KeyManager>> NewKeyManager(std::span<const uint8_t> privateKey) {
  using R = Result<std::unique_ptr<KeyManager>>;
  if (privateKey.size() != kPrivateKeySize) {
    return R::Err("Public key length is not 40 bytes, length: " +
                  std::to_string(privateKey.size()));
  }
  Scalar sk;
  const bool canonical = ScalarFromBytes(privateKey, sk);
  // Raw bytes are rejected rather than reduced, unlike a seed, so two different byte strings
  // cannot load as the same key.
  if (!canonical || sk.IsZero()) {
    SecureWipe(sk);
    return R::Err(kBadPrivateKey);
  }
  R r = R::Ok(std::make_unique<seedKeyManager>(sk));
  // The manager holds its own copy by now, so wiping the local scalar does not affect it.
  SecureWipe(sk);
  return r;
}

Result<std::unique_ptr<KeyManager>> NewKeyManagerFromSeed(std::string_view seedHex) {
  using R = Result<std::unique_ptr<KeyManager>>;
  Result<Scalar> sk = GetScalarFromSeed(seedHex);
  if (!sk) return R::Err(sk.error());
  // Reduction makes the scalar canonical but can still give 0, the one case left to refuse here.
  if (sk.value().IsZero()) return R::Err(kBadPrivateKey);
  R r = R::Ok(std::make_unique<seedKeyManager>(sk.value()));
  SecureWipe(sk.value());
  return r;
}

}  // namespace quarvel::signer
