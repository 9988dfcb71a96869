// The texts the user's wallet signs (key registration, transfer, integrator approval, airdrop
// allocation) and the auth token that authenticates REST and stream requests.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "keys.h"
#include "tx_info.h"

namespace quarvel::signer {

// "0x" and 16 lowercase hexadecimal digits of the value's unsigned 64-bit pattern.
std::string FormatTextNumber(std::uint64_t v);
inline std::string FormatTextNumber(std::int64_t v) {
  return FormatTextNumber(static_cast<std::uint64_t>(v));
}

std::string GetL1SignatureBody(const tx::L2ChangePubKeyTxInfo& tx);
std::string GetL1SignatureBody(const tx::L2TransferTxInfo& tx, std::uint32_t chainId);
std::string GetL1SignatureBody(const tx::L2ApproveIntegratorTxInfo& tx, std::uint32_t chainId);
std::string AirdropAllocationText(std::string_view allocations, std::uint32_t chainId);

// Lowercase hexadecimal of bytes.
std::string HexLower(std::span<const std::uint8_t> bytes);

// Signs a text message: its bytes in 8-byte little-endian chunks (the last zero-filled), hashed
// with HashToQuinticExtension, the 40-byte hash signed with the key. Returns the 80-byte signature.
Result<std::array<std::uint8_t, kSignatureSize>> SignMessage(const KeyManager& key,
                                                             std::string_view message);

struct AuthToken {
  std::int64_t deadline = 0;  // Unix seconds
  std::int64_t accountIndex = 0;
  std::uint8_t apiKeyIndex = 0;
  std::string signature;  // 160 lowercase hex digits
  std::string token;      // deadline:account:apiKey:signature
};

inline constexpr std::int64_t kAuthTokenLifetimeSeconds = 3600;

// A token valid for one hour from nowSeconds.
Result<AuthToken> CreateAuthToken(const KeyManager& key, std::int64_t accountIndex,
                                  std::uint8_t apiKeyIndex, std::int64_t nowSeconds);

}  // namespace quarvel::signer
