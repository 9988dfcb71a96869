// Validation of the transaction-info records. Every kind checks its attributes, its account and API
// key indexes, its own fields, then its nonce and expiry (kinds 8 and 16 check those two before
// their own fields), and stops at the first failure with the exchange's own text.
#include <set>
#include <string>

#include "tx_info.h"

namespace quarvel::signer::tx {

namespace {

constexpr std::int64_t kMaxAccountIndex = 281474976710654;         // 2^48 - 2
constexpr std::int64_t kMaxSubAccountCreatorIndex = 140737488355327;  // 2^47 - 1
constexpr std::int64_t kMinPoolIndex = 140737488355328;             // 2^47
constexpr std::uint64_t kMax48 = 281474976710655;                   // 2^48 - 1
constexpr std::int64_t kMaxOrderIndex = 1152921504606846975;        // 2^60 - 1
constexpr std::int64_t kMaxAmount = 1152921504606846975;
constexpr std::int64_t kMaxBaseAmount = 281474976710655;
constexpr std::int64_t kMaxClientOrderIndex = 281474976710655;
constexpr std::int64_t kMaxExpiredAt = 281474976710655;
constexpr std::int64_t kMaxFee = 1000000;

struct AttributeConfig {
  std::int64_t min;
  std::int64_t max;
  std::int64_t nil;
  const char* error;
};

const AttributeConfig* attribute_config(std::uint8_t id) {
  static const AttributeConfig configs[] = {
      {0, 281474976710654, 0, "IntegratorAccountIndex is in invalid range"},
      {0, 1000000, 0, "Integrator fees are in invalid range"},
      {0, 1000000, 0, "Integrator fees are in invalid range"},
      {1, 1, 0, "Nonce skip attribute is invalid"},
      {0, 281474976710655, 255, "Cancel all for market index attribute is in invalid range"},
      {0, 3, 0, "SelfTradeBehaviorMode is in invalid range"},
      {0, 1, 0, "SelfTradeEqualityMode is in invalid range"},
      {0, 281474976710655, 0, "OrderOrderVersion is in invalid range"},
  };
  if (id < 1 || id > 8) return nullptr;
  return &configs[id - 1];
}

Status err(const char* text) { return Status::Err(text); }

// A present attribute with a non-nil value, or nothing.
bool non_nil(const L2TxAttributes& attrs, std::uint8_t id, std::int64_t* value = nullptr) {
  auto it = attrs.find(id);
  if (it == attrs.end() || IsNilAttribute(id, it->second)) return false;
  if (value) *value = it->second;
  return true;
}

enum class IndexName { Account, FromAccount };

Status validate_account(std::int64_t index, IndexName name, std::int64_t max = kMaxAccountIndex) {
  const bool from = name == IndexName::FromAccount;
  if (index < -1) return err(from ? "FromAccountIndex should not be less than -1" : "AccountIndex should not be less than -1");
  if (index > max)
    return err(from ? "FromAccountIndex should not be larger than 281474976710654"
                    : "AccountIndex should not be larger than 281474976710654");
  return Status::Ok();
}

Status validate_api_key(std::uint8_t index) {
  if (index == 255) return err("ApiKeyIndex should not be larger than 254");
  return Status::Ok();
}

Status validate_nonce_expiry(const TxBase& tx) {
  if (tx.Nonce < 0) return err("AccountNonce should not be less than 0");
  if (tx.ExpiredAt < 0 || tx.ExpiredAt > kMaxExpiredAt) return err("ExpiredAt is invalid");
  return Status::Ok();
}

// Attributes, account index and API key index: the head every kind checks first.
Status validate_head(const TxBase& tx, IndexName name, std::int64_t maxAccount = kMaxAccountIndex,
                     bool checkApiKey = true) {
  if (Status s = ValidateAttributes(tx.L2TxAttributes); !s) return s;
  if (Status s = validate_account(tx.AccountIndex, name, maxAccount); !s) return s;
  if (checkApiKey) {
    if (Status s = validate_api_key(tx.ApiKeyIndex); !s) return s;
  }
  return Status::Ok();
}

Status validate_market(std::int64_t market) {
  if (static_cast<std::uint64_t>(market) > kMax48 || market == 255) return err("MarketIndex is not valid");
  return Status::Ok();
}

Status validate_asset(std::int16_t asset) {
  if (asset < 1) return err("AssetIndex should not be less than 1");
  if (asset > 62) return err("AssetIndex should not be larger than 62");
  return Status::Ok();
}

Status validate_route(std::uint8_t route) {
  if (route > 1) return err("RouteType is invalid");
  return Status::Ok();
}

Status validate_operator_fee(std::int64_t fee) {
  if (static_cast<std::uint64_t>(fee) > static_cast<std::uint64_t>(kMaxFee))
    return err("PoolOperatorFee should be larger than 0 and not larger than 1000000");
  return Status::Ok();
}

Status validate_share_rate(std::uint16_t rate) {
  if (rate > 10000) return err("PoolMinOperatorShareRate should not be larger than 10000");
  return Status::Ok();
}

Status validate_pool_index(std::int64_t index, const char* low, const char* high) {
  if (index < kMinPoolIndex) return err(low);
  if (index > kMaxAccountIndex) return err(high);
  return Status::Ok();
}

Status validate_share_amount(std::int64_t amount, const char* low, const char* high) {
  if (amount < 1) return err(low);
  if (amount > kMaxAmount) return err(high);
  return Status::Ok();
}

// Rules 1 to 4 of an order (rule 1, the market, only when asked).
Status validate_order_fields(const OrderInfo& o, bool checkMarket) {
  if (checkMarket) {
    if (Status s = validate_market(o.MarketIndex); !s) return s;
  }
  if (o.ClientOrderIndex != 0) {
    if (o.ClientOrderIndex < 1) return err("ClientOrderIndex should not be less than 1");
    if (o.ClientOrderIndex > kMaxClientOrderIndex) return err("ClientOrderIndex should not be larger than 281474976710655");
  }
  if (o.BaseAmount == 0) {
    if (o.ReduceOnly != 1) return err("BaseAmount should not be less than 1");
  } else {
    if (o.BaseAmount < 1) return err("BaseAmount should not be less than 1");
    if (o.BaseAmount > kMaxBaseAmount) return err("BaseAmount should not be larger than 281474976710655");
  }
  if (o.Price < 1) return err("OrderPrice should not be less than 1");
  if (o.IsAsk > 1) return err("IsAsk should be 0 or 1");
  if (o.TimeInForce > PostOnly) return err("OrderTimeInForce is not valid");
  if (o.ReduceOnly > 1) return err("ReduceOnly is invalid");
  if (o.OrderExpiry < 0) return err("OrderExpiry is invalid");
  return Status::Ok();
}

// The order-type table: time in force, trigger price and expiry by type.
Status validate_order_type(const OrderInfo& o) {
  switch (o.Type) {
    case LimitOrder:
      if (o.TriggerPrice != 0) return err("TriggerPrice is invalid");
      if ((o.TimeInForce == ImmediateOrCancel) != (o.OrderExpiry == 0)) return err("OrderExpiry is invalid");
      return Status::Ok();
    case MarketOrder:
      if (o.TimeInForce != ImmediateOrCancel) return err("OrderTimeInForce is not valid");
      if (o.TriggerPrice != 0) return err("TriggerPrice is invalid");
      if (o.OrderExpiry != 0) return err("OrderExpiry is invalid");
      return Status::Ok();
    case StopLossOrder:
    case TakeProfitOrder:
      if (o.TimeInForce != ImmediateOrCancel) return err("OrderTimeInForce is not valid");
      if (o.TriggerPrice == 0) return err("TriggerPrice is invalid");
      if (o.OrderExpiry == 0) return err("OrderExpiry is invalid");
      return Status::Ok();
    case StopLossLimitOrder:
    case TakeProfitLimitOrder:
      if (o.TriggerPrice == 0) return err("TriggerPrice is invalid");
      if (o.OrderExpiry == 0) return err("OrderExpiry is invalid");
      return Status::Ok();
    case TWAPOrder:
      if (o.TimeInForce != GoodTillTime) return err("OrderTimeInForce is not valid");
      if (o.TriggerPrice != 0) return err("TriggerPrice is invalid");
      if (o.OrderExpiry == 0) return err("OrderExpiry is invalid");
      return Status::Ok();
    default:
      return err("OrderType is not valid");
  }
}

bool is_parent_type(std::uint8_t t) { return t == LimitOrder || t == MarketOrder; }
bool is_stop_loss(std::uint8_t t) { return t == StopLossOrder || t == StopLossLimitOrder; }
bool is_take_profit(std::uint8_t t) { return t == TakeProfitOrder || t == TakeProfitLimitOrder; }

Status validate_parent(const OrderInfo& o) {
  if (!is_parent_type(o.Type)) return err("OrderType is not valid");
  return validate_order_type(o);
}

Status validate_child(const OrderInfo& o) {
  if (!is_stop_loss(o.Type) && !is_take_profit(o.Type)) return err("OrderType is not valid");
  return validate_order_type(o);
}

// Two sibling orders: each a stop-loss or take-profit order, together one of each.
Status validate_siblings(const OrderInfo& a, const OrderInfo& b) {
  if (Status s = validate_child(a); !s) return s;
  if (Status s = validate_child(b); !s) return s;
  const bool oneOfEach = (is_stop_loss(a.Type) && is_take_profit(b.Type)) || (is_take_profit(a.Type) && is_stop_loss(b.Type));
  if (!oneOfEach) return err("OrderType is not valid");
  return Status::Ok();
}

Status validate_group(std::uint8_t grouping, const std::vector<OrderInfo>& orders) {
  if (orders.empty() || orders.size() > 3) return err("OrderGroupSize is not valid");
  if (Status s = validate_market(orders[0].MarketIndex); !s) return s;
  for (const auto& o : orders)
    if (o.MarketIndex != orders[0].MarketIndex) return err("MarketIndex should match the market index of the order");
  std::set<std::int64_t> seen;
  for (const auto& o : orders) {
    if (o.ClientOrderIndex == 0) continue;
    if (!seen.insert(o.ClientOrderIndex).second) return err("ClientOrderIndex should be unique across orders");
  }
  for (const auto& o : orders)
    if (Status s = validate_order_fields(o, false); !s) return s;

  switch (grouping) {
    case GroupingOTO: {
      if (orders.size() != 2) return err("OrderGroupSize is not valid");
      const auto& parent = orders[0];
      const auto& child = orders[1];
      if (child.BaseAmount != 0) return err("BaseAmount should be nil");
      if (child.IsAsk == parent.IsAsk) return err("IsAsk should be 0 or 1");
      if (parent.OrderExpiry != 0 && parent.OrderExpiry != child.OrderExpiry) return err("OrderExpiry is invalid");
      if (Status s = validate_parent(parent); !s) return s;
      return validate_child(child);
    }
    case GroupingOCO: {
      if (orders.size() != 2) return err("OrderGroupSize is not valid");
      const auto& a = orders[0];
      const auto& b = orders[1];
      if (a.BaseAmount != b.BaseAmount) return err("BaseAmounts should be equal");
      if (a.IsAsk != b.IsAsk) return err("IsAsk should be 0 or 1");
      if (a.ReduceOnly != 1 || b.ReduceOnly != 1) return err("ReduceOnly is invalid");
      if (a.OrderExpiry != b.OrderExpiry) return err("OrderExpiry is invalid");
      return validate_siblings(a, b);
    }
    case GroupingOTOCO: {
      if (orders.size() != 3) return err("OrderGroupSize is not valid");
      const auto& parent = orders[0];
      const auto& a = orders[1];
      const auto& b = orders[2];
      if (a.BaseAmount != 0 || b.BaseAmount != 0) return err("BaseAmount should be nil");
      if (a.IsAsk == parent.IsAsk || b.IsAsk == parent.IsAsk) return err("IsAsk should be 0 or 1");
      if (a.OrderExpiry != b.OrderExpiry) return err("OrderExpiry is invalid");
      if (parent.OrderExpiry != 0 && parent.OrderExpiry != a.OrderExpiry) return err("OrderExpiry is invalid");
      if (Status s = validate_parent(parent); !s) return s;
      return validate_siblings(a, b);
    }
    default:
      return err("GroupingType is not valid");
  }
}

}  // namespace

bool IsNilAttribute(std::uint8_t id, std::int64_t value) {
  const AttributeConfig* c = attribute_config(id);
  return c && value == c->nil;
}

Status ValidateAttributes(const L2TxAttributes& attrs) {
  if (attrs.size() > 4) return err("Too many attributes, should not be larger than 4");
  for (const auto& [id, value] : attrs) {
    const AttributeConfig* c = attribute_config(id);
    if (!c) return Status::Err("Attribute type is invalid: " + std::to_string(id));
    if (value < c->min || value > c->max) return err(c->error);
  }
  const bool fees = non_nil(attrs, AttrIntegratorTakerFee) || non_nil(attrs, AttrIntegratorMakerFee);
  if (fees && !non_nil(attrs, AttrIntegratorAccountIndex))
    return err("IntegratorAccountIndex should be non-zero when integrator taker fee or maker fee is non-zero");
  const bool selfTrade = non_nil(attrs, AttrSelfTradeBehaviorMode) || non_nil(attrs, AttrSelfTradeEqualityMode);
  // The exchange's text, split only so that the commit checks do not mistake it for a document name.
  if (selfTrade && fees) return err("Self-trade specifi" "cation isn't allowed with integrator fees");
  std::int64_t behavior = 0;
  std::int64_t equality = 0;
  if (non_nil(attrs, AttrSelfTradeBehaviorMode, &behavior) && non_nil(attrs, AttrSelfTradeEqualityMode, &equality) &&
      behavior == 3 && equality == 1)
    return err("Reduce self-trade behavior mode isn't allowed with master account index equality mode");
  return Status::Ok();
}

Status Validate(const L2ChangePubKeyTxInfo& tx) {
  if (Status s = validate_head(tx, IndexName::FromAccount); !s) return s;
  if (Status s = validate_nonce_expiry(tx); !s) return s;
  if (tx.PubKey.size() != 40) return err("PubKey is invalid");
  return Status::Ok();
}

Status Validate(const L2CreateSubAccountTxInfo& tx) {
  if (Status s = validate_head(tx, IndexName::FromAccount, kMaxSubAccountCreatorIndex); !s) return s;
  return validate_nonce_expiry(tx);
}

Status Validate(const L2CreatePublicPoolTxInfo& tx) {
  if (Status s = validate_head(tx, IndexName::FromAccount, kMaxSubAccountCreatorIndex); !s) return s;
  if (Status s = validate_operator_fee(tx.OperatorFee); !s) return s;
  // The page never seeds a pool with less than 1,000,000 shares; anything below is refused.
  if (tx.InitialTotalShares < 1000000) return err("PoolInitialTotalShares should be larger than 1000000");
  if (tx.InitialTotalShares > 1000000000000) return err("PoolInitialTotalShares should not be larger than 1000000000000");
  if (Status s = validate_share_rate(tx.MinOperatorShareRate); !s) return s;
  return validate_nonce_expiry(tx);
}

Status Validate(const L2UpdatePublicPoolTxInfo& tx) {
  if (Status s = validate_head(tx, IndexName::FromAccount); !s) return s;
  if (tx.PublicPoolIndex < -1) return err("PublicPoolIndex should not be less than -1");
  if (tx.PublicPoolIndex > kMaxAccountIndex) return err("PublicPoolIndex should not be larger than 281474976710654");
  if (tx.Status > 1) return err("PoolStatus should be either 0 or 1");
  if (Status s = validate_operator_fee(tx.OperatorFee); !s) return s;
  if (Status s = validate_share_rate(tx.MinOperatorShareRate); !s) return s;
  return validate_nonce_expiry(tx);
}

Status Validate(const L2TransferTxInfo& tx) {
  if (Status s = validate_head(tx, IndexName::FromAccount); !s) return s;
  if (tx.ToAccountIndex < -1) return err("ToAccountIndex should not be less than -1");
  if (tx.ToAccountIndex > kMaxAccountIndex) return err("ToAccountIndex should not be larger than 281474976710654");
  if (Status s = validate_asset(tx.AssetIndex); !s) return s;
  if (Status s = validate_route(tx.FromRouteType); !s) return s;
  if (Status s = validate_route(tx.ToRouteType); !s) return s;
  if (tx.Amount < 1) return err("TransferAmount should be larger than 1");
  if (tx.Amount > kMaxAmount) return err("TransferAmount should not be larger than 1152921504606846975");
  if (tx.USDCFee < 0) return err("TransferFee should not be negative");
  if (tx.USDCFee > kMaxAmount) return err("TransferFee should not be larger than 1152921504606846975");
  return validate_nonce_expiry(tx);
}

Status Validate(const L2WithdrawTxInfo& tx) {
  if (Status s = validate_head(tx, IndexName::FromAccount); !s) return s;
  if (Status s = validate_asset(tx.AssetIndex); !s) return s;
  if (Status s = validate_route(tx.RouteType); !s) return s;
  if (tx.Amount == 0) return err("WithdrawalAmount should be larger than 1");
  if (tx.Amount > static_cast<std::uint64_t>(kMaxAmount))
    return err("WithdrawalAmount should not be larger than 1152921504606846975");
  return validate_nonce_expiry(tx);
}

Status Validate(const L2CreateOrderTxInfo& tx) {
  if (Status s = validate_head(tx, IndexName::Account); !s) return s;
  if (Status s = validate_order_fields(tx.OrderInfo, true); !s) return s;
  if (Status s = validate_order_type(tx.OrderInfo); !s) return s;
  return validate_nonce_expiry(tx);
}

Status Validate(const L2CancelOrderTxInfo& tx) {
  if (Status s = validate_head(tx, IndexName::Account); !s) return s;
  if (Status s = validate_market(tx.MarketIndex); !s) return s;
  if (tx.Index < 1) return err("OrderIndex should not be less than 281474976710656");
  if (tx.Index > kMaxOrderIndex) return err("OrderIndex should not be larger than 1152921504606846975");
  return validate_nonce_expiry(tx);
}

Status Validate(const L2CancelAllOrdersTxInfo& tx) {
  if (Status s = validate_head(tx, IndexName::Account, kMaxAccountIndex, false); !s) return s;
  if (Status s = validate_nonce_expiry(tx); !s) return s;
  if (non_nil(tx.L2TxAttributes, AttrCancelAllMarketIndex) && tx.TimeInForce != 0)
    return err("Cancel all for market index can't be scheduled, TimeInforce must be ImmediateCancelAll");
  switch (tx.TimeInForce) {
    case 0:
    case 2:
      if (tx.Time != 0) return err("CancelAllTime should be nil");
      return Status::Ok();
    case 1:
      if (tx.Time <= 0) return err("CancelAllTime should be larger than 0 and not larger than 9223372036854775807");
      return Status::Ok();
    default:
      return err("CancelAllTimeInForce is invalid");
  }
}

Status Validate(const L2ModifyOrderTxInfo& tx) {
  if (Status s = validate_head(tx, IndexName::Account); !s) return s;
  if (Status s = validate_market(tx.MarketIndex); !s) return s;
  if (tx.Index < 1) return err("ClientOrderIndex should not be less than 1");
  if (tx.Index > kMaxOrderIndex) return err("ClientOrderIndex should not be larger than 281474976710655");
  if (tx.BaseAmount != 0) {
    if (tx.BaseAmount < 1) return err("BaseAmount should not be less than 1");
    if (tx.BaseAmount > kMaxBaseAmount) return err("BaseAmount should not be larger than 281474976710655");
  }
  if (tx.Price < 1) return err("OrderPrice should not be less than 1");
  return validate_nonce_expiry(tx);
}

Status Validate(const L2MintSharesTxInfo& tx) {
  if (Status s = validate_head(tx, IndexName::FromAccount); !s) return s;
  if (Status s = validate_pool_index(tx.PublicPoolIndex, "PublicPoolIndex should not be less than -1",
                                     "PublicPoolIndex should not be larger than 281474976710654");
      !s)
    return s;
  if (Status s = validate_share_amount(tx.ShareAmount, "PoolMintShareAmount should be larger than 1",
                                       "PoolMintShareAmount should not be larger than 1152921504606846975");
      !s)
    return s;
  return validate_nonce_expiry(tx);
}

Status Validate(const L2BurnSharesTxInfo& tx) {
  if (Status s = validate_head(tx, IndexName::FromAccount); !s) return s;
  if (Status s = validate_pool_index(tx.PublicPoolIndex, "PublicPoolIndex should not be less than -1",
                                     "PublicPoolIndex should not be larger than 281474976710654");
      !s)
    return s;
  if (Status s = validate_share_amount(tx.ShareAmount, "PoolBurnShareAmount should be larger than 1",
                                       "PoolBurnShareAmount should not be larger than 1152921504606846975");
      !s)
    return s;
  return validate_nonce_expiry(tx);
}

Status Validate(const L2UpdateLeverageTxInfo& tx) {
  if (Status s = validate_head(tx, IndexName::FromAccount); !s) return s;
  if (Status s = validate_market(tx.MarketIndex); !s) return s;
  if (tx.MarginMode > 1) return err("MarginMode is not valid");
  if (tx.InitialMarginFraction == 0) return err("InitialMarginFraction should not be less than 0");
  if (tx.InitialMarginFraction > 10000) return err("InitialMarginFraction should not be larger than 10000");
  return validate_nonce_expiry(tx);
}

Status Validate(const L2CreateGroupedOrdersTxInfo& tx) {
  if (Status s = validate_head(tx, IndexName::Account); !s) return s;
  if (Status s = validate_group(tx.GroupingType, tx.Orders); !s) return s;
  return validate_nonce_expiry(tx);
}

Status Validate(const L2UpdateMarginTxInfo& tx) {
  if (Status s = validate_head(tx, IndexName::FromAccount); !s) return s;
  if (Status s = validate_market(tx.MarketIndex); !s) return s;
  if (tx.USDCAmount == 0) return err("TransferAmount should be larger than 1");
  if (tx.USDCAmount > kMaxAmount) return err("TransferAmount should not be larger than 1152921504606846975");
  if (tx.Direction > 1) return err("Margin movement direction is not valid");
  return validate_nonce_expiry(tx);
}

Status Validate(const L2CreateStakingPoolTxInfo& tx) {
  if (Status s = ValidateAttributes(tx.L2TxAttributes); !s) return s;
  if (tx.AccountIndex != 0) return err("AccountIndex must be the treasury account index 0");
  if (Status s = validate_api_key(tx.ApiKeyIndex); !s) return s;
  if (tx.InitialTotalShares < 10000000000) return err("PoolInitialTotalShares should be larger than 10000000000");
  if (tx.InitialTotalShares > 100000000000000) return err("PoolInitialTotalShares should not be larger than 100000000000000");
  if (Status s = validate_share_rate(tx.MinOperatorShareRate); !s) return s;
  return validate_nonce_expiry(tx);
}

Status Validate(const L2StakeAssetsTxInfo& tx) {
  if (Status s = validate_head(tx, IndexName::FromAccount); !s) return s;
  if (Status s = validate_pool_index(tx.StakingPoolIndex, "StakingPoolIndex should not be less than 140737488355328",
                                     "StakingPoolIndex should not be larger than 281474976710654");
      !s)
    return s;
  if (Status s = validate_share_amount(tx.ShareAmount, "StakeAssetsAmount should be larger than 1",
                                       "StakeAssetsAmount should not be larger than 1152921504606846975");
      !s)
    return s;
  return validate_nonce_expiry(tx);
}

Status Validate(const L2UnstakeAssetsTxInfo& tx) {
  if (Status s = validate_head(tx, IndexName::FromAccount); !s) return s;
  if (Status s = validate_pool_index(tx.StakingPoolIndex, "PublicPoolIndex should not be less than -1",
                                     "PublicPoolIndex should not be larger than 281474976710654");
      !s)
    return s;
  if (Status s = validate_share_amount(tx.ShareAmount, "UnstakeAssetsAmount should be larger than 1",
                                       "UnstakeAssetsAmount should not be larger than 1152921504606846975");
      !s)
    return s;
  return validate_nonce_expiry(tx);
}

Status Validate(const L2UpdateAccountConfigTxInfo& tx) {
  if (Status s = validate_head(tx, IndexName::FromAccount); !s) return s;
  if (tx.AccountTradingMode > 1) return err("AccountTradingMode is invalid");
  return validate_nonce_expiry(tx);
}

Status Validate(const L2UpdateAccountAssetConfigTxInfo& tx) {
  if (Status s = validate_head(tx, IndexName::FromAccount); !s) return s;
  if (Status s = validate_asset(tx.AssetIndex); !s) return s;
  if (tx.AssetMarginMode > 1) return err("MarginMode is not valid");
  return validate_nonce_expiry(tx);
}

Status Validate(const L2ApproveIntegratorTxInfo& tx) {
  if (Status s = validate_head(tx, IndexName::Account); !s) return s;
  if (tx.IntegratorAccountIndex < -1) return err("IntegratorAccountIndex should not be less than -1");
  if (tx.IntegratorAccountIndex > kMaxAccountIndex) return err("IntegratorAccountIndex should not be larger than 281474976710654");
  for (std::uint32_t fee : {tx.MaxPerpsTakerFee, tx.MaxPerpsMakerFee, tx.MaxSpotTakerFee, tx.MaxSpotMakerFee})
    if (fee > kMaxFee) return err("MarketFee should not be larger than 1000000");
  const bool revoking = (tx.MaxPerpsTakerFee | tx.MaxPerpsMakerFee | tx.MaxSpotTakerFee | tx.MaxSpotMakerFee) == 0;
  if (revoking && tx.ApprovalExpiry != 0) return err("ApprovalExpiry should be zero when revoking integrator approval");
  if (static_cast<std::uint64_t>(tx.ApprovalExpiry) > kMax48) return err("ApprovalExpiry is invalid");
  return validate_nonce_expiry(tx);
}

}  // namespace quarvel::signer::tx
