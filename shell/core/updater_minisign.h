// minisign signature verification (Ed25519 through libsodium): the prehashed "ED" form and the
// legacy "Ed" form, the key-id check and the global signature over signature + trusted comment.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace quarvel::updater {

// `public_key_b64` is the Base64 text of a minisign public-key file; `signature_b64` the Base64
// text of a minisign signature file. Returns normally when `data` is authentic; otherwise throws
// UpdaterError with one of the texts "Invalid encoding in minisign data", "The signature
// verification failed", "Unexpected signature algorithm", "The signature was created with a
// different key than the one provided", "This signature algorithm is not supported by this
// implementation", or the text for a signature that is not Base64.
void verify_minisign(std::span<const std::uint8_t> data, std::string_view public_key_b64,
                     std::string_view signature_b64);

}  // namespace quarvel::updater
