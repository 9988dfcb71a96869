// Poseidon2 over the Goldilocks field (width 12, x^7 S-box, 8 full and 22 partial rounds) and the
// unpadded sponge (rate 8, capacity 4) behind every transaction, message and challenge hash.
// No function here allocates except HashNToMNoPad's returned vector.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "gfp5.h"
#include "goldilocks.h"

namespace quarvel::signer {

inline constexpr std::size_t kPoseidon2Width = 12;
inline constexpr std::size_t kPoseidon2Rate = 8;

using Poseidon2State = std::array<Fp, kPoseidon2Width>;
// A four-element digest.
using HashOut = std::array<Fp, 4>;

// The permutation, in place.
void Poseidon2Permute(Poseidon2State& state);

// Sponge without padding: absorbs `input` in chunks of 8 (each chunk overwrites s0.. and leaves the
// rest of the state), permuting after each chunk; squeezes out.size() elements from s0..s7,
// permuting between blocks of 8. An empty input squeezes the all-zero state without permuting.
void HashNToMNoPad(std::span<const Fp> input, std::span<Fp> out);
std::vector<Fp> HashNToMNoPad(std::span<const Fp> input, std::size_t m);

// HashNToMNoPad with m = 5, read as a GF(p^5) element (limb i = output i).
Gfp5 HashToQuinticExtension(std::span<const Fp> input);
// HashNToMNoPad with m = 4.
HashOut HashNoPad(std::span<const Fp> input);
// HashNoPad of the eight elements of a then b.
HashOut HashTwoToOne(const HashOut& a, const HashOut& b);
// A single digest unchanged; otherwise HashTwoToOne folded left to right. The list must hold at
// least one digest; an empty list gives the all-zero digest.
HashOut HashNToOne(std::span<const HashOut> digests);

}  // namespace quarvel::signer
