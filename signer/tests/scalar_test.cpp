/*
 * Checks arithmetic modulo the group order n on scalars held as five 64-bit limbs, lowest limb
 * first, then the ways in which bytes and raw integers become scalars. Two kinds of entry are kept
 * apart: ScalarFromBytes refuses a value of n or more, while the reducing functions accept it and
 * return the remainder.
 */
#include "scalar.h"

#include <gtest/gtest.h>

#include "arith_test_util.h"

namespace quarvel::signer {
namespace {

using L = std::array<uint64_t, 5>;

// The first rows work at the edges: with a = b = n - 1, which is -1, the sum is n - 2 and the
// product 1, and 0 - 1 wraps to n - 1. In the fourth row a is smaller than b, so the difference
// wraps as well, while the sum in the fifth stays below n.
TEST(Scalar, ArithmeticKnownAnswers) {
  // a, b, a + b, a - b, a * b (mod n), from a big-integer model.
  const L cases[][5] = {
      {{0xE80FD996948BFFE0ull, 0xE8885C39D724A09Cull, 0x7FFFFFE6CFB80639ull, 0x7FFFFFF100000016ull,
        0x7FFFFFFD80000007ull},
       {0xE80FD996948BFFE0ull, 0xE8885C39D724A09Cull, 0x7FFFFFE6CFB80639ull, 0x7FFFFFF100000016ull,
        0x7FFFFFFD80000007ull},
       {0xE80FD996948BFFDFull, 0xE8885C39D724A09Cull, 0x7FFFFFE6CFB80639ull, 0x7FFFFFF100000016ull,
        0x7FFFFFFD80000007ull},
       {0, 0, 0, 0, 0},
       {1, 0, 0, 0, 0}},
      {{0xE80FD996948BFFE0ull, 0xE8885C39D724A09Cull, 0x7FFFFFE6CFB80639ull, 0x7FFFFFF100000016ull,
        0x7FFFFFFD80000007ull},
       {1, 0, 0, 0, 0},
       {0, 0, 0, 0, 0},
       {0xE80FD996948BFFDFull, 0xE8885C39D724A09Cull, 0x7FFFFFE6CFB80639ull, 0x7FFFFFF100000016ull,
        0x7FFFFFFD80000007ull},
       {0xE80FD996948BFFE0ull, 0xE8885C39D724A09Cull, 0x7FFFFFE6CFB80639ull, 0x7FFFFFF100000016ull,
        0x7FFFFFFD80000007ull}},
      {{0, 0, 0, 0, 0},
       {1, 0, 0, 0, 0},
       {1, 0, 0, 0, 0},
       {0xE80FD996948BFFE0ull, 0xE8885C39D724A09Cull, 0x7FFFFFE6CFB80639ull, 0x7FFFFFF100000016ull,
        0x7FFFFFFD80000007ull},
       {0, 0, 0, 0, 0}},
      {{0xF2A74DE452E6B438ull, 0x6513270E269E0D37ull, 0x0C5C7FD0A6A3A450ull, 0xD23F0824128B2F33ull,
        0x0C0C7408892F902Bull},
       {0x9531985D5D9DC9F8ull, 0xE8E25D940ED90475ull, 0x36F675CC81E74EF5ull, 0x1600A35A099950D8ull,
        0x3586AA4D6F03675Aull},
       {0x87D8E641B0847E30ull, 0x4DF584A2357711ADull, 0x4352F59D288AF346ull, 0xE83FAB7E1C24800Bull,
        0x41931E55F832F785ull},
       {0x45858F1D89D4EA21ull, 0x64B925B3EEE9A95Full, 0x556609EAF4745B94ull, 0x3C3E64BB08F1DE71ull,
        0x5685C9B89A2C28D9ull},
       {0x35EB83FD9DF1920Aull, 0x5A72C214672B84B2ull, 0x34CC95BB0AA9DEE0ull, 0x8C84778E0257659Eull,
        0x460C549BF1311589ull}},
      {{0x3D9C172411E20B8Full, 0x8D116ECE1738F7D9ull, 0x0F21DDB66CAD4A26ull, 0x90C192CFD3AC94AFull,
        0x7946082E1FB17C23ull},
       {0xA170B33839263059ull, 0x953F48F1A09F76B5ull, 0x0FD630F1F29D0DA9ull, 0x95E60AF593BD04CFull,
        0x0658F14E658CDA14ull},
       {0xDF0CCA5C4B083BE8ull, 0x2250B7BFB7D86E8Eull, 0x1EF80EA85F4A57D0ull, 0x26A79DC56769997Eull,
        0x7F9EF97C853E5638ull},
       {0x9C2B63EBD8BBDB36ull, 0xF7D225DC76998123ull, 0xFF4BACC47A103C7Cull, 0xFADB87DA3FEF8FDFull,
        0x72ED16DFBA24A20Eull},
       {0x3A45838BA3B0F6C1ull, 0x7A60D6A8C21D0024ull, 0x1C428173FD86957Aull, 0xDBEEED4C639526CCull,
        0x7441B6EA8F8B7468ull}},
  };
  for (const auto& c : cases) {
    // The limbs are taken as they stand, so the table must hold values below n.
    const Scalar a{c[0]}, b{c[1]};
    EXPECT_EQ((a + b).l, c[2]);
    EXPECT_EQ((a - b).l, c[3]);
    EXPECT_EQ((a * b).l, c[4]);
    EXPECT_EQ((b * a).l, c[4]);
    EXPECT_EQ((a - b) + b, a);
    // For a = 0 this also requires that the negative of zero is usable as 0 and not left as n.
    EXPECT_EQ(-a + a, Scalar::Zero());
  }
}

// 2^320 - 1 lies between 2n and 3n, so its remainder is 2^320 - 1 - 2n, which is 2n with every bit
// inverted. The lowest limb of 2n is 0xD01FB32D2917FFC2, and its inverse is the 0x2FE04CD2D6E8003D
// expected below.
TEST(Scalar, CanonicalFormAndReduction) {
  Scalar s;
  const std::array<uint8_t, 40> nBytes = ScalarToBytes(Scalar{kScalarN});
  EXPECT_FALSE(ScalarFromBytes(nBytes, s));
  std::array<uint8_t, 40> nMinus1 = nBytes;
  nMinus1[0] -= 1;
  ASSERT_TRUE(ScalarFromBytes(nMinus1, s));
  // Reaching 0 after adding 1 proves that the parsed value is n - 1, and not merely that parsing
  // succeeded.
  EXPECT_EQ(s + Scalar::One(), Scalar::Zero());
  std::array<uint8_t, 40> allOnes;
  allOnes.fill(0xff);
  EXPECT_FALSE(ScalarFromBytes(allOnes, s));
  // Without its top byte the value would be well below n, so the length alone must cause the
  // refusal.
  EXPECT_FALSE(ScalarFromBytes(std::span<const uint8_t>(nMinus1.data(), 39), s));

  // 2^320 - 1 mod n, and n itself reduces to 0.
  EXPECT_EQ(Scalar::Reduce320({~0ull, ~0ull, ~0ull, ~0ull, ~0ull}).l,
            (L{0x2FE04CD2D6E8003Dull, 0x2EEF478C51B6BEC6ull, 0x00000032608FF38Cull,
               0x0000001DFFFFFFD3ull, 0x00000004FFFFFFF1ull}));
  EXPECT_EQ(Scalar::Reduce320(kScalarN), Scalar::Zero());

  // Big-endian reading: 0x01 0x02 is 258.
  const uint8_t be[2] = {0x01, 0x02};
  // Read from the other end, the same two bytes would give 513. The input may be shorter than a
  // full scalar.
  EXPECT_EQ(ScalarFromBigEndianReduce(be).l, (L{258, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace quarvel::signer
