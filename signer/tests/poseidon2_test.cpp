/*
 * Pins the Poseidon2 permutation to fixed answers, then checks the hashes built on it, both
 * against fixed answers and by replaying their steps with the bare permutation. The sponge writes
 * up to 8 elements at a time into the front of a 12-element state and permutes after each chunk.
 * The digest tests then tie the four-element hashes to that same sponge.
 */
#include "poseidon2.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarvel::signer {
namespace {

constexpr uint64_t P = kGoldilocksP;

// Gives distinct, repeatable field elements. The product is formed in 128 bits because it passes
// 2^64 from i = 2 on. Inputs(3) is a prefix of Inputs(4), so the short lists differ only by what
// is appended.
std::vector<Fp> Inputs(int count) {
  std::vector<Fp> v;
  for (int i = 1; i <= count; ++i)
    v.push_back(Fp{static_cast<uint64_t>((static_cast<u128>(i) * 0x9E3779B97F4A7C15ull) % P)});
  return v;
}

// Places not listed stay zero. The index is not checked, so the list must not be longer than the
// state.
Poseidon2State State(std::initializer_list<uint64_t> v) {
  Poseidon2State s{};
  int i = 0;
  for (uint64_t x : v) s[i++] = Fp{x};
  return s;
}

// Known answers from an independent big-integer model of the permutation and sponge.
TEST(Poseidon2, PermutationKnownAnswers) {
  Poseidon2State s = State({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  Poseidon2Permute(s);
  EXPECT_EQ(s, State({0x6FF0FDEB5050AC87ull, 0xA7035FC953839124ull, 0xC4670A241BFF2F67ull,
                      0xF1EB1069A34D33FEull, 0xFED820EE6C1ABFF1ull, 0x9844A43F49545EB9ull,
                      0x06615476250858B6ull, 0x074F24C7958C40E5ull, 0x08FB27415C84D3E6ull,
                      0xA978C2AFE5828072ull, 0x6FDFDFEAD2280BE8ull, 0xD6D2052CFDC74192ull}));

  Poseidon2State m{};
  // P - 1 is the largest canonical element, so this case works at the top of the range in all
  // places at once.
  m.fill(Fp{P - 1});
  Poseidon2Permute(m);
  EXPECT_EQ(m, State({0x11D87A4A2F0A32C9ull, 0xAFEB9030B9BFA6F5ull, 0x7EF950B779C21D77ull,
                      0x895BD657BE94896Full, 0x054F835A5CED563Aull, 0xBEF525297E75D9A4ull,
                      0x935DCA1740BF72B8ull, 0x8126CA7B2507CCC2ull, 0x29474AEC83976959ull,
                      0x848CAE906558BDE6ull, 0x5A719388E2A38E60ull, 0x0CB505AB403C466Aull}));
}

// The counts sit on both sides of the chunk size of 8: 1 and 8 inputs take one permutation, 9 and
// 16 take two, and 17 takes three.
TEST(Poseidon2, HashToQuinticExtensionKnownAnswers) {
  struct Case {
    int count;
    Gfp5 want;
  };
  const Case cases[] = {
      {1, Gfp5::FromLimbs(0x8C1390527C525205ull, 0xBA5C40433733C078ull, 0x50339FD784212546ull,
                          0x55C698FF0C3B7377ull, 0x75C763E20F5615CCull)},
      {8, Gfp5::FromLimbs(0xE706C5681B87D928ull, 0xBFC21FB274A668C5ull, 0xADC76B7BDA7120F3ull,
                          0x216D68FFE44F0F4Bull, 0x476D7005138F63E1ull)},
      {9, Gfp5::FromLimbs(0x1DA8F55D0E14EE91ull, 0xD5CAFF811C5A47B6ull, 0x93740C1BF5803232ull,
                          0x81470CA47FB4A19Eull, 0xFE099656700F646Bull)},
      {16, Gfp5::FromLimbs(0x6F1F50C66333EF53ull, 0xFFF2915E81C5B0FFull, 0xBCAF01BF25656D5Dull,
                           0xA2386583FB7C952Aull, 0x5466525A9FE6EEBCull)},
      {17, Gfp5::FromLimbs(0x8C43F2382FBAE33Dull, 0x9A9DE9ED10F697B0ull, 0xE7B396059BE98245ull,
                           0xFD061EF0EA59D64Eull, 0x0750F7067301A633ull)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HashToQuinticExtension(Inputs(c.count)), c.want) << c.count << " inputs";
}

// The sponge's chunking written out with the bare permutation.
TEST(Poseidon2, SpongeAbsorbsByOverwritingAndSqueezesWithoutExtraPermutation) {
  const std::vector<Fp> in9 = Inputs(9);
  Poseidon2State s{};
  for (int i = 0; i < 8; ++i) s[i] = in9[i];
  Poseidon2Permute(s);
  // Places 1 to 7 keep their permuted values: a short chunk is neither padded nor filled with
  // zeros. Adding in9[8] instead of overwriting would give another hash.
  s[0] = in9[8];  // the short second chunk overwrites s0 only
  Poseidon2Permute(s);
  EXPECT_EQ(HashToQuinticExtension(in9), (Gfp5{{s[0], s[1], s[2], s[3], s[4]}}));

  const std::vector<Fp> in16 = Inputs(16);
  Poseidon2State t{};
  for (int i = 0; i < 8; ++i) t[i] = in16[i];
  Poseidon2Permute(t);
  // Places 8 to 11 are left alone and carry the effect of the first chunk into the second
  // permutation.
  for (int i = 0; i < 8; ++i) t[i] = in16[8 + i];
  Poseidon2Permute(t);
  EXPECT_EQ(HashToQuinticExtension(in16), (Gfp5{{t[0], t[1], t[2], t[3], t[4]}}));

  // Squeezing past 8 outputs permutes between blocks.
  const std::vector<Fp> in3 = {Fp{1}, Fp{2}, Fp{3}};
  const std::vector<Fp> out12 = HashNToMNoPad(in3, 12);
  Poseidon2State u{};
  u[0] = Fp{1};
  u[1] = Fp{2};
  u[2] = Fp{3};
  Poseidon2Permute(u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out12[i], u[i]);
  Poseidon2Permute(u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out12[8 + i], u[i]);
  // The checks above use the same permutation on both sides; this fixed value also ties the second
  // block to the outside model.
  EXPECT_EQ(out12[11].v, 0x30AD281F4F276C23ull);

  // No input: the zero state, not permuted.
  EXPECT_EQ(HashToQuinticExtension({}), Gfp5::Zero());
}

TEST(Poseidon2, DigestHashes) {
  const std::vector<Fp> in = Inputs(10);
  const HashOut d = HashNoPad(in);
  const Gfp5 q = HashToQuinticExtension(in);
  // Both hashes read the same final state, one taking four elements and the other five.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(d[i], q.c[i]);

  const HashOut a = HashNoPad(Inputs(3));
  const HashOut b = HashNoPad(Inputs(4));
  const HashOut c = HashNoPad(Inputs(5));
  const std::vector<Fp> ab = {a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3]};
  // Two digests fill exactly one chunk of 8, so joining them costs a single permutation.
  EXPECT_EQ(HashTwoToOne(a, b), HashNoPad(ab));
  EXPECT_NE(HashTwoToOne(a, b), HashTwoToOne(b, a));

  const std::vector<HashOut> one = {a};
  // A single digest comes back as it is, without being hashed again.
  EXPECT_EQ(HashNToOne(one), a);
  const std::vector<HashOut> three = {a, b, c};
  // Longer lists are folded from the left, so the order of the digests matters.
  EXPECT_EQ(HashNToOne(three), HashTwoToOne(HashTwoToOne(a, b), c));
}

}  // namespace
}  // namespace quarvel::signer
