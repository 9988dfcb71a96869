/*
 * Checks that a package was signed by the holder of a given minisign key. Both inputs are Base64
 * around a whole minisign text file, whose lines hold Base64 again, so the readers decode twice
 * and check the layout before copying fixed-size fields into PublicKey and Signature.
 * verify_minisign then compares key ids, checks the signature over the data and finally the global
 * signature over the trusted comment. Each failure throws UpdaterError, so a normal return is the
 * only sign of success.
 */
#include "updater_minisign.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "updater_error.h"

namespace quarvel::updater {
namespace {

const char kInvalidEncoding[] = "Invalid encoding in minisign data";
const char kVerificationFailed[] = "The signature verification failed";
const char kUnexpectedAlgorithm[] = "Unexpected signature algorithm";
const char kOtherKey[] = "The signature was created with a different key than the one provided";
const char kUnsupportedAlgorithm[] =
    "This signature algorithm is not supported by this implementation";
// Used only when the outer Base64 layer of the signature fails to decode; errors inside the
// decoded file use kInvalidEncoding.
const char kSignatureNotBase64[] =
    "The signature could not be decoded from Base64; it must be the contents of the signature file made when the update package was built";

const std::size_t kKeyIdBytes = 8;

struct PublicKey {
  std::array<std::uint8_t, kKeyIdBytes> key_id;
  std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> key;
};

// `prehashed` tells whether `signature` covers a hash of the data or the data itself.
// `global_signature` covers the bytes of `signature` followed by `trusted_comment`.
struct Signature {
  bool prehashed;
  std::array<std::uint8_t, kKeyIdBytes> key_id;
  std::array<std::uint8_t, crypto_sign_BYTES> signature;
  std::string trusted_comment;
  std::array<std::uint8_t, crypto_sign_BYTES> global_signature;
};

// Initialises libsodium once, even with concurrent callers, and keeps the result, so after a
// failure later calls throw too. sodium_init returns 1 when the library was already initialised,
// hence only negative values count as failure.
void ensure_sodium() {
  static std::once_flag once;
  static int result = -1;
  std::call_once(once, [] { result = sodium_init(); });
  if (result < 0) throw UpdaterError("the cryptography library could not be initialised");
}

// Decodes standard padded Base64 after trimming outer whitespace; blank text gives nullopt.
// `ignore` lists characters skipped inside the text, and nullptr allows none.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text, const char* ignore) {
  const std::string_view space = " \t\r\n";
  const std::size_t first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(space) - first + 1);
  // An upper bound: four characters give three bytes, and the extra 3 covers an incomplete last
  // group. The vector is cut to the real length afterwards.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // When given an end pointer, libsodium can report success after stopping at a foreign character,
  // so the end must also be compared with the end of the text.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), ignore, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

// Splits into lines, dropping a trailing '\r' of each and a final empty line.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

PublicKey read_public_key(std::string_view public_key_b64) {
  const auto file = base64_decode(public_key_b64, " \t\r\n");
  if (!file) throw UpdaterError(kInvalidEncoding);
  // The lines are views into `file`, which must outlive them.
  const std::vector<std::string_view> lines =
      lines_of(std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
  if (lines.size() != 2 || !starts_with(lines[0], "untrusted comment:"))
    throw UpdaterError(kInvalidEncoding);
  const auto bin = base64_decode(lines[1], nullptr);
  // The key line decodes to 42 bytes: 2 for the algorithm, 8 for the key id and 32 for the Ed25519
  // key. The exact size makes the indexing and copies below stay in range.
  if (!bin || bin->size() != 2 + kKeyIdBytes + crypto_sign_PUBLICKEYBYTES)
    throw UpdaterError(kInvalidEncoding);
  if ((*bin)[0] != 'E' || (*bin)[1] != 'd') throw UpdaterError(kUnsupportedAlgorithm);
  PublicKey pk;
  std::copy_n(bin->begin() + 2, kKeyIdBytes, pk.key_id.begin());
  std::copy_n(bin->begin() + 2 + kKeyIdBytes, crypto_sign_PUBLICKEYBYTES, pk.key.begin());
  return pk;
}

Signature read_signature(std::string_view signature_b64) {
  const auto file = base64_decode(signature_b64, " \t\r\n");
  if (!file) throw UpdaterError(kSignatureNotBase64);
  const std::vector<std::string_view> lines =
      lines_of(std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
  const std::string_view trusted_prefix = "trusted comment: ";
  if (lines.size() != 4 || !starts_with(lines[0], "untrusted comment:") ||
      !starts_with(lines[2], trusted_prefix)) {
    throw UpdaterError(kInvalidEncoding);
  }
  const auto sig = base64_decode(lines[1], nullptr);
  const auto global = base64_decode(lines[3], nullptr);
  // The signature line decodes to 74 bytes (2 + 8 + 64), the global signature to a bare 64.
  if (!sig || sig->size() != 2 + kKeyIdBytes + crypto_sign_BYTES || !global ||
      global->size() != crypto_sign_BYTES) {
    throw UpdaterError(kInvalidEncoding);
  }
  Signature s;
  // The case of the second letter alone selects the form: "ED" is prehashed, "Ed" is legacy.
  if ((*sig)[0] == 'E' && (*sig)[1] == 'D') {
    s.prehashed = true;
  } else if ((*sig)[0] == 'E' && (*sig)[1] == 'd') {
    s.prehashed = false;
  } else {
    throw UpdaterError(kUnexpectedAlgorithm);
  }
  std::copy_n(sig->begin() + 2, kKeyIdBytes, s.key_id.begin());
  std::copy_n(sig->begin() + 2 + kKeyIdBytes, crypto_sign_BYTES, s.signature.begin());
  // The comment is copied because the decoded file it points into is destroyed on return.
  s.trusted_comment = std::string(lines[2].substr(trusted_prefix.size()));
  std::copy(global->begin(), global->end(), s.global_signature.begin());
  return s;
}

}  // namespace

void verify_minisign(std::span<const std::uint8_t> data, std::string_view public_key_b64,
                     std::string_view signature_b64) {
  ensure_sodium();
  const PublicKey pk = read_public_key(public_key_b64);
  const Signature sig = read_signature(signature_b64);
  // The key id only tells a wrong key from bad data in the message; authenticity rests on the
  // signature checks that follow.
  if (sig.key_id != pk.key_id) throw UpdaterError(kOtherKey);

  int verified;
  if (sig.prehashed) {
    // The prehashed form signs the unkeyed 64-byte BLAKE2b hash of the data, so the digest size
    // and the missing key must match what the signer used.
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest;
    if (crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0) !=
        0) {
      throw UpdaterError(kVerificationFailed);
    }
    verified = crypto_sign_verify_detached(sig.signature.data(), digest.data(), digest.size(),
                                           pk.key.data());
  } else {
    verified =
        crypto_sign_verify_detached(sig.signature.data(), data.data(), data.size(), pk.key.data());
  }
  if (verified != 0) throw UpdaterError(kVerificationFailed);

  // The data signature does not cover the trusted comment. Without this second check, an altered
  // comment would still be accepted.
  std::vector<std::uint8_t> global_message(sig.signature.begin(), sig.signature.end());
  global_message.insert(global_message.end(), sig.trusted_comment.begin(),
                        sig.trusted_comment.end());
  if (crypto_sign_verify_detached(sig.global_signature.data(), global_message.data(),
                                  global_message.size(), pk.key.data()) != 0) {
    throw UpdaterError(kVerificationFailed);
  }
}

}  // namespace quarvel::updater
