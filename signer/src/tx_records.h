// The layer-2 transaction-info records: the members every record carries, and each kind's own
// fields in declaration (and JSON) order. What each field means to the JSON text, the signed hash,
// validation and the module's arguments is described once per kind in tx_kinds.h.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quarvel::signer::tx {

// The numbers are set by hand with gaps (20 is followed by 28), so a new kind needs its own
// explicit value. Each record struct below repeats its number as kType, which lets code templated
// on the record type read the kind without an instance.
enum TxType : std::uint8_t {
  TxTypeL2ChangePubKey = 8,
  TxTypeL2CreateSubAccount = 9,
  TxTypeL2CreatePublicPool = 10,
  TxTypeL2UpdatePublicPool = 11,
  TxTypeL2Transfer = 12,
  TxTypeL2Withdraw = 13,
  TxTypeL2CreateOrder = 14,
  TxTypeL2CancelOrder = 15,
  TxTypeL2CancelAllOrders = 16,
  TxTypeL2ModifyOrder = 17,
  TxTypeL2MintShares = 18,
  TxTypeL2BurnShares = 19,
  TxTypeL2UpdateLeverage = 20,
  TxTypeL2CreateGroupedOrders = 28,
  TxTypeL2UpdateMargin = 29,
  TxTypeL2CreateStakingPool = 33,
  TxTypeL2StakeAssets = 35,
  TxTypeL2UnstakeAssets = 36,
  TxTypeL2UpdateAccountConfig = 41,
  TxTypeL2UpdateAccountAssetConfig = 42,
  TxTypeL2ApproveIntegrator = 45,
};

// Attribute ids of L2TxAttributes.
enum AttributeId : std::uint8_t {
  // Ids run from 1 to 8 without a gap because attribute_config in tx_validate.cpp finds its row at
  // id - 1. A new id needs a row at the matching place there and a higher bound in its check.
  AttrIntegratorAccountIndex = 1,
  AttrIntegratorTakerFee = 2,
  AttrIntegratorMakerFee = 3,
  AttrSkipNonce = 4,
  AttrCancelAllMarketIndex = 5,
  AttrSelfTradeBehaviorMode = 6,
  AttrSelfTradeEqualityMode = 7,
  AttrOrderVersion = 8,
};

// Id -> value; iteration is in ascending id order, which is also the JSON key order.
using L2TxAttributes = std::map<std::uint8_t, std::int64_t>;

// Nil is 255 here and not 0, because 0 passes the market rule and so can name a market, while
// CheckRule refuses 255 as one.
inline constexpr std::int64_t kNilCancelAllMarketIndex = 255;

// The type decides which other order fields must be set: values 2 to 5 need a non-zero
// TriggerPrice, the others need it to be 0.
enum OrderType : std::uint8_t {
  LimitOrder = 0,
  MarketOrder = 1,
  StopLossOrder = 2,
  StopLossLimitOrder = 3,
  TakeProfitOrder = 4,
  TakeProfitLimitOrder = 5,
  TWAPOrder = 6,
};

// These values are for orders. The TimeInForce of a cancel-all record is a separate scale with its
// own meanings.
enum TimeInForce : std::uint8_t {
  ImmediateOrCancel = 0,
  GoodTillTime = 1,
  PostOnly = 2,
};

// No enumerator is 0, so a grouped record whose GroupingType was left at its default is refused by
// validation.
enum GroupingType : std::uint8_t {
  GroupingOTO = 1,
  GroupingOCO = 2,
  GroupingOTOCO = 3,
};

// A default-constructed order does not pass validation: Price 0 is refused, and BaseAmount 0 is
// accepted only with ReduceOnly 1.
struct OrderInfo {
  std::int64_t MarketIndex = 0;
  // 0 means that no index was given. Other values must lie in 1 to 2^48 - 1 and differ within a
  // group.
  std::int64_t ClientOrderIndex = 0;
  std::int64_t BaseAmount = 0;
  std::uint32_t Price = 0;
  std::uint8_t IsAsk = 0;
  // Kept as a raw byte, so a value outside OrderType, such as 7, can be held until
  // validate_order_type refuses it.
  std::uint8_t Type = 0;
  std::uint8_t TimeInForce = 0;
  std::uint8_t ReduceOnly = 0;
  std::uint32_t TriggerPrice = 0;
  // Must be 0 for market orders and immediate-or-cancel limit orders, and above 0 for the rest.
  std::int64_t OrderExpiry = 0;
};

// Members every record carries. AccountIndex is named FromAccountIndex in the JSON of transfers
// and withdrawals; L1Sig is serialised only by the kinds that carry a wallet signature.
struct TxBase {
  // Validation accepts -1 as the lowest value, except for treasury kinds, which must use 0.
  std::int64_t AccountIndex = 0;
  std::uint8_t ApiKeyIndex = 0;
  std::int64_t ExpiredAt = 0;
  std::int64_t Nonce = 0;
  std::vector<std::uint8_t> Sig;  // 80 bytes once signed
  std::string SignedHash;         // lowercase hex of the signed hash; never serialised
  // The tx:: qualifier lets the member share its type's name. Inside the records the bare name
  // means this member, not the map type.
  tx::L2TxAttributes L2TxAttributes;
};

struct L2ChangePubKeyTxInfo : TxBase {
  static constexpr TxType kType = TxTypeL2ChangePubKey;
  // The vector itself sets no length. CheckPubKey demands exactly 40 bytes.
  std::vector<std::uint8_t> PubKey;
  std::string L1Sig;
};

struct L2CreateSubAccountTxInfo : TxBase {
  static constexpr TxType kType = TxTypeL2CreateSubAccount;
};

struct L2CreatePublicPoolTxInfo : TxBase {
  static constexpr TxType kType = TxTypeL2CreatePublicPool;
  std::int64_t OperatorFee = 0;
  std::int64_t InitialTotalShares = 0;
  std::uint16_t MinOperatorShareRate = 0;
};

struct L2UpdatePublicPoolTxInfo : TxBase {
  static constexpr TxType kType = TxTypeL2UpdatePublicPool;
  std::int64_t PublicPoolIndex = 0;
  std::uint8_t Status = 0;
  std::int64_t OperatorFee = 0;
  std::uint16_t MinOperatorShareRate = 0;
};

struct L2TransferTxInfo : TxBase {
  static constexpr TxType kType = TxTypeL2Transfer;
  std::int64_t ToAccountIndex = 0;
  std::int16_t AssetIndex = 0;
  std::uint8_t FromRouteType = 0;
  std::uint8_t ToRouteType = 0;
  std::int64_t Amount = 0;
  std::int64_t USDCFee = 0;
  // The braces zero all 32 bytes, so a shorter memo copied to the front leaves zeros behind it.
  std::array<std::uint8_t, 32> Memo{};
  std::string L1Sig;
};

struct L2WithdrawTxInfo : TxBase {
  static constexpr TxType kType = TxTypeL2Withdraw;
  std::int16_t AssetIndex = 0;
  std::uint8_t RouteType = 0;
  // Unsigned, unlike the Amount of a transfer, so passing it to CheckRule picks the unsigned
  // overload.
  std::uint64_t Amount = 0;
};

struct L2CreateOrderTxInfo : TxBase {
  static constexpr TxType kType = TxTypeL2CreateOrder;
  tx::OrderInfo OrderInfo;
};

struct L2CancelOrderTxInfo : TxBase {
  static constexpr TxType kType = TxTypeL2CancelOrder;
  std::int64_t MarketIndex = 0;
  std::int64_t Index = 0;
};

struct L2CancelAllOrdersTxInfo : TxBase {
  static constexpr TxType kType = TxTypeL2CancelAllOrders;
  // 0 cancels at once, 1 is scheduled and needs Time above 0, and 2 needs Time to be 0 again.
  // CheckCancelAll refuses larger values.
  std::uint8_t TimeInForce = 0;
  std::int64_t Time = 0;
};

struct L2ModifyOrderTxInfo : TxBase {
  static constexpr TxType kType = TxTypeL2ModifyOrder;
  std::int64_t MarketIndex = 0;
  std::int64_t Index = 0;
  std::int64_t BaseAmount = 0;
  std::uint32_t Price = 0;
  std::uint32_t TriggerPrice = 0;
};

// Shares of a public pool (mint, burn) and of a staking pool (stake, unstake).
template <TxType K>
struct PublicPoolSharesTxInfo : TxBase {
  // Taking the kind as a template argument makes mint and burn distinct types with the same
  // layout, so overloads and tables can tell them apart.
  static constexpr TxType kType = K;
  std::int64_t PublicPoolIndex = 0;
  std::int64_t ShareAmount = 0;
};
using L2MintSharesTxInfo = PublicPoolSharesTxInfo<TxTypeL2MintShares>;
using L2BurnSharesTxInfo = PublicPoolSharesTxInfo<TxTypeL2BurnShares>;

template <TxType K>
struct StakingPoolSharesTxInfo : TxBase {
  static constexpr TxType kType = K;
  std::int64_t StakingPoolIndex = 0;
  std::int64_t ShareAmount = 0;
};
using L2StakeAssetsTxInfo = StakingPoolSharesTxInfo<TxTypeL2StakeAssets>;
using L2UnstakeAssetsTxInfo = StakingPoolSharesTxInfo<TxTypeL2UnstakeAssets>;

struct L2UpdateLeverageTxInfo : TxBase {
  static constexpr TxType kType = TxTypeL2UpdateLeverage;
  std::int64_t MarketIndex = 0;
  std::uint16_t InitialMarginFraction = 0;
  std::uint8_t MarginMode = 0;
};

struct L2CreateGroupedOrdersTxInfo : TxBase {
  static constexpr TxType kType = TxTypeL2CreateGroupedOrders;
  std::uint8_t GroupingType = 0;
  // Position matters: for GroupingOTO and GroupingOTOCO the parent is at index 0 and its children
  // follow.
  std::vector<tx::OrderInfo> Orders;
};

struct L2UpdateMarginTxInfo : TxBase {
  static constexpr TxType kType = TxTypeL2UpdateMargin;
  std::int64_t MarketIndex = 0;
  std::int64_t USDCAmount = 0;
  std::uint8_t Direction = 0;
};

struct L2CreateStakingPoolTxInfo : TxBase {
  static constexpr TxType kType = TxTypeL2CreateStakingPool;
  std::int64_t InitialTotalShares = 0;
  std::uint16_t MinOperatorShareRate = 0;
};

struct L2UpdateAccountConfigTxInfo : TxBase {
  static constexpr TxType kType = TxTypeL2UpdateAccountConfig;
  std::uint8_t AccountTradingMode = 0;
};

struct L2UpdateAccountAssetConfigTxInfo : TxBase {
  static constexpr TxType kType = TxTypeL2UpdateAccountAssetConfig;
  std::int16_t AssetIndex = 0;
  std::uint8_t AssetMarginMode = 0;
};

struct L2ApproveIntegratorTxInfo : TxBase {
  static constexpr TxType kType = TxTypeL2ApproveIntegrator;
  std::int64_t IntegratorAccountIndex = 0;
  std::uint32_t MaxPerpsTakerFee = 0;
  std::uint32_t MaxPerpsMakerFee = 0;
  std::uint32_t MaxSpotTakerFee = 0;
  std::uint32_t MaxSpotMakerFee = 0;
  // Must be 0 when all four fees above are 0, since that combination revokes the approval.
  std::int64_t ApprovalExpiry = 0;
  std::string L1Sig;
};

}  // namespace quarvel::signer::tx
