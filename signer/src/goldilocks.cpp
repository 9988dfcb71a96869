#include "goldilocks.h"

#include <algorithm>

namespace quarvel::signer {
namespace {

constexpr uint64_t kTwoAdicRoot = 0x185629DCDA58878Cull;  // 7^(2^32 - 1), order 2^32

// g^(2^j) for j = 0..31.
struct RootTable {
  Fp g[32];
  RootTable() {
    g[0] = Fp{kTwoAdicRoot};
    for (int j = 1; j < 32; ++j) g[j] = g[j - 1].Square();
  }
};

const RootTable& Roots() {
  static const RootTable table;
  return table;
}

// x^(2^k - 1) for k = 32, through the chain e2, e4, e8, e16, e32.
Fp PowTwoPow32Minus1(Fp x) {
  Fp e2 = x.Square() * x;
  Fp e4 = e2.SquareN(2) * e2;
  Fp e8 = e4.SquareN(4) * e4;
  Fp e16 = e8.SquareN(8) * e8;
  return e16.SquareN(16) * e16;
}

// Logarithms to base g in the group of 2^32-th roots of unity, one byte at a time: the 256 powers
// of g^(2^24) (the 256th roots of unity) sorted by value for lookup, and g^(j 256^i) and its
// inverse for every byte position i and byte j. 16 KiB, built on first use.
struct RootLogs {
  std::array<std::pair<uint64_t, uint32_t>, 256> sorted;
  Fp pow[4][256];
  Fp inv[4][256];
  RootLogs() {
    const RootTable& roots = Roots();
    for (int i = 0; i < 4; ++i) {
      const Fp step = roots.g[8 * i];
      const Fp stepInv = step.Inverse();
      pow[i][0] = inv[i][0] = Fp{1};
      for (int j = 1; j < 256; ++j) {
        pow[i][j] = pow[i][j - 1] * step;
        inv[i][j] = inv[i][j - 1] * stepInv;
      }
    }
    const Fp r = roots.g[24];
    Fp rj{1};
    for (uint32_t j = 0; j < 256; ++j, rj = rj * r) sorted[j] = {rj.v, j};
    std::sort(sorted.begin(), sorted.end());
  }
  // j with (g^(2^24))^j = y for a 256th root of unity y.
  uint32_t Log256(Fp y) const {
    const auto it =
        std::lower_bound(sorted.begin(), sorted.end(), std::pair<uint64_t, uint32_t>{y.v, 0});
    return it->second;
  }
  // g^e for e < 2^32.
  Fp Pow(uint32_t e) const {
    return pow[0][e & 255] * pow[1][(e >> 8) & 255] * pow[2][(e >> 16) & 255] * pow[3][e >> 24];
  }
};

const RootLogs& Logs() {
  static const RootLogs logs;
  return logs;
}

constexpr const char* kNotCanonical = "value is not below the field modulus";

}  // namespace

std::string FormatBytes(std::span<const uint8_t> bytes) {
  std::string s = "[";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) s += ' ';
    s += std::to_string(bytes[i]);
  }
  s += ']';
  return s;
}

Fp Fp::SquareN(int k) const {
  Fp r = *this;
  for (int i = 0; i < k; ++i) r = r.Square();
  return r;
}

Fp Fp::Inverse() const {
  const Fp a = *this;
  const Fp e2 = a.Square() * a;
  const Fp e3 = e2.Square() * a;
  const Fp e6 = e3.SquareN(3) * e3;
  const Fp e12 = e6.SquareN(6) * e6;
  const Fp e24 = e12.SquareN(12) * e12;
  const Fp e30 = e24.SquareN(6) * e6;
  const Fp e31 = e30.Square() * a;
  const Fp e32 = e31.Square() * a;
  return e31.SquareN(33) * e32;
}

Fp Fp::Legendre() const {
  return PowTwoPow32Minus1(*this).SquareN(31);
}

std::pair<Fp, bool> Fp::Sqrt() const {
  const RootTable& roots = Roots();
  Fp vv = PowTwoPow32Minus1(*this);  // x^q
  Fp uu = SquareN(31);               // x^((q+1)/2)
  for (int i = 31; i >= 1; --i) {
    const Fp w = vv.SquareN(i - 1);
    const uint64_t mask = 0 - static_cast<uint64_t>(w.v == kGoldilocksP - 1);
    const Fp v2 = vv * roots.g[32 - i];
    const Fp u2 = uu * roots.g[31 - i];
    vv.v ^= mask & (vv.v ^ v2.v);
    uu.v ^= mask & (uu.v ^ u2.v);
  }
  const bool ok = vv.v <= 1;
  return {ok ? uu : Fp{0}, ok};
}

std::pair<Fp, bool> Fp::SqrtPublic() const {
  // With v = x^q = g^k, Sqrt ends on x^(2^31) g^E where E = -k/2 modulo 2^31 (k even exactly when x
  // is a square): k is found a byte at a time, from the 256th root of unity (v
  // g^-k_low)^(2^(24-8i)).
  if (v == 0) return {Fp{0}, true};
  const RootLogs& logs = Logs();
  Fp w = PowTwoPow32Minus1(*this);
  uint32_t k = 0;
  for (int i = 0; i < 4; ++i) {
    const uint32_t j = logs.Log256(w.SquareN(24 - 8 * i));
    k |= j << (8 * i);
    w = w * logs.inv[i][j];
  }
  if (k & 1) return {Fp{0}, false};
  const uint32_t e = (0u - (k >> 1)) & 0x7FFFFFFFu;
  return {SquareN(31) * logs.Pow(e), true};
}

std::array<uint8_t, 8> FpToBytes(Fp a) {
  std::array<uint8_t, 8> out{};
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(a.v >> (8 * i));
  return out;
}

Result<Fp> FpFromBytes(std::span<const uint8_t> bytes) {
  if (bytes.size() != 8) {
    return Result<Fp>::Err(
        "failed to convert bytes to field element: invalid input length. Expected 8 bytes");
  }
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= uint64_t{bytes[i]} << (8 * i);
  if (v >= kGoldilocksP) {
    return Result<Fp>::Err(std::string("failed to convert bytes to field element: ") +
                           kNotCanonical);
  }
  return Result<Fp>::Ok(Fp{v});
}

Result<std::vector<Fp>> FpElementsFromBytes(std::span<const uint8_t> bytes) {
  std::vector<Fp> out;
  out.reserve((bytes.size() + 7) / 8);
  for (std::size_t off = 0; off < bytes.size(); off += 8) {
    std::array<uint8_t, 8> chunk{};
    const std::size_t n = bytes.size() - off < 8 ? bytes.size() - off : 8;
    for (std::size_t i = 0; i < n; ++i) chunk[i] = bytes[off + i];
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= uint64_t{chunk[i]} << (8 * i);
    if (v >= kGoldilocksP) {
      return Result<std::vector<Fp>>::Err("failed to convert bytes to field element. bytes: " +
                                          FormatBytes(chunk) + ", error: " + kNotCanonical);
    }
    out.push_back(Fp{v});
  }
  return Result<std::vector<Fp>>::Ok(std::move(out));
}

}  // namespace quarvel::signer
