// The platform's cryptographic random source: getentropy() (getrandom natively; WASI random_get
// inside wasm32, which the host runtime serves from crypto.getRandomValues).
#pragma once

#include <cstdint>
#include <span>

namespace quarvel::signer {

// Fills `out` with random bytes. Returns false when the source fails; there is no fallback.
bool FillRandom(std::span<uint8_t> out);

}  // namespace quarvel::signer
