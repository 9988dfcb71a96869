/*
 * Builds the exact texts a wallet signs, and signs messages and auth tokens with a KeyManager. The
 * wallet text builders only return strings: each starts with a title and a blank line, adds
 * labelled lines in a fixed order, and ends with the same warning. The token path runs from
 * CreateAuthToken through SignMessage, which hashes the text and signs the hash, to HexLower for
 * the printable signature. No state is kept between calls. Signatures cover the exact bytes, so a
 * changed label, space or line order yields a different message.
 */
#include "texts.h"

#include "poseidon2.h"

namespace quarvel::signer {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr const char* kTrustedClient = "Only sign this message for a trusted client!";

void line(std::string& out, std::string_view label, const std::string& value) {
  out += label;
  out += value;
  out += '\n';
}

}  // namespace

std::string FormatTextNumber(std::uint64_t v) {
  std::string out = "0x";
  // Starting at the top nibble and never skipping zeros gives a fixed width of 18 characters: 26
  // becomes 0x000000000000001a, and a signed -1 becomes 0x followed by 16 f digits.
  for (int shift = 60; shift >= 0; shift -= 4) out += kHexDigits[(v >> shift) & 15];
  return out;
}

// High nibble first and no prefix, so callers that want "0x" put it in their label; empty input
// gives an empty string.
std::string HexLower(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    out += kHexDigits[b >> 4];
    out += kHexDigits[b & 15];
  }
  return out;
}

std::string GetL1SignatureBody(const tx::L2ChangePubKeyTxInfo& tx) {
  std::string out = "Register Quarvel Account\n\n";
  line(out, "pubkey: 0x", HexLower(tx.PubKey));
  line(out, "nonce: ", FormatTextNumber(tx.Nonce));
  line(out, "account index: ", FormatTextNumber(tx.AccountIndex));
  // FormatTextNumber has only 64-bit signed and unsigned overloads, between which a narrower
  // integer would be ambiguous; the cast picks one.
  line(out, "api key index: ", FormatTextNumber(static_cast<std::uint64_t>(tx.ApiKeyIndex)));
  // The warning is appended directly rather than through line(), so the text ends without a
  // newline.
  out += kTrustedClient;
  return out;
}

std::string GetL1SignatureBody(const tx::L2TransferTxInfo& tx, std::uint32_t chainId) {
  std::string out = "Transfer\n\n";
  line(out, "nonce: ", FormatTextNumber(tx.Nonce));
  // Account and route share one line: account 5 on route 1 reads "from: 0x0000000000000005 (route
  // 0x0000000000000001)".
  line(out, "from: ",
       FormatTextNumber(tx.AccountIndex) + " (route " +
           FormatTextNumber(static_cast<std::uint64_t>(tx.FromRouteType)) + ")");
  line(out, "api key: ", FormatTextNumber(static_cast<std::uint64_t>(tx.ApiKeyIndex)));
  line(out, "to: ",
       FormatTextNumber(tx.ToAccountIndex) + " (route " +
           FormatTextNumber(static_cast<std::uint64_t>(tx.ToRouteType)) + ")");
  line(out, "asset: ", FormatTextNumber(static_cast<std::int64_t>(tx.AssetIndex)));
  line(out, "amount: ", FormatTextNumber(tx.Amount));
  line(out, "fee: ", FormatTextNumber(tx.USDCFee));
  line(out, "chainId: ", FormatTextNumber(static_cast<std::uint64_t>(chainId)));
  line(out, "memo: 0x", HexLower(tx.Memo));
  out += kTrustedClient;
  return out;
}

std::string GetL1SignatureBody(const tx::L2ApproveIntegratorTxInfo& tx, std::uint32_t chainId) {
  std::string out = "Approve Integrator\n\n";
  line(out, "nonce: ", FormatTextNumber(tx.Nonce));
  line(out, "account index: ", FormatTextNumber(tx.AccountIndex));
  line(out, "api key index: ", FormatTextNumber(static_cast<std::uint64_t>(tx.ApiKeyIndex)));
  line(out, "integrator account index: ", FormatTextNumber(tx.IntegratorAccountIndex));
  line(out,
       "max perps taker fee: ", FormatTextNumber(static_cast<std::uint64_t>(tx.MaxPerpsTakerFee)));
  line(out,
       "max perps maker fee: ", FormatTextNumber(static_cast<std::uint64_t>(tx.MaxPerpsMakerFee)));
  line(out,
       "max spot taker fee: ", FormatTextNumber(static_cast<std::uint64_t>(tx.MaxSpotTakerFee)));
  line(out,
       "max spot maker fee: ", FormatTextNumber(static_cast<std::uint64_t>(tx.MaxSpotMakerFee)));
  line(out, "approval expiry: ", FormatTextNumber(tx.ApprovalExpiry));
  line(out, "chainId: ", FormatTextNumber(static_cast<std::uint64_t>(chainId)));
  out += kTrustedClient;
  return out;
}

std::string AirdropAllocationText(std::string_view allocations, std::uint32_t chainId) {
  std::string out = "Airdrop Allocation\n\n";
  line(out, "allocations: ", std::string(allocations));
  line(out, "chainId: ", FormatTextNumber(static_cast<std::uint64_t>(chainId)));
  out += kTrustedClient;
  return out;
}

Result<std::array<std::uint8_t, kSignatureSize>> SignMessage(const KeyManager& key,
                                                             std::string_view message) {
  using R = Result<std::array<std::uint8_t, kSignatureSize>>;
  const auto* p = reinterpret_cast<const std::uint8_t*>(message.data());
  Result<std::vector<Fp>> elements =
      FpElementsFromBytes(std::span<const std::uint8_t>(p, message.size()));
  // Conversion to field elements can fail, in which case nothing is signed and the error quotes
  // the whole message.
  if (!elements)
    return R::Err("failed to convert bytes to field element. message: " + std::string(message) +
                  ", error: " + elements.error());
  const auto hash = Gfp5ToBytes(HashToQuinticExtension(elements.value()));
  return key.Sign(hash);
}

Result<AuthToken> CreateAuthToken(const KeyManager& key, std::int64_t accountIndex,
                                  std::uint8_t apiKeyIndex, std::int64_t nowSeconds) {
  AuthToken t;
  // The deadline is absolute: a nowSeconds of 1700000000 gives 1700003600.
  t.deadline = nowSeconds + kAuthTokenLifetimeSeconds;
  t.accountIndex = accountIndex;
  t.apiKeyIndex = apiKeyIndex;
  // Numbers are decimal here, unlike in the wallet texts. std::to_string promotes the 8-bit key
  // index to int, so it prints as digits: account 5 with key 2 gives "1700003600:5:2".
  const std::string message = std::to_string(t.deadline) + ":" + std::to_string(accountIndex) +
                              ":" + std::to_string(apiKeyIndex);
  auto sig = SignMessage(key, message);
  if (!sig) return Result<AuthToken>::Err(sig.error());
  t.signature = HexLower(sig.value());
  // The signature covers only the three fields before it, so a verifier has to rebuild that prefix
  // exactly, colons included.
  t.token = message + ":" + t.signature;
  return Result<AuthToken>::Ok(std::move(t));
}

}  // namespace quarvel::signer
