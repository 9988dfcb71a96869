#include <sodium.h>

#include <string>
#include <vector>

#include "check.h"
#include "harnesses.h"
#include "updater_error.h"
#include "updater_minisign.h"

namespace quarvel::fuzz {
namespace {

std::string base64(std::string_view raw) {
  std::string out(sodium_base64_ENCODED_LEN(raw.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(raw.data()),
                    raw.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

// True when verified, false when refused with an UpdaterError; anything else is a fault.
bool verifies(std::string_view data, std::string_view key, std::string_view signature) {
  try {
    updater::verify_minisign(
        std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()), key, signature);
    return true;
  } catch (const updater::UpdaterError& e) {
    FUZZ_CHECK(e.what()[0] != '\0');
    return false;
  }
}

}  // namespace

// The input is the public-key file, a NUL, the signature file, a NUL, and the signed bytes. An
// odd first byte of the key file ("untrusted comment:" starts with one) passes both files
// Base64-encoded, as the shell holds them, so the fuzzer edits their lines; an even one passes
// them as they are, so it edits the Base64 text itself ("dW50..." starts with an even byte).
int minisign(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t a = input.find('\0');
  if (a == std::string_view::npos) return 0;
  const std::size_t b = input.find('\0', a + 1);
  if (b == std::string_view::npos) return 0;
  std::string key(input.substr(0, a));
  std::string signature(input.substr(a + 1, b - a - 1));
  const std::string_view signed_bytes = input.substr(b + 1);
  if (!key.empty() && static_cast<unsigned char>(key.front()) % 2 == 1) {
    key = base64(key);
    signature = base64(signature);
  }
  if (!verifies(signed_bytes, key, signature)) return 0;
  // A signature that verifies is bound to its bytes: one more byte, or one byte fewer, fails.
  FUZZ_CHECK(!verifies(std::string(signed_bytes) + "x", key, signature));
  if (!signed_bytes.empty())
    FUZZ_CHECK(!verifies(signed_bytes.substr(0, signed_bytes.size() - 1), key, signature));
  return 0;
}

}  // namespace quarvel::fuzz
