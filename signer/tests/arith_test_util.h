// Small helpers shared by the signer's arithmetic tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel::signer::testing {

// Reads digit pairs in either case, without a 0x prefix. An odd last digit is left out, since the
// loop needs i + 1 < size.
inline std::vector<uint8_t> FromHex(std::string_view hex) {
  auto nib = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::vector<uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(nib(hex[i]) * 16 + nib(hex[i + 1])));
  }
  return out;
}

// Takes any range whose elements convert to uint8_t and writes the high half first, so 0x0A
// becomes "0a".
template <typename Bytes>
std::string ToHex(const Bytes& bytes) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (uint8_t b : bytes) {
    s += d[b >> 4];
    s += d[b & 15];
  }
  return s;
}

}  // namespace quarvel::signer::testing
