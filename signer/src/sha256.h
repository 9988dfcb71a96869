// SHA-256 (FIPS 180-4). Written here because the signer runs inside wasm32, where no platform
// crypto library exists.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace quarvel::signer {

class Sha256 {
 public:
  Sha256();
  ~Sha256();  // wipes the buffered input
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Update(std::span<const uint8_t> data);
  std::array<uint8_t, 32> Finish();

  static std::array<uint8_t, 32> Hash(std::span<const uint8_t> data);

 private:
  void Block(const uint8_t* p);
  std::array<uint32_t, 8> h_;
  std::array<uint8_t, 64> buf_{};
  std::size_t bufLen_ = 0;
  uint64_t totalLen_ = 0;
};

}  // namespace quarvel::signer
