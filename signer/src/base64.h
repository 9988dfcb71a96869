// Standard Base64 with padding (RFC 4648, section 4).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace quarvel::signer {

std::string Base64Encode(std::span<const std::uint8_t> bytes);

}  // namespace quarvel::signer
