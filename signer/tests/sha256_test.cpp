/*
 * Checks SHA-256 in two steps: Hash is compared with fixed digests, then Update and Finish are
 * compared with Hash. The second test takes Hash as its reference, so a failure in the first test
 * makes the second say little. Both feed text in through Bytes, which borrows memory and copies
 * nothing.
 */
#include "sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "arith_test_util.h"

namespace quarvel::signer {
namespace {

using testing::ToHex;

std::span<const uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST(Sha256, StandardVectors) {
  struct Case {
    std::string input;
    const char* digest;
  };
  // Lengths are 0, 3, 56, 112 and 1000000 bytes. At 56 the padding needs 9 more bytes and spills
  // into a second 64-byte block.
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToHex(Sha256::Hash(Bytes(c.input))), c.digest) << "input length " << c.input.size();
  }
}

TEST(Sha256, IncrementalMatchesOneShotAcrossBlockBoundaries) {
  std::string msg;
  for (int i = 0; i < 300; ++i) msg += static_cast<char>('a' + i % 26);
  const auto want = Sha256::Hash(Bytes(msg));
  // Splits 63, 64 and 65 leave the first block one byte short, exactly full and one byte over; 0
  // makes the first Update empty.
  for (std::size_t split : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 128u, 299u}) {
    Sha256 h;
    h.Update(Bytes(std::string_view(msg).substr(0, split)));
    h.Update(Bytes(std::string_view(msg).substr(split)));
    EXPECT_EQ(h.Finish(), want) << "split at " << split;
  }
}

}  // namespace
}  // namespace quarvel::signer
