// One description per transaction kind. Table<R> lists the record's own fields in declaration
// order, each with its JSON name, how it enters the signed hash, how the module reads it from a
// function's arguments and the rule it must pass; the rules, interleaved with whole-record checks,
// run in the order they are listed. Table<R>::head says how the members every record carries are
// named and checked, and the shape of the record's function arguments. The JSON text, the hash
// elements, validation and argument reading are written once (tx_info.h, api.cpp) and walk these
// tables.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "goldilocks.h"
#include "tx_records.h"

namespace quarvel::signer::tx {

// How a field enters the signed hash.
enum HashAs : std::uint8_t {
  HashValue,         // one element: a signed value's 64-bit two's-complement pattern (an i16 is
                     // sign-extended first), an unsigned value zero-extended
  HashSplit,         // two elements: the low 32 bits, then the high 32 bits (logical shift)
  HashSplitSigned,   // two elements: the low 32 bits, then the value shifted right by 32 with sign
                     // extension
  HashLimbs,         // 40 bytes read as a GF(p^5) element: its five limbs ("<name> is invalid" when
                     // a limb is not canonical)
  HashOrder,         // an order: its own fields' elements, in order
  HashOrdersDigest,  // a list of orders: the four elements of the orders digest
  HashNone,          // not hashed
};

// How the module reads a field from a function's arguments.
enum ArgAs : std::uint8_t {
  ArgInteger,  // a safe integer
  ArgU8,
  ArgU16,
  ArgU32,
  ArgI16,
  ArgIntegerText,      // decimal text of a signed 64-bit integer ("<name> is not an integer")
  ArgU32Text,          // decimal text of an unsigned 32-bit integer ("<name> is not an integer")
  ArgAssetAmount,      // a canonical positive unsigned 64-bit decimal text
  ArgMemo,             // an array of at most 32 bytes
  ArgOrder,            // the ten order arguments (Table<OrderInfo>)
  ArgOrders,           // an order count (at most 255), then that many orders
  ArgWalletSignature,  // the wallet's signature of the kind's text, before the nonce
                       // (head.walletSigned)
  ArgNone,             // not an argument: the call fills it in
};

struct Arg {
  ArgAs as;
  const char* name = nullptr;  // the argument's name in its error text (decimal texts)
  constexpr Arg(ArgAs a, const char* n = nullptr) : as(a), name(n) {}
};

// A value rule. Signed fields compare as signed values, unsigned fields as unsigned ones.
struct Rule {
  enum Kind : std::uint8_t {
    None,
    Range,           // min..max; `below` when less than min, `above` when more than max (none when
                     // `above` is null)
    ZeroOrRange,     // 0, or min..max as Range
    NonZeroAtMost,   // not 0 (`below`), at most max (`above`)
    AtMostUnsigned,  // the value's unsigned 64-bit pattern at most max (`above`)
    Market,          // a market index: at most 2^48 - 1 as unsigned and not 255 (`above`)
  };
  Kind kind = None;
  std::int64_t min = 0;
  std::int64_t max = 0;
  const char* below = nullptr;
  const char* above = nullptr;
};

constexpr Rule InRange(std::int64_t min, std::int64_t max, const char* below, const char* above) {
  return {Rule::Range, min, max, below, above};
}
constexpr Rule AtLeast(std::int64_t min, const char* below) {
  return {Rule::Range, min, 0, below, nullptr};
}
// A flag or mode that is 0 or 1.
constexpr Rule ZeroOrOne(const char* text) {
  return {Rule::Range, 0, 1, text, text};
}

inline constexpr std::int64_t kMaxAccountIndex = 281474976710654;            // 2^48 - 2
inline constexpr std::int64_t kMaxSubAccountCreatorIndex = 140737488355327;  // 2^47 - 1
inline constexpr std::int64_t kMinPoolIndex = 140737488355328;               // 2^47
inline constexpr std::int64_t kMax48 = 281474976710655;                      // 2^48 - 1
inline constexpr std::int64_t kMaxAmount = 1152921504606846975;              // 2^60 - 1
inline constexpr std::int64_t kMaxFee = 1000000;

inline constexpr Rule kMarketRule{Rule::Market, 0, kMax48, nullptr, "MarketIndex is not valid"};
inline constexpr Rule kAssetRule = InRange(1, 62, "AssetIndex should not be less than 1",
                                           "AssetIndex should not be larger than 62");
inline constexpr Rule kRouteRule = ZeroOrOne("RouteType is invalid");
inline constexpr Rule kOperatorFeeRule{
    Rule::AtMostUnsigned, 0, kMaxFee, nullptr,
    "PoolOperatorFee should be larger than 0 and not larger than 1000000"};
inline constexpr Rule kShareRateRule =
    InRange(0, 10000, nullptr, "PoolMinOperatorShareRate should not be larger than 10000");

// A field of record R: the member, its JSON name, its hash encoding, its argument and its rule.
template <typename R, typename M>
struct Field {
  M R::*member;
  const char* name;
  HashAs hash;
  Arg arg;
  Rule rule{};
};

template <typename R, typename M>
Field(M R::*, const char*, HashAs, Arg) -> Field<R, M>;
template <typename R, typename M>
Field(M R::*, const char*, HashAs, Arg, Rule) -> Field<R, M>;

// A member written after the signature in the JSON text (a wallet signature); never hashed.
template <typename R, typename M>
struct TailField {
  M R::*member;
  const char* name;
  Arg arg;
};

template <typename R, typename M>
TailField(M R::*, const char*, Arg) -> TailField<R, M>;

// A rule of a member checked at this point rather than at the member's own place in the list.
template <typename R, typename M>
struct Checked {
  M R::*member;
  Rule rule;
};

template <typename R, typename M>
Checked(M R::*, Rule) -> Checked<R, M>;

// A check of the whole record at this point of the validation order.
template <typename R>
struct Check {
  Status (*run)(const R&);
};

// How the account index of a record is named and bounded.
enum class AccountRule : std::uint8_t {
  Account,            // "AccountIndex ..." texts, -1 .. 2^48 - 2
  FromAccount,        // "FromAccountIndex ..." texts, -1 .. 2^48 - 2
  SubAccountCreator,  // "FromAccountIndex ..." texts, -1 .. 2^47 - 1
  Treasury,           // the treasury account 0 only
};

// Optional arguments after the nonce.
enum class Extra : std::uint8_t {
  None,
  Integrator,       // integrator account index, taker fee, maker fee
  CancelAllMarket,  // the market index of a cancel-all (255: all markets)
};

struct Head {
  const char* accountName = "AccountIndex";  // the account index's JSON name
  AccountRule account = AccountRule::Account;
  bool checksApiKey = true;
  bool noncesFirst = false;  // nonce and expiry are checked before the own fields, not after
  // Arguments after the account index: the own fields, the nonce, then `extra`; or, for a kind the
  // wallet signs too: [the wallet's signature], the nonce, the API key index, then the own fields.
  bool walletSigned = false;
  Extra extra = Extra::None;
};

template <typename T>
struct Table;

// Record checks too involved for a value rule (tx_validate.cpp).
Status CheckPubKey(const L2ChangePubKeyTxInfo& tx);
Status CheckCreateOrder(const L2CreateOrderTxInfo& tx);
Status CheckCancelAll(const L2CancelAllOrdersTxInfo& tx);
Status CheckGroupedOrders(const L2CreateGroupedOrdersTxInfo& tx);
Status CheckIntegratorRevocation(const L2ApproveIntegratorTxInfo& tx);

template <>
struct Table<OrderInfo> {
  using R = OrderInfo;
  // The order rules live in CheckCreateOrder and CheckGroupedOrders.
  static constexpr std::tuple fields{
      Field{&R::MarketIndex, "MarketIndex", HashValue, ArgInteger},
      Field{&R::ClientOrderIndex, "ClientOrderIndex", HashValue, ArgInteger},
      Field{&R::BaseAmount, "BaseAmount", HashValue, {ArgIntegerText, "baseAmount"}},
      Field{&R::Price, "Price", HashValue, {ArgU32Text, "price"}},
      Field{&R::IsAsk, "IsAsk", HashValue, ArgU8},
      Field{&R::Type, "Type", HashValue, ArgU8},
      Field{&R::TimeInForce, "TimeInForce", HashValue, ArgU8},
      Field{&R::ReduceOnly, "ReduceOnly", HashValue, ArgU8},
      Field{&R::TriggerPrice, "TriggerPrice", HashValue, {ArgU32Text, "triggerPrice"}},
      Field{&R::OrderExpiry, "OrderExpiry", HashValue, ArgInteger},
  };
};

template <>
struct Table<L2ChangePubKeyTxInfo> {
  using R = L2ChangePubKeyTxInfo;
  static constexpr Head head{
      .account = AccountRule::FromAccount, .noncesFirst = true, .walletSigned = true};
  static constexpr std::tuple fields{
      Field{&R::PubKey, "PubKey", HashLimbs, ArgNone},
      Check<R>{CheckPubKey},
      Field{&R::L1Sig, "L1Sig", HashNone, ArgWalletSignature},
  };
};

template <>
struct Table<L2CreateSubAccountTxInfo> {
  static constexpr Head head{.account = AccountRule::SubAccountCreator};
  static constexpr std::tuple<> fields{};
};

template <>
struct Table<L2CreatePublicPoolTxInfo> {
  using R = L2CreatePublicPoolTxInfo;
  static constexpr Head head{.account = AccountRule::SubAccountCreator};
  // The page never seeds a pool with less than 1,000,000 shares; anything below is refused.
  static constexpr std::tuple fields{
      Field{&R::OperatorFee, "OperatorFee", HashValue, ArgInteger, kOperatorFeeRule},
      Field{&R::InitialTotalShares, "InitialTotalShares", HashValue, ArgInteger,
            InRange(1000000, 1000000000000, "PoolInitialTotalShares should be larger than 1000000",
                    "PoolInitialTotalShares should not be larger than 1000000000000")},
      Field{&R::MinOperatorShareRate, "MinOperatorShareRate", HashValue, ArgU16, kShareRateRule},
  };
};

template <>
struct Table<L2UpdatePublicPoolTxInfo> {
  using R = L2UpdatePublicPoolTxInfo;
  static constexpr Head head{.account = AccountRule::FromAccount};
  static constexpr std::tuple fields{
      Field{&R::PublicPoolIndex, "PublicPoolIndex", HashValue, ArgInteger,
            InRange(-1, kMaxAccountIndex, "PublicPoolIndex should not be less than -1",
                    "PublicPoolIndex should not be larger than 281474976710654")},
      Field{&R::Status, "Status", HashValue, ArgU8,
            ZeroOrOne("PoolStatus should be either 0 or 1")},
      Field{&R::OperatorFee, "OperatorFee", HashValue, ArgInteger, kOperatorFeeRule},
      Field{&R::MinOperatorShareRate, "MinOperatorShareRate", HashValue, ArgU16, kShareRateRule},
  };
};

template <>
struct Table<L2TransferTxInfo> {
  using R = L2TransferTxInfo;
  static constexpr Head head{
      .accountName = "FromAccountIndex", .account = AccountRule::FromAccount, .walletSigned = true};
  static constexpr std::tuple fields{
      Field{&R::ToAccountIndex, "ToAccountIndex", HashValue, ArgInteger,
            InRange(-1, kMaxAccountIndex, "ToAccountIndex should not be less than -1",
                    "ToAccountIndex should not be larger than 281474976710654")},
      Field{&R::AssetIndex, "AssetIndex", HashValue, ArgI16, kAssetRule},
      Field{&R::FromRouteType, "FromRouteType", HashValue, ArgU8, kRouteRule},
      Field{&R::ToRouteType, "ToRouteType", HashValue, ArgU8, kRouteRule},
      Field{&R::Amount, "Amount", HashSplit, ArgInteger,
            InRange(1, kMaxAmount, "TransferAmount should be larger than 1",
                    "TransferAmount should not be larger than 1152921504606846975")},
      Field{&R::USDCFee, "USDCFee", HashSplit, ArgInteger,
            InRange(0, kMaxAmount, "TransferFee should not be negative",
                    "TransferFee should not be larger than 1152921504606846975")},
      Field{&R::Memo, "Memo", HashNone, ArgMemo},
      TailField{&R::L1Sig, "L1Sig", ArgWalletSignature},
  };
};

template <>
struct Table<L2WithdrawTxInfo> {
  using R = L2WithdrawTxInfo;
  static constexpr Head head{.accountName = "FromAccountIndex",
                             .account = AccountRule::FromAccount};
  static constexpr std::tuple fields{
      Field{&R::AssetIndex, "AssetIndex", HashValue, ArgI16, kAssetRule},
      Field{&R::RouteType, "RouteType", HashValue, ArgU8, kRouteRule},
      Field{&R::Amount, "Amount", HashSplit, ArgAssetAmount,
            InRange(1, kMaxAmount, "WithdrawalAmount should be larger than 1",
                    "WithdrawalAmount should not be larger than 1152921504606846975")},
  };
};

template <>
struct Table<L2CreateOrderTxInfo> {
  using R = L2CreateOrderTxInfo;
  static constexpr Head head{.extra = Extra::Integrator};
  static constexpr std::tuple fields{
      Field{&R::OrderInfo, "OrderInfo", HashOrder, ArgOrder},
      Check<R>{CheckCreateOrder},
  };
};

template <>
struct Table<L2CancelOrderTxInfo> {
  using R = L2CancelOrderTxInfo;
  static constexpr Head head{};
  static constexpr std::tuple fields{
      Field{&R::MarketIndex, "MarketIndex", HashValue, ArgInteger, kMarketRule},
      // A client order index (below 2^48) is accepted as well.
      Field{&R::Index,
            "Index",
            HashValue,
            {ArgIntegerText, "orderIndex"},
            InRange(1, kMaxAmount, "OrderIndex should not be less than 281474976710656",
                    "OrderIndex should not be larger than 1152921504606846975")},
  };
};

template <>
struct Table<L2CancelAllOrdersTxInfo> {
  using R = L2CancelAllOrdersTxInfo;
  static constexpr Head head{
      .checksApiKey = false, .noncesFirst = true, .extra = Extra::CancelAllMarket};
  static constexpr std::tuple fields{
      Field{&R::TimeInForce, "TimeInForce", HashValue, ArgU8},
      Field{&R::Time, "Time", HashValue, ArgInteger},
      Check<R>{CheckCancelAll},
  };
};

template <>
struct Table<L2ModifyOrderTxInfo> {
  using R = L2ModifyOrderTxInfo;
  static constexpr Head head{};
  static constexpr std::tuple fields{
      Field{&R::MarketIndex, "MarketIndex", HashValue, ArgInteger, kMarketRule},
      Field{&R::Index,
            "Index",
            HashValue,
            {ArgIntegerText, "orderIndex"},
            InRange(1, kMaxAmount, "ClientOrderIndex should not be less than 1",
                    "ClientOrderIndex should not be larger than 281474976710655")},
      Field{&R::BaseAmount,
            "BaseAmount",
            HashValue,
            ArgInteger,
            {Rule::ZeroOrRange, 1, kMax48, "BaseAmount should not be less than 1",
             "BaseAmount should not be larger than 281474976710655"}},
      Field{&R::Price, "Price", HashValue, ArgU32,
            AtLeast(1, "OrderPrice should not be less than 1")},
      Field{&R::TriggerPrice, "TriggerPrice", HashValue, ArgU32},
  };
};

// Pool and staking shares: the pool's index and the share amount, with the kind's own texts.
template <typename R, std::int64_t R::*Pool>
struct SharesTable {
  static constexpr Head head{.account = AccountRule::FromAccount};
  static constexpr auto Make(const char* pool, const char* poolBelow, const char* poolAbove,
                             const char* amountBelow, const char* amountAbove) {
    return std::tuple{
        Field{Pool, pool, HashValue, ArgInteger,
              InRange(kMinPoolIndex, kMaxAccountIndex, poolBelow, poolAbove)},
        Field{&R::ShareAmount,
              "ShareAmount",
              HashValue,
              {ArgIntegerText, "shareAmount"},
              InRange(1, kMaxAmount, amountBelow, amountAbove)},
    };
  }
};

template <>
struct Table<L2MintSharesTxInfo>
    : SharesTable<L2MintSharesTxInfo, &L2MintSharesTxInfo::PublicPoolIndex> {
  static constexpr auto fields =
      Make("PublicPoolIndex", "PublicPoolIndex should not be less than -1",
           "PublicPoolIndex should not be larger than 281474976710654",
           "PoolMintShareAmount should be larger than 1",
           "PoolMintShareAmount should not be larger than 1152921504606846975");
};

template <>
struct Table<L2BurnSharesTxInfo>
    : SharesTable<L2BurnSharesTxInfo, &L2BurnSharesTxInfo::PublicPoolIndex> {
  static constexpr auto fields =
      Make("PublicPoolIndex", "PublicPoolIndex should not be less than -1",
           "PublicPoolIndex should not be larger than 281474976710654",
           "PoolBurnShareAmount should be larger than 1",
           "PoolBurnShareAmount should not be larger than 1152921504606846975");
};

template <>
struct Table<L2StakeAssetsTxInfo>
    : SharesTable<L2StakeAssetsTxInfo, &L2StakeAssetsTxInfo::StakingPoolIndex> {
  static constexpr auto fields =
      Make("StakingPoolIndex", "StakingPoolIndex should not be less than 140737488355328",
           "StakingPoolIndex should not be larger than 281474976710654",
           "StakeAssetsAmount should be larger than 1",
           "StakeAssetsAmount should not be larger than 1152921504606846975");
};

template <>
struct Table<L2UnstakeAssetsTxInfo>
    : SharesTable<L2UnstakeAssetsTxInfo, &L2UnstakeAssetsTxInfo::StakingPoolIndex> {
  static constexpr auto fields =
      Make("StakingPoolIndex", "PublicPoolIndex should not be less than -1",
           "PublicPoolIndex should not be larger than 281474976710654",
           "UnstakeAssetsAmount should be larger than 1",
           "UnstakeAssetsAmount should not be larger than 1152921504606846975");
};

template <>
struct Table<L2UpdateLeverageTxInfo> {
  using R = L2UpdateLeverageTxInfo;
  static constexpr Head head{.account = AccountRule::FromAccount};
  // The margin mode is checked before the fraction.
  static constexpr std::tuple fields{
      Field{&R::MarketIndex, "MarketIndex", HashValue, ArgInteger, kMarketRule},
      Field{&R::InitialMarginFraction, "InitialMarginFraction", HashValue, ArgU16},
      Field{&R::MarginMode, "MarginMode", HashValue, ArgU8, ZeroOrOne("MarginMode is not valid")},
      Checked{&R::InitialMarginFraction,
              InRange(1, 10000, "InitialMarginFraction should not be less than 0",
                      "InitialMarginFraction should not be larger than 10000")},
  };
};

template <>
struct Table<L2CreateGroupedOrdersTxInfo> {
  using R = L2CreateGroupedOrdersTxInfo;
  static constexpr Head head{.extra = Extra::Integrator};
  static constexpr std::tuple fields{
      Field{&R::GroupingType, "GroupingType", HashValue, ArgU8},
      Field{&R::Orders, "Orders", HashOrdersDigest, ArgOrders},
      Check<R>{CheckGroupedOrders},
  };
};

template <>
struct Table<L2UpdateMarginTxInfo> {
  using R = L2UpdateMarginTxInfo;
  static constexpr Head head{.account = AccountRule::FromAccount};
  static constexpr std::tuple fields{
      Field{&R::MarketIndex, "MarketIndex", HashValue, ArgInteger, kMarketRule},
      // Negative amounts move margin the other way.
      Field{&R::USDCAmount,
            "USDCAmount",
            HashSplitSigned,
            ArgInteger,
            {Rule::NonZeroAtMost, 0, kMaxAmount, "TransferAmount should be larger than 1",
             "TransferAmount should not be larger than 1152921504606846975"}},
      Field{&R::Direction, "Direction", HashValue, ArgU8,
            ZeroOrOne("Margin movement direction is not valid")},
  };
};

template <>
struct Table<L2CreateStakingPoolTxInfo> {
  using R = L2CreateStakingPoolTxInfo;
  static constexpr Head head{.account = AccountRule::Treasury};
  static constexpr std::tuple fields{
      Field{&R::InitialTotalShares, "InitialTotalShares", HashValue, ArgInteger,
            InRange(10000000000, 100000000000000,
                    "PoolInitialTotalShares should be larger than 10000000000",
                    "PoolInitialTotalShares should not be larger than 100000000000000")},
      Field{&R::MinOperatorShareRate, "MinOperatorShareRate", HashValue, ArgU16, kShareRateRule},
  };
};

template <>
struct Table<L2UpdateAccountConfigTxInfo> {
  using R = L2UpdateAccountConfigTxInfo;
  static constexpr Head head{.account = AccountRule::FromAccount};
  static constexpr std::tuple fields{
      Field{&R::AccountTradingMode, "AccountTradingMode", HashValue, ArgU8,
            ZeroOrOne("AccountTradingMode is invalid")},
  };
};

template <>
struct Table<L2UpdateAccountAssetConfigTxInfo> {
  using R = L2UpdateAccountAssetConfigTxInfo;
  static constexpr Head head{.account = AccountRule::FromAccount};
  static constexpr std::tuple fields{
      Field{&R::AssetIndex, "AssetIndex", HashValue, ArgI16, kAssetRule},
      Field{&R::AssetMarginMode, "AssetMarginMode", HashValue, ArgU8,
            ZeroOrOne("MarginMode is not valid")},
  };
};

template <>
struct Table<L2ApproveIntegratorTxInfo> {
  using R = L2ApproveIntegratorTxInfo;
  static constexpr Head head{.walletSigned = true};
  static constexpr Rule kFee =
      InRange(0, kMaxFee, nullptr, "MarketFee should not be larger than 1000000");
  static constexpr std::tuple fields{
      Field{&R::IntegratorAccountIndex, "IntegratorAccountIndex", HashValue, ArgInteger,
            InRange(-1, kMaxAccountIndex, "IntegratorAccountIndex should not be less than -1",
                    "IntegratorAccountIndex should not be larger than 281474976710654")},
      Field{&R::MaxPerpsTakerFee, "MaxPerpsTakerFee", HashValue, ArgU32, kFee},
      Field{&R::MaxPerpsMakerFee, "MaxPerpsMakerFee", HashValue, ArgU32, kFee},
      Field{&R::MaxSpotTakerFee, "MaxSpotTakerFee", HashValue, ArgU32, kFee},
      Field{&R::MaxSpotMakerFee, "MaxSpotMakerFee", HashValue, ArgU32, kFee},
      Check<R>{CheckIntegratorRevocation},
      Field{&R::ApprovalExpiry,
            "ApprovalExpiry",
            HashValue,
            ArgInteger,
            {Rule::AtMostUnsigned, 0, kMax48, nullptr, "ApprovalExpiry is invalid"}},
      TailField{&R::L1Sig, "L1Sig", ArgWalletSignature},
  };
};

}  // namespace quarvel::signer::tx
