#include "poseidon2.h"

#include "poseidon2_constants.h"

namespace quarvel::signer {
namespace {

namespace pc = poseidon2_constants;

constexpr bool AllCanonical() {
  for (uint64_t d : pc::kInternalDiagonal) {
    if (d >= kGoldilocksP) return false;
  }
  for (const auto& round : pc::kExternalConstants) {
    for (uint64_t c : round) {
      if (c >= kGoldilocksP) return false;
    }
  }
  for (uint64_t c : pc::kInternalConstants) {
    if (c >= kGoldilocksP) return false;
  }
  return true;
}
static_assert(AllCanonical(), "Poseidon2 constants must be canonical field elements");

// Inside the permutation the state words are kept as 64-bit representatives that may exceed p
// (every reduction is partial); the output is canonicalised once at the end. All sums below stay
// far from 2^128: products are below 2^128 - 2^65 and at most 28 words are added.
using Word = uint64_t;

inline Word Canonical(Word x) {
  return x - ((0 - static_cast<Word>(x >= kGoldilocksP)) & kGoldilocksP);
}

// x + c for c < p, as a 64-bit representative.
inline Word AddConstant(Word x, uint64_t c) {
  Word s = x + c;
  s += (0 - static_cast<Word>(s < c)) & 0xFFFFFFFFull;
  return s;
}

inline Word Mul(Word a, Word b) {
  return ReduceU128Partial(MulWide(a, b));
}

inline Word Pow7(Word x) {
  const Word x2 = Mul(x, x);
  const Word x3 = Mul(x, x2);
  const Word x4 = Mul(x2, x2);
  return Mul(x3, x4);
}

// Circulant (2, 3, 1, 1) on each block of four, then the column sums added to every element.
inline void ExternalLayer(Word* s) {
  u128 y[12];
  for (int k = 0; k < 3; ++k) {
    const u128 a = s[4 * k], b = s[4 * k + 1], c = s[4 * k + 2], d = s[4 * k + 3];
    const u128 sum = a + b + c + d;
    y[4 * k] = sum + a + 2 * b;
    y[4 * k + 1] = sum + b + 2 * c;
    y[4 * k + 2] = sum + c + 2 * d;
    y[4 * k + 3] = sum + d + 2 * a;
  }
  for (int j = 0; j < 4; ++j) {
    const u128 t = y[j] + y[4 + j] + y[8 + j];
    for (int k = 0; k < 3; ++k) s[4 * k + j] = ReduceU128Partial(y[4 * k + j] + t);
  }
}

// d0 + 1 (d0 < p - 1, so this stays below p and its products below p 2^64).
constexpr uint64_t kInternalDiagonal0Plus1 = pc::kInternalDiagonal[0] + 1;
static_assert(kInternalDiagonal0Plus1 < kGoldilocksP);

// The S-box on s0, then the internal layer: every s_i becomes d_i s_i + (s_0 + ... + s_11). The sum
// of s1..s11 does not wait for the S-box, and s0's new value d0 x + (x + rest) is taken as
// (d0 + 1) x + rest: the S-box's output meets one product and one addition before the next round's
// S-box, the chain that bounds these rounds.
inline void PartialRound(Word* s, int r) {
  u128 rest = 0;
  for (int i = 1; i < 12; ++i) rest += s[i];
  const Word x = Pow7(AddConstant(s[0], pc::kInternalConstants[r]));
  s[0] = ReduceU128Partial(MulWide(x, kInternalDiagonal0Plus1) + rest);
  const u128 sum = rest + x;
  for (int i = 1; i < 12; ++i) {
    s[i] = ReduceU128Partial(MulWide(s[i], pc::kInternalDiagonal[i]) + sum);
  }
}

// The full rounds are unrolled: with the twelve S-boxes and the four rounds written out, each
// round's constants are immediate operands and the S-boxes interleave (a permutation about 17%
// faster than with the loops kept).
inline void FullRound(Word* s, int r) {
#pragma GCC unroll 12
  for (int i = 0; i < 12; ++i) s[i] = Pow7(AddConstant(s[i], pc::kExternalConstants[r][i]));
  ExternalLayer(s);
}

}  // namespace

void Poseidon2Permute(Poseidon2State& state) {
  Word s[12];
  for (int i = 0; i < 12; ++i) s[i] = state[i].v;
  ExternalLayer(s);
#pragma GCC unroll 4
  for (int r = 0; r < 4; ++r) FullRound(s, r);
  for (int r = 0; r < 22; ++r) PartialRound(s, r);
#pragma GCC unroll 4
  for (int r = 4; r < 8; ++r) FullRound(s, r);
  for (int i = 0; i < 12; ++i) state[i] = Fp{Canonical(s[i])};
}

void HashNToMNoPad(std::span<const Fp> input, std::span<Fp> out) {
  Poseidon2State state{};
  for (std::size_t off = 0; off < input.size(); off += kPoseidon2Rate) {
    const std::size_t n = input.size() - off < kPoseidon2Rate ? input.size() - off : kPoseidon2Rate;
    for (std::size_t i = 0; i < n; ++i) state[i] = input[off + i];
    Poseidon2Permute(state);
  }
  std::size_t taken = 0;
  while (true) {
    for (std::size_t i = 0; i < kPoseidon2Rate && taken < out.size(); ++i) out[taken++] = state[i];
    if (taken == out.size()) return;
    Poseidon2Permute(state);
  }
}

std::vector<Fp> HashNToMNoPad(std::span<const Fp> input, std::size_t m) {
  std::vector<Fp> out(m);
  HashNToMNoPad(input, std::span<Fp>(out));
  return out;
}

Gfp5 HashToQuinticExtension(std::span<const Fp> input) {
  Gfp5 r;
  HashNToMNoPad(input, std::span<Fp>(r.c));
  return r;
}

HashOut HashNoPad(std::span<const Fp> input) {
  HashOut r;
  HashNToMNoPad(input, std::span<Fp>(r));
  return r;
}

HashOut HashTwoToOne(const HashOut& a, const HashOut& b) {
  const std::array<Fp, 8> in = {a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3]};
  return HashNoPad(in);
}

HashOut HashNToOne(std::span<const HashOut> digests) {
  if (digests.empty()) return HashOut{};
  HashOut acc = digests[0];
  for (std::size_t i = 1; i < digests.size(); ++i) acc = HashTwoToOne(acc, digests[i]);
  return acc;
}

}  // namespace quarvel::signer
