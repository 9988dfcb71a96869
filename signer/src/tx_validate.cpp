// The pieces of validation the kinds' tables (tx_kinds.h) name: the checks of the members every
// record carries, the value rules, and the record checks of orders, order groups, cancel-all,
// key registration and integrator revocation. Texts are the exchange's own.
#include <set>
#include <string>

#include "tx_info.h"

namespace quarvel::signer::tx {

namespace {

// Both limits are 2^48 - 1. The error text for the client order index spells the number out, so
// the two must change together.
constexpr std::int64_t kMaxClientOrderIndex = 281474976710655;
constexpr std::int64_t kMaxExpiredAt = 281474976710655;

// One attribute's inclusive range, the value that counts as not set, and the text returned when
// the range is missed. The nil value need not lie within the range.
struct AttributeConfig {
  std::int64_t min;
  std::int64_t max;
  std::int64_t nil;
  const char* error;
};

// Row n of the table belongs to attribute id n + 1, so rows must stay in id order. The table is
// static, which keeps the returned pointer valid after the call. Ids outside 1 to 8 give null, and
// callers must test for it.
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
  // Id 0 has to be refused before the subtraction below, which would otherwise index before the
  // table. Id 8 maps to the last row, index 7.
  if (id < 1 || id > 8) return nullptr;
  return &configs[id - 1];
}

Status err(const char* text) {
  return Status::Err(text);
}

// A present attribute with a non-nil value, or nothing.
bool non_nil(const L2TxAttributes& attrs, std::uint8_t id, std::int64_t* value = nullptr) {
  // An attribute sent with its nil value counts as absent, so {2: 0} sets no taker fee. The output
  // is written only on true, so callers must initialise it themselves.
  auto it = attrs.find(id);
  if (it == attrs.end() || IsNilAttribute(id, it->second)) return false;
  if (value) *value = it->second;
  return true;
}

Status validate_market(std::int64_t market) {
  // The cast selects the unsigned overload of CheckRule. A negative index such as -1 becomes
  // 18446744073709551615 there, so a single upper bound catches it as well.
  return CheckRule(kMarketRule, static_cast<std::uint64_t>(market));
}

// The rules of one order's own fields: market (only when asked), client order index, base amount
// against reduce-only, price, side, time in force, reduce-only and expiry.
Status validate_order_fields(const OrderInfo& o, bool checkMarket) {
  // Groups pass false because validate_group has already checked the first order's market and made
  // the others equal to it.
  if (checkMarket) {
    if (Status s = validate_market(o.MarketIndex); !s) return s;
  }
  if (o.ClientOrderIndex != 0) {
    if (o.ClientOrderIndex < 1) return err("ClientOrderIndex should not be less than 1");
    if (o.ClientOrderIndex > kMaxClientOrderIndex)
      return err("ClientOrderIndex should not be larger than 281474976710655");
  }
  // A zero amount is allowed only on a reduce-only order. Children in GroupingOTO and
  // GroupingOTOCO must have amount 0, so this line also forces them to be reduce-only.
  if (o.BaseAmount == 0) {
    if (o.ReduceOnly != 1) return err("BaseAmount should not be less than 1");
  } else {
    if (o.BaseAmount < 1) return err("BaseAmount should not be less than 1");
    if (o.BaseAmount > kMax48) return err("BaseAmount should not be larger than 281474976710655");
  }
  // Price is unsigned, so this refuses exactly 0.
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
      // The two conditions must agree: immediate-or-cancel goes with expiry 0, and the other modes
      // with a non-zero expiry. A good-till-time order with expiry 0 compares false with true and
      // is refused.
      if ((o.TimeInForce == ImmediateOrCancel) != (o.OrderExpiry == 0))
        return err("OrderExpiry is invalid");
      return Status::Ok();
    case MarketOrder:
      if (o.TimeInForce != ImmediateOrCancel) return err("OrderTimeInForce is not valid");
      if (o.TriggerPrice != 0) return err("TriggerPrice is invalid");
      if (o.OrderExpiry != 0) return err("OrderExpiry is invalid");
      return Status::Ok();
    case StopLossOrder:
    case TakeProfitOrder:
      // Unlike a plain market order, these are immediate-or-cancel and yet must carry an expiry,
      // so the rule used for limit orders does not fit here.
      if (o.TimeInForce != ImmediateOrCancel) return err("OrderTimeInForce is not valid");
      if (o.TriggerPrice == 0) return err("TriggerPrice is invalid");
      if (o.OrderExpiry == 0) return err("OrderExpiry is invalid");
      return Status::Ok();
    case StopLossLimitOrder:
    case TakeProfitLimitOrder:
      // Time in force is left open for the limit variants. validate_order_fields has already held
      // it to the three known values.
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

// TWAP orders are valid on their own but are neither parent nor child types, so no grouping
// accepts them.
bool is_parent_type(std::uint8_t t) {
  return t == LimitOrder || t == MarketOrder;
}
bool is_stop_loss(std::uint8_t t) {
  return t == StopLossOrder || t == StopLossLimitOrder;
}
bool is_take_profit(std::uint8_t t) {
  return t == TakeProfitOrder || t == TakeProfitLimitOrder;
}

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
  // Either order of the pair is accepted, and limit and non-limit variants may be mixed. Two
  // stop-losses or two take-profits fail.
  const bool oneOfEach = (is_stop_loss(a.Type) && is_take_profit(b.Type)) ||
                         (is_take_profit(a.Type) && is_stop_loss(b.Type));
  if (!oneOfEach) return err("OrderType is not valid");
  return Status::Ok();
}

// Runs the checks shared by all groupings first and the structure of each grouping after them, so
// the cases below can rely on fields already being in range. The order of checks also decides
// which text is returned when several rules are broken.
Status validate_group(std::uint8_t grouping, const std::vector<OrderInfo>& orders) {
  // Must come first, since the next line reads orders[0]. A group of one gets past this test but
  // fails the exact size test of each grouping below.
  if (orders.empty() || orders.size() > 3) return err("OrderGroupSize is not valid");
  if (Status s = validate_market(orders[0].MarketIndex); !s) return s;
  for (const auto& o : orders)
    if (o.MarketIndex != orders[0].MarketIndex)
      return err("MarketIndex should match the market index of the order");
  std::set<std::int64_t> seen;
  for (const auto& o : orders) {
    // 0 stands for no index, so several orders may have it without counting as duplicates.
    if (o.ClientOrderIndex == 0) continue;
    if (!seen.insert(o.ClientOrderIndex).second)
      return err("ClientOrderIndex should be unique across orders");
  }
  for (const auto& o : orders)
    if (Status s = validate_order_fields(o, false); !s) return s;

  switch (grouping) {
    case GroupingOTO: {
      if (orders.size() != 2) return err("OrderGroupSize is not valid");
      const auto& parent = orders[0];
      const auto& child = orders[1];
      if (child.BaseAmount != 0) return err("BaseAmount should be nil");
      // Both sides are known to be 0 or 1 by now, so being different means that the child trades
      // against its parent.
      if (child.IsAsk == parent.IsAsk) return err("IsAsk should be 0 or 1");
      // A parent with expiry 0, such as a market order, is exempt: its child must have a non-zero
      // expiry, so equality could never hold. A parent with expiry 5000 needs a child with 5000.
      if (parent.OrderExpiry != 0 && parent.OrderExpiry != child.OrderExpiry)
        return err("OrderExpiry is invalid");
      if (Status s = validate_parent(parent); !s) return s;
      return validate_child(child);
    }
    case GroupingOCO: {
      if (orders.size() != 2) return err("OrderGroupSize is not valid");
      const auto& a = orders[0];
      const auto& b = orders[1];
      // Amounts must match but may both be 0, because both orders have to be reduce-only.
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
      // The children are compared with each other first, so testing only one of them against the
      // parent below covers both.
      if (a.OrderExpiry != b.OrderExpiry) return err("OrderExpiry is invalid");
      if (parent.OrderExpiry != 0 && parent.OrderExpiry != a.OrderExpiry)
        return err("OrderExpiry is invalid");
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
  // An unknown id has no nil value and gives false, so non_nil would report such an attribute as
  // set. ValidateAttributes therefore refuses unknown ids before it calls non_nil.
  return c && value == c->nil;
}

Status ValidateAttributes(const L2TxAttributes& attrs) {
  // The map holds each id once, so this counts distinct attributes. Entries with a nil value count
  // too.
  if (attrs.size() > 4) return err("Too many attributes, should not be larger than 4");
  for (const auto& [id, value] : attrs) {
    const AttributeConfig* c = attribute_config(id);
    if (!c) return Status::Err("Attribute type is invalid: " + std::to_string(id));
    // The range applies even to a nil value. For the nonce skip only 1 passes, so sending 0 fails
    // although 0 is its nil; leave the attribute out instead.
    if (value < c->min || value > c->max) return err(c->error);
  }
  const bool fees =
      non_nil(attrs, AttrIntegratorTakerFee) || non_nil(attrs, AttrIntegratorMakerFee);
  // An account index of 0 is nil, so {1: 0, 2: 500} fails just as {2: 500} does, while {1: 7, 2:
  // 500} passes.
  if (fees && !non_nil(attrs, AttrIntegratorAccountIndex))
    return err(
        "IntegratorAccountIndex should be non-zero when integrator taker fee or maker fee is non-zero");
  const bool selfTrade =
      non_nil(attrs, AttrSelfTradeBehaviorMode) || non_nil(attrs, AttrSelfTradeEqualityMode);
  if (selfTrade && fees) return err("Self-trade specification isn't allowed with integrator fees");
  std::int64_t behavior = 0;
  std::int64_t equality = 0;
  // The calls fill behavior and equality before the comparisons read them, so the order within
  // this condition matters. Only the pair 3 and 1 is refused; either value passes with a different
  // partner.
  if (non_nil(attrs, AttrSelfTradeBehaviorMode, &behavior) &&
      non_nil(attrs, AttrSelfTradeEqualityMode, &equality) && behavior == 3 && equality == 1)
    return err(
        "Reduce self-trade behavior mode isn't allowed with master account index equality mode");
  return Status::Ok();
}

Status CheckRule(const Rule& rule, std::int64_t v) {
  switch (rule.kind) {
    case Rule::None:
      return Status::Ok();
    case Rule::Range:
      // A null text switches that bound off, so a Range rule can be limited on one side only.
      if (rule.below && v < rule.min) return err(rule.below);
      if (rule.above && v > rule.max) return err(rule.above);
      return Status::Ok();
    case Rule::ZeroOrRange:
      if (v == 0) return Status::Ok();
      if (v < rule.min) return err(rule.below);
      if (v > rule.max) return err(rule.above);
      return Status::Ok();
    case Rule::NonZeroAtMost:
      if (v == 0) return err(rule.below);
      if (v > rule.max) return err(rule.above);
      return Status::Ok();
    case Rule::AtMostUnsigned:
    case Rule::Market:
      // Negative values wrap to at least 2^63, above any non-negative maximum, and so are refused.
      // The unsigned overload handles both kinds itself, so the call does not come back here.
      return CheckRule(rule, static_cast<std::uint64_t>(v));
  }
  return Status::Ok();
}

Status CheckRule(const Rule& rule, std::uint64_t v) {
  const auto max = static_cast<std::uint64_t>(rule.max);
  switch (rule.kind) {
    case Rule::None:
      return Status::Ok();
    case Rule::Range:
      if (rule.below && v < static_cast<std::uint64_t>(rule.min)) return err(rule.below);
      if (rule.above && v > max) return err(rule.above);
      return Status::Ok();
    case Rule::ZeroOrRange:
    case Rule::NonZeroAtMost:
      if (v == 0) return rule.kind == Rule::ZeroOrRange ? Status::Ok() : err(rule.below);
      if (v < static_cast<std::uint64_t>(rule.min)) return err(rule.below);
      if (v > max) return err(rule.above);
      return Status::Ok();
    case Rule::AtMostUnsigned:
      if (v > max) return err(rule.above);
      return Status::Ok();
    case Rule::Market:
      // 255 is refused even when it is below the maximum, because it is the nil market of the
      // cancel-all attribute.
      if (v > max || v == 255) return err(rule.above);
      return Status::Ok();
  }
  return Status::Ok();
}

// Nonce 0 and expiry 0 both pass. The upper limit on ExpiredAt is 2^48 - 1, and the nonce has none
// beyond its type.
Status ValidateNonceAndExpiry(const TxBase& tx) {
  if (tx.Nonce < 0) return err("AccountNonce should not be less than 0");
  if (tx.ExpiredAt < 0 || tx.ExpiredAt > kMaxExpiredAt) return err("ExpiredAt is invalid");
  return Status::Ok();
}

// Checks attributes, then the account, then the API key, and returns the first failure. When
// noncesFirst is false it returns Ok without looking at nonce or expiry, so the caller has to run
// ValidateNonceAndExpiry separately.
Status ValidateHead(const TxBase& tx, const Head& head) {
  if (Status s = ValidateAttributes(tx.L2TxAttributes); !s) return s;
  const std::int64_t account = tx.AccountIndex;
  switch (head.account) {
    case AccountRule::Account:
      if (account < -1) return err("AccountIndex should not be less than -1");
      if (account > kMaxAccountIndex)
        return err("AccountIndex should not be larger than 281474976710654");
      break;
    case AccountRule::FromAccount:
    case AccountRule::SubAccountCreator: {
      // Sub-account and pool creators stop at 2^47 - 1, with the same text.
      const std::int64_t max =
          head.account == AccountRule::FromAccount ? kMaxAccountIndex : kMaxSubAccountCreatorIndex;
      if (account < -1) return err("FromAccountIndex should not be less than -1");
      if (account > max) return err("FromAccountIndex should not be larger than 281474976710654");
      break;
    }
    case AccountRule::Treasury:
      if (account != 0) return err("AccountIndex must be the treasury account index 0");
      break;
  }
  // The index is one byte, so 255 is the only value above the limit of 254.
  if (head.checksApiKey && tx.ApiKeyIndex == 255)
    return err("ApiKeyIndex should not be larger than 254");
  if (head.noncesFirst) return ValidateNonceAndExpiry(tx);
  return Status::Ok();
}

Status CheckPubKey(const L2ChangePubKeyTxInfo& tx) {
  if (tx.PubKey.size() != 40) return err("PubKey is invalid");
  return Status::Ok();
}

// Fields come before the type rules, so an order with price 0 and an unknown type reports the
// price.
Status CheckCreateOrder(const L2CreateOrderTxInfo& tx) {
  if (Status s = validate_order_fields(tx.OrderInfo, true); !s) return s;
  return validate_order_type(tx.OrderInfo);
}

// A cancel-all for one market is immediate; scheduled ones carry a time, the others none.
Status CheckCancelAll(const L2CancelAllOrdersTxInfo& tx) {
  // Market 0 is a real value here and 255 is nil, so {5: 0} cannot be combined with a schedule,
  // whereas {5: 255} can.
  if (non_nil(tx.L2TxAttributes, AttrCancelAllMarketIndex) && tx.TimeInForce != 0)
    return err(
        "Cancel all for market index can't be scheduled, TimeInforce must be ImmediateCancelAll");
  switch (tx.TimeInForce) {
    case 0:
    case 2:
      if (tx.Time != 0) return err("CancelAllTime should be nil");
      return Status::Ok();
    case 1:
      // The upper limit named in the text is the largest int64, so the type already guarantees it
      // and only the lower limit is tested.
      if (tx.Time <= 0)
        return err("CancelAllTime should be larger than 0 and not larger than 9223372036854775807");
      return Status::Ok();
    default:
      return err("CancelAllTimeInForce is invalid");
  }
}

Status CheckGroupedOrders(const L2CreateGroupedOrdersTxInfo& tx) {
  return validate_group(tx.GroupingType, tx.Orders);
}

// Revoking an approval (every fee 0) carries no expiry.
Status CheckIntegratorRevocation(const L2ApproveIntegratorTxInfo& tx) {
  // The OR of the four unsigned fees is 0 only when each of them is 0. One non-zero fee makes this
  // an approval, which may carry an expiry.
  const bool revoking =
      (tx.MaxPerpsTakerFee | tx.MaxPerpsMakerFee | tx.MaxSpotTakerFee | tx.MaxSpotMakerFee) == 0;
  if (revoking && tx.ApprovalExpiry != 0)
    return err("ApprovalExpiry should be zero when revoking integrator approval");
  return Status::Ok();
}

}  // namespace quarvel::signer::tx
