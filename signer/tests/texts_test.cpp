// Wallet texts, message signing and auth tokens.
#include "texts.h"

#include <gtest/gtest.h>

#include "poseidon2.h"
#include "schnorr.h"

namespace quarvel::signer {
namespace {

// Ownership of the key passes to the caller. The check is EXPECT because the ASSERT macros can
// only be used in functions that return void.
std::unique_ptr<KeyManager> test_key() {
  auto key = NewKeyManagerFromSeed(std::string(64, 'a'));
  EXPECT_TRUE(key.ok());
  return std::move(key.value());
}

// Numbers are printed as 16 lowercase hex digits, padded with zeros. Signed values keep their
// two's complement bits, so -1 prints as sixteen f digits.
TEST(TextsTest, NumberFormat) {
  EXPECT_EQ(FormatTextNumber(std::uint64_t{5}), "0x0000000000000005");
  EXPECT_EQ(FormatTextNumber(std::int64_t{-1}), "0xffffffffffffffff");
  EXPECT_EQ(FormatTextNumber(std::uint64_t{0xABCDEF0123456789ull}), "0xabcdef0123456789");
}

// The 40 key bytes print in storage order as 80 digits: ab, then 38 zero bytes as 76 zeros, then
// 01.
TEST(TextsTest, RegistrationText) {
  tx::L2ChangePubKeyTxInfo tx;
  tx.PubKey.assign(40, 0);
  tx.PubKey[0] = 0xAB;
  tx.PubKey[39] = 0x01;
  tx.Nonce = 5;
  tx.AccountIndex = 42;
  tx.ApiKeyIndex = 3;
  EXPECT_EQ(
      GetL1SignatureBody(tx),
      "Register Quarvel Account\n\npubkey: 0xab" + std::string(76, '0') +
          "01\nnonce: 0x0000000000000005\naccount index: 0x000000000000002a\napi key index: 0x0000000000000003\n"
          "Only sign this message for a trusted client!");
}

// Asset -2 must widen with its sign to 0xfffffffffffffffe. Chain 300 prints as 0x12c, and the
// untouched memo as 64 zeros.
TEST(TextsTest, TransferTextSignExtendsTheAsset) {
  tx::L2TransferTxInfo tx;
  tx.Nonce = 1;
  tx.AccountIndex = 2;
  tx.FromRouteType = 1;
  tx.ApiKeyIndex = 4;
  tx.ToAccountIndex = -1;
  tx.AssetIndex = -2;
  tx.Amount = 10;
  tx.USDCFee = 3;
  EXPECT_EQ(
      GetL1SignatureBody(tx, 300),
      "Transfer\n\nnonce: 0x0000000000000001\nfrom: 0x0000000000000002 (route 0x0000000000000001)\n"
      "api key: 0x0000000000000004\nto: 0xffffffffffffffff (route 0x0000000000000000)\n"
      "asset: 0xfffffffffffffffe\namount: 0x000000000000000a\nfee: 0x0000000000000003\n"
      "chainId: 0x000000000000012c\nmemo: 0x" +
          std::string(64, '0') + "\nOnly sign this message for a trusted client!");
}

TEST(TextsTest, SignMessageChunksAndVerifies) {
  auto key = test_key();
  const std::string message = "1700003600:12:4:x";  // 17 bytes: three elements, the third one byte
  ASSERT_EQ(message.size(), 17u);
  auto sig = SignMessage(*key, message);
  ASSERT_TRUE(sig.ok()) << sig.error();
  std::vector<Fp> elements;
  for (std::size_t i = 0; i < 3; ++i) {
    std::uint64_t v = 0;
    // Packs each chunk with its first byte lowest. The bound on message.size() ends the third
    // chunk after byte 16, so its upper bytes stay zero. The cast to uint8_t keeps a negative char
    // from spreading its sign bits.
    for (std::size_t b = 0; b < 8 && 8 * i + b < message.size(); ++b)
      v |= std::uint64_t{static_cast<std::uint8_t>(message[8 * i + b])} << (8 * b);
    elements.push_back(Fp{v});
  }
  EXPECT_EQ(elements[2].v, std::uint64_t{'x'});
  // The signature covers these hash bytes, so verification gets the hash and not the message.
  const auto hash = Gfp5ToBytes(HashToQuinticExtension(elements));
  EXPECT_TRUE(VerifyBytes(key->PubKeyBytes(), hash, sig.value()).ok());
  // Two signatures of one message differ and both verify.
  auto again = SignMessage(*key, message);
  ASSERT_TRUE(again.ok());
  EXPECT_NE(again.value(), sig.value());
  EXPECT_TRUE(VerifyBytes(key->PubKeyBytes(), hash, again.value()).ok());
}

TEST(TextsTest, SignMessageRefusesNonCanonicalChunks) {
  auto key = test_key();
  // Eight 0xFF bytes make 2^64 - 1, which is above the field modulus 2^64 - 2^32 + 1.
  const std::string message(8, '\xFF');
  auto sig = SignMessage(*key, message);
  ASSERT_FALSE(sig.ok());
  // rfind with position 0 tests for a prefix, which leaves the text after "bytes: " unchecked.
  EXPECT_EQ(sig.error().rfind("failed to convert bytes to field element. message: " + message +
                                  ", error: failed to convert bytes to field element. bytes: ",
                              0),
            0u)
      << sig.error();
}

TEST(TextsTest, AuthToken) {
  auto key = test_key();
  auto token = CreateAuthToken(*key, 12, 4, 1700000000);
  ASSERT_TRUE(token.ok()) << token.error();
  const AuthToken& t = token.value();
  // The deadline is 3600 above the 1700000000 passed in.
  EXPECT_EQ(t.deadline, 1700003600);
  // ASSERT stops the test here because the loop below reads 160 hex digits, two per byte, to
  // rebuild 80 signature bytes.
  ASSERT_EQ(t.signature.size(), 160u);
  EXPECT_EQ(t.token, "1700003600:12:4:" + t.signature);
  std::vector<std::uint8_t> sig;
  for (std::size_t i = 0; i < 160; i += 2)
    sig.push_back(static_cast<std::uint8_t>(std::stoi(t.signature.substr(i, 2), nullptr, 16)));
  // The signed message is the token without its last colon and the signature. Its 15 bytes fill
  // one chunk of 8 and one of 7.
  const std::string message = "1700003600:12:4";
  auto elements = FpElementsFromBytes(
      std::span(reinterpret_cast<const std::uint8_t*>(message.data()), message.size()));
  ASSERT_TRUE(elements.ok());
  const auto hash = Gfp5ToBytes(HashToQuinticExtension(elements.value()));
  EXPECT_TRUE(VerifyBytes(key->PubKeyBytes(), hash, sig).ok());
}

}  // namespace
}  // namespace quarvel::signer
