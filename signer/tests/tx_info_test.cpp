// Transaction records: hash element lists, attribute aggregation, validation order and texts, and
// the tx_info JSON.
#include <gtest/gtest.h>

#include <string>

#include "base64.h"
#include "json_writer.h"
#include "poseidon2.h"
#include "tx_info.h"

namespace quarvel::signer::tx {
namespace {

// Returns the numbers that go into the hash, in order, so that tests can compare plain integers.
// If Elements fails, a test failure is recorded and the result is empty. Chain 300 is the default
// throughout.
template <typename T>
std::vector<std::uint64_t> element_values(const T& tx, std::uint32_t chain = 300) {
  auto e = Elements(tx, chain);
  EXPECT_TRUE(e.ok()) << e.error();
  std::vector<std::uint64_t> out;
  if (e.ok())
    for (const Fp& x : e.value()) out.push_back(x.v);
  return out;
}

template <typename T>
std::size_t element_count(const T& tx) {
  return element_values(tx).size();
}

// Expected values for negative inputs subtract this once. For example -1 is 2^64 - 1 as an
// unsigned number, and less P it becomes 2^32 - 2, or 4294967294.
constexpr std::uint64_t P = kGoldilocksP;

// The base order that other tests change. It passes validation as it stands: a good-till-time
// limit order needs a non-zero expiry and a zero trigger price. Tests that put several orders in
// one group must change ClientOrderIndex, since it is 7 in every copy.
OrderInfo limit_order() {
  OrderInfo o;
  o.MarketIndex = 1;
  o.ClientOrderIndex = 7;
  o.BaseAmount = 100;
  o.Price = 2000;
  o.Type = LimitOrder;
  o.TimeInForce = GoodTillTime;
  o.OrderExpiry = 1000;
  return o;
}

// Pins the length of each list, since an added or dropped element changes the hash. The tests
// below show a head of six elements: chain, kind, nonce, expiry, account and API key. A transfer
// adds eight more to reach 14, while creating a sub-account adds none.
TEST(TxElementsTest, TotalsPerKind) {
  L2ChangePubKeyTxInfo k8;
  // Forty bytes split into five 8-byte limbs, which with the head of six gives 11.
  k8.PubKey.assign(40, 0);
  EXPECT_EQ(element_count(k8), 11u);
  EXPECT_EQ(element_count(L2CreateSubAccountTxInfo{}), 6u);
  EXPECT_EQ(element_count(L2CreatePublicPoolTxInfo{}), 9u);
  EXPECT_EQ(element_count(L2UpdatePublicPoolTxInfo{}), 10u);
  EXPECT_EQ(element_count(L2TransferTxInfo{}), 14u);
  EXPECT_EQ(element_count(L2WithdrawTxInfo{}), 10u);
  EXPECT_EQ(element_count(L2CreateOrderTxInfo{}), 16u);
  EXPECT_EQ(element_count(L2CancelOrderTxInfo{}), 8u);
  EXPECT_EQ(element_count(L2CancelAllOrdersTxInfo{}), 8u);
  EXPECT_EQ(element_count(L2ModifyOrderTxInfo{}), 11u);
  EXPECT_EQ(element_count(L2MintSharesTxInfo{}), 8u);
  EXPECT_EQ(element_count(L2BurnSharesTxInfo{}), 8u);
  EXPECT_EQ(element_count(L2UpdateLeverageTxInfo{}), 9u);
  EXPECT_EQ(element_count(L2CreateGroupedOrdersTxInfo{}), 11u);
  EXPECT_EQ(element_count(L2UpdateMarginTxInfo{}), 10u);
  EXPECT_EQ(element_count(L2CreateStakingPoolTxInfo{}), 8u);
  EXPECT_EQ(element_count(L2StakeAssetsTxInfo{}), 8u);
  EXPECT_EQ(element_count(L2UnstakeAssetsTxInfo{}), 8u);
  EXPECT_EQ(element_count(L2UpdateAccountConfigTxInfo{}), 7u);
  EXPECT_EQ(element_count(L2UpdateAccountAssetConfigTxInfo{}), 8u);
  EXPECT_EQ(element_count(L2ApproveIntegratorTxInfo{}), 12u);
}

TEST(TxElementsTest, CommonHeadAndSignedValues) {
  L2CreateOrderTxInfo tx;
  tx.AccountIndex = -1;
  tx.ApiKeyIndex = 4;
  tx.Nonce = 9;
  tx.ExpiredAt = 123456;
  tx.OrderInfo = limit_order();
  tx.OrderInfo.ClientOrderIndex = -2;  // invalid, but hashing does not validate
  const auto e = element_values(tx, 300);
  // The first six values are the head, with 14 as the kind, and the other ten are the order fields
  // in hashing order. Account -1 becomes 4294967294 and client order index -2 becomes 4294967293
  // after reduction by P.
  const std::vector<std::uint64_t> want = {300, 14,   9, 123456, (~0ull) - P, 4, 1, (~0ull - 1) - P,
                                           100, 2000, 0, 0,      1,           0, 0, 1000};
  EXPECT_EQ(e, want);
}

TEST(TxElementsTest, AmountSplitsAndSignExtension) {
  L2TransferTxInfo t;
  t.ToAccountIndex = 13;
  t.AssetIndex = -2;
  t.FromRouteType = 1;
  // Amounts are hashed as two 32-bit halves, low half first. This one, 2^32 + 5, gives 5 and then
  // 1, and the fee of 7 gives 7 and then 0.
  t.Amount = (std::int64_t{1} << 32) + 5;
  t.USDCFee = 7;
  t.Memo.fill(0xAA);  // not hashed
  auto e = element_values(t);
  // Skips the six head elements. What stays is the recipient, the asset as one sign-extended
  // element, both route types, and the two halves of the amount and of the fee.
  const std::vector<std::uint64_t> tail(e.begin() + 6, e.end());
  EXPECT_EQ(tail, (std::vector<std::uint64_t>{13, 0xFFFFFFFFFFFFFFFEull - P, 1, 0, 5, 1, 7, 0}));

  L2WithdrawTxInfo w;
  w.AssetIndex = 1;
  // The withdrawal amount is unsigned, so the top bit is plain data: the low half is 2 and the
  // high half is 0xFFFFFFFF, with no sign carried.
  w.Amount = 0xFFFFFFFF00000002ull;
  e = element_values(w);
  EXPECT_EQ(std::vector<std::uint64_t>(e.begin() + 6, e.end()),
            (std::vector<std::uint64_t>{1, 0, 2, 0xFFFFFFFF}));

  // UpdateMargin: the high half is an arithmetic shift, so -5 gives 2^32 - 5 and then -1.
  L2UpdateMarginTxInfo m;
  m.MarketIndex = 3;
  m.USDCAmount = -5;
  m.Direction = 1;
  e = element_values(m);
  EXPECT_EQ(std::vector<std::uint64_t>(e.begin() + 6, e.end()),
            (std::vector<std::uint64_t>{3, 0xFFFFFFFB, 0xFFFFFFFFFFFFFFFFull - P, 1}));
}

TEST(TxElementsTest, ChangePubKeyLimbsAndNonCanonicalKey) {
  L2ChangePubKeyTxInfo tx;
  tx.PubKey.assign(40, 0);
  // Limbs are read with the lowest byte first, so byte 0 sets the first limb to 4 and byte 8 sets
  // the second to 1.
  tx.PubKey[0] = 4;
  tx.PubKey[8] = 1;
  auto e = element_values(tx);
  EXPECT_EQ(std::vector<std::uint64_t>(e.begin() + 6, e.end()),
            (std::vector<std::uint64_t>{4, 1, 0, 0, 0}));
  // P is the smallest value that is not a canonical field element, so this is the exact edge.
  // Elements must refuse it and not reduce it to zero, or two different keys would hash alike.
  for (int i = 0; i < 8; ++i)
    tx.PubKey[i] = static_cast<std::uint8_t>(P >> (8 * i));  // first limb = p
  auto bad = Elements(tx, 300);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "PubKey is invalid");
}

TEST(TxElementsTest, GroupedOrdersDigest) {
  L2CreateGroupedOrdersTxInfo g;
  // With no orders, the four digest elements are all zero and only the grouping type, 3, stands
  // before them.
  g.GroupingType = GroupingOTOCO;
  auto e = element_values(g);
  EXPECT_EQ(std::vector<std::uint64_t>(e.begin() + 6, e.end()),
            (std::vector<std::uint64_t>{3, 0, 0, 0, 0}));

  OrderInfo a = limit_order(), b = limit_order(), c = limit_order();
  b.ClientOrderIndex = 8;
  c.ClientOrderIndex = 9;
  // Rebuilds the ten elements of one order by hand, in the same sequence as the tail of a single
  // create-order record. The narrower unsigned fields are widened to 64 bits first. A change to
  // the hashed order fields has to be made here as well.
  auto fields = [](const OrderInfo& o) {
    return std::vector<Fp>{Element(o.MarketIndex),
                           Element(o.ClientOrderIndex),
                           Element(o.BaseAmount),
                           Element(std::uint64_t{o.Price}),
                           Element(std::uint64_t{o.IsAsk}),
                           Element(std::uint64_t{o.Type}),
                           Element(std::uint64_t{o.TimeInForce}),
                           Element(std::uint64_t{o.ReduceOnly}),
                           Element(std::uint64_t{o.TriggerPrice}),
                           Element(o.OrderExpiry)};
  };
  g.Orders = {a};
  e = element_values(g);
  // A group of one uses the order's own digest directly, with no folding step and no zero start
  // value.
  const HashOut da = HashNoPad(fields(a));
  EXPECT_EQ(std::vector<std::uint64_t>(e.begin() + 7, e.end()),
            (std::vector<std::uint64_t>{da[0].v, da[1].v, da[2].v, da[3].v}));
  g.Orders = {a, b, c};
  e = element_values(g);
  // Further orders are folded in from the left: a with b, then that result with c. The position of
  // an order in the group therefore changes the hash.
  const HashOut fold = HashTwoToOne(HashTwoToOne(da, HashNoPad(fields(b))), HashNoPad(fields(c)));
  EXPECT_EQ(std::vector<std::uint64_t>(e.begin() + 7, e.end()),
            (std::vector<std::uint64_t>{fold[0].v, fold[1].v, fold[2].v, fold[3].v}));
}

TEST(TxHashTest, AttributeAggregation) {
  L2CancelAllOrdersTxInfo tx;
  tx.Nonce = 1;
  // The hash without attributes is the reference for both halves of this test: nil attributes must
  // leave it as it is, and real ones must wrap it.
  const Gfp5 plain = Hash(tx, 300).value();
  // Only nil values: hashed as if there were no attributes.
  tx.L2TxAttributes = {{AttrCancelAllMarketIndex, 255}};
  EXPECT_EQ(Hash(tx, 300).value(), plain);
  tx.L2TxAttributes = {{AttrCancelAllMarketIndex, 255}, {AttrIntegratorAccountIndex, 0}};
  EXPECT_EQ(Hash(tx, 300).value(), plain);

  // Non-nil values: [h, a] with a over ascending (id, value) slots padded with zeros.
  tx.L2TxAttributes = {
      {AttrSkipNonce, 1}, {AttrCancelAllMarketIndex, 7}, {AttrIntegratorAccountIndex, 0}};
  // There are four (id, value) pairs, matching the limit of four attributes. The integrator
  // attribute is given but has the nil value 0, so it takes no slot; ids 4 and 5 fill the first
  // two pairs and zeros fill the rest.
  const std::vector<Fp> slots = {Element(std::uint64_t{4}),
                                 Element(std::int64_t{1}),
                                 Element(std::uint64_t{5}),
                                 Element(std::int64_t{7}),
                                 Fp{},
                                 Fp{},
                                 Fp{},
                                 Fp{}};
  const Gfp5 a = HashToQuinticExtension(slots);
  // The final input is ten elements, the five coefficients of the plain hash followed by the five
  // of the attribute hash. Swapping the two would give another result.
  std::vector<Fp> both(plain.c.begin(), plain.c.end());
  both.insert(both.end(), a.c.begin(), a.c.end());
  EXPECT_EQ(Hash(tx, 300).value(), HashToQuinticExtension(both));
  EXPECT_EQ(AttributesHash(tx.L2TxAttributes).value(), a);

  // The chain id is part of the hash.
  EXPECT_FALSE(Hash(tx, 301).value() == Hash(tx, 300).value());
}

// Each row holds one attribute set and the error it must give, with an empty text for a set that
// passes.
TEST(TxValidateTest, Attributes) {
  struct Case {
    L2TxAttributes attrs;
    const char* want;
  };
  // Ids run from 1 to 8. Fees need a non-zero integrator, and leaving it out gives the same error
  // as passing 0. Rules on pairs look at values and not just presence: a taker fee of 5 clashes
  // with a self-trade setting, while a fee of 0 does not. Likewise behaviour mode 3 is refused
  // with equality mode 1 and accepted with 0.
  const Case cases[] = {
      {{}, ""},
      {{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 2}},
       "Too many attributes, should not be larger than 4"},
      {{{9, 1}}, "Attribute type is invalid: 9"},
      {{{0, 1}}, "Attribute type is invalid: 0"},
      {{{1, 281474976710655}}, "IntegratorAccountIndex is in invalid range"},
      {{{1, 1}, {2, 1000001}}, "Integrator fees are in invalid range"},
      {{{1, 1}, {3, -1}}, "Integrator fees are in invalid range"},
      {{{4, 0}}, "Nonce skip attribute is invalid"},
      {{{4, 2}}, "Nonce skip attribute is invalid"},
      {{{5, -1}}, "Cancel all for market index attribute is in invalid range"},
      {{{6, 4}}, "SelfTradeBehaviorMode is in invalid range"},
      {{{7, 2}}, "SelfTradeEqualityMode is in invalid range"},
      {{{8, 281474976710656}}, "OrderOrderVersion is in invalid range"},
      {{{2, 5}},
       "IntegratorAccountIndex should be non-zero when integrator taker fee or maker fee is non-zero"},
      {{{1, 0}, {3, 5}},
       "IntegratorAccountIndex should be non-zero when integrator taker fee or maker fee is non-zero"},
      {{{1, 9}, {2, 5}, {6, 1}},
       "Self-trade specifi"
       "cation isn't allowed with integrator fees"},
      {{{6, 3}, {7, 1}},
       "Reduce self-trade behavior mode isn't allowed with master account index equality mode"},
      {{{6, 3}, {7, 0}}, ""},
      {{{1, 9}, {2, 0}, {6, 1}}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ValidateAttributes(c.attrs).error, c.want);
}

TEST(TxValidateTest, AccountIndexTextsAndOrderOfChecks) {
  L2CreateOrderTxInfo order;
  order.OrderInfo = limit_order();
  order.AccountIndex = -2;
  EXPECT_EQ(Validate(order).error, "AccountIndex should not be less than -1");
  // This is 2^48 - 1, one above the highest index accepted.
  order.AccountIndex = 281474976710655;
  EXPECT_EQ(Validate(order).error, "AccountIndex should not be larger than 281474976710654");
  // Attributes come first, then the account, the API key, own fields, nonce and expiry.
  order.L2TxAttributes = {{9, 1}};
  EXPECT_EQ(Validate(order).error, "Attribute type is invalid: 9");
  order.L2TxAttributes.clear();
  order.AccountIndex = 1;
  // Key and price are both wrong from here on, and the key must be reported. Each later step
  // repairs just the field last reported, so the next error shows which check follows.
  order.ApiKeyIndex = 255;
  order.OrderInfo.Price = 0;
  EXPECT_EQ(Validate(order).error, "ApiKeyIndex should not be larger than 254");
  order.ApiKeyIndex = 0;
  // The nonce is now wrong as well, yet the price error still comes first because a create order
  // checks its own fields before the nonce.
  order.Nonce = -1;
  EXPECT_EQ(Validate(order).error, "OrderPrice should not be less than 1");
  order.OrderInfo.Price = 1;
  EXPECT_EQ(Validate(order).error, "AccountNonce should not be less than 0");
  order.Nonce = 0;
  // 2^48 is past the accepted range for the expiry.
  order.ExpiredAt = 281474976710656;
  EXPECT_EQ(Validate(order).error, "ExpiredAt is invalid");

  L2WithdrawTxInfo w;
  w.AccountIndex = -2;
  EXPECT_EQ(Validate(w).error, "FromAccountIndex should not be less than -1");
  // Sub-account and pool creators stop at 2^47 - 1, with the usual text.
  L2CreateSubAccountTxInfo sub;
  // 2^47 is the first value refused for a sub-account creator, although the text names the general
  // limit of 2^48 - 2.
  sub.AccountIndex = 140737488355328;
  EXPECT_EQ(Validate(sub).error, "FromAccountIndex should not be larger than 281474976710654");
  sub.AccountIndex = 140737488355327;
  EXPECT_TRUE(Validate(sub).ok());

  // Kinds 8 and 16 check nonce and expiry before their own fields; 16 ignores the API key.
  L2ChangePubKeyTxInfo k8;
  k8.Nonce = -1;
  EXPECT_EQ(Validate(k8).error, "AccountNonce should not be less than 0");
  k8.Nonce = 0;
  EXPECT_EQ(Validate(k8).error, "PubKey is invalid");
  L2CancelAllOrdersTxInfo k16;
  // A key index of 255 would be refused for an order. Expiry and time in force are both wrong too,
  // and the expiry is reported first.
  k16.ApiKeyIndex = 255;
  k16.TimeInForce = 9;
  k16.ExpiredAt = -1;
  EXPECT_EQ(Validate(k16).error, "ExpiredAt is invalid");
  k16.ExpiredAt = 0;
  EXPECT_EQ(Validate(k16).error, "CancelAllTimeInForce is invalid");
}

// Covers how the order type limits time in force, trigger price and expiry. The rows change only
// these four fields of the base order, so other rules cannot cause the error.
TEST(TxValidateTest, OrderTypeTable) {
  struct Case {
    std::uint8_t type, tif;
    std::uint32_t trigger;
    std::int64_t expiry;
    const char* want;
  };
  // Immediate-or-cancel limit and market orders need expiry 0, and other limit orders need a
  // non-zero one. Market, stop-loss and take-profit orders must be immediate-or-cancel, and TWAP
  // is shown with good-till-time. Stop and take-profit types, including their limit forms, need a
  // trigger price, while limit, market and TWAP orders must leave it at 0.
  const Case cases[] = {
      {LimitOrder, GoodTillTime, 0, 1000, ""},
      {LimitOrder, ImmediateOrCancel, 0, 0, ""},
      {LimitOrder, GoodTillTime, 0, 0, "OrderExpiry is invalid"},
      {LimitOrder, ImmediateOrCancel, 0, 1000, "OrderExpiry is invalid"},
      {LimitOrder, PostOnly, 5, 1000, "TriggerPrice is invalid"},
      {MarketOrder, ImmediateOrCancel, 0, 0, ""},
      {MarketOrder, GoodTillTime, 0, 0, "OrderTimeInForce is not valid"},
      {MarketOrder, ImmediateOrCancel, 0, 5, "OrderExpiry is invalid"},
      {StopLossOrder, ImmediateOrCancel, 9, 5, ""},
      {TakeProfitOrder, PostOnly, 9, 5, "OrderTimeInForce is not valid"},
      {StopLossOrder, ImmediateOrCancel, 0, 5, "TriggerPrice is invalid"},
      {TakeProfitOrder, ImmediateOrCancel, 9, 0, "OrderExpiry is invalid"},
      {StopLossLimitOrder, GoodTillTime, 9, 5, ""},
      {TakeProfitLimitOrder, PostOnly, 0, 5, "TriggerPrice is invalid"},
      {TWAPOrder, GoodTillTime, 0, 5, ""},
      {TWAPOrder, ImmediateOrCancel, 0, 5, "OrderTimeInForce is not valid"},
      {TWAPOrder, GoodTillTime, 1, 5, "TriggerPrice is invalid"},
      {7, GoodTillTime, 0, 5, "OrderType is not valid"},
  };
  for (const auto& c : cases) {
    L2CreateOrderTxInfo tx;
    tx.OrderInfo = limit_order();
    tx.OrderInfo.Type = c.type;
    tx.OrderInfo.TimeInForce = c.tif;
    tx.OrderInfo.TriggerPrice = c.trigger;
    tx.OrderInfo.OrderExpiry = c.expiry;
    // The casts to int make the failure text show numbers, since a uint8_t would be streamed as a
    // character.
    EXPECT_EQ(Validate(tx).error, c.want) << int(c.type) << "/" << int(c.tif);
  }
}

TEST(TxValidateTest, OrderFieldRules) {
  struct Case {
    // Each row is a lambda without captures, so it converts to this plain function pointer and can
    // change one or two fields of a fresh base order.
    void (*edit)(OrderInfo&);
    const char* want;
  };
  // Client order index 0 means none was given and passes, while -3 fails with a text that names 1
  // as the minimum. Market 255 is refused like a negative one. The upper limit for both the client
  // order index and the base amount is 2^48 - 1, so 2^48 fails.
  const Case cases[] = {
      {[](OrderInfo& o) { o.MarketIndex = 255; }, "MarketIndex is not valid"},
      {[](OrderInfo& o) { o.MarketIndex = -1; }, "MarketIndex is not valid"},
      {[](OrderInfo& o) { o.MarketIndex = 281474976710656; }, "MarketIndex is not valid"},
      {[](OrderInfo& o) { o.ClientOrderIndex = 0; }, ""},
      {[](OrderInfo& o) { o.ClientOrderIndex = -3; }, "ClientOrderIndex should not be less than 1"},
      {[](OrderInfo& o) { o.ClientOrderIndex = 281474976710656; },
       "ClientOrderIndex should not be larger than 281474976710655"},
      {[](OrderInfo& o) { o.BaseAmount = 0; }, "BaseAmount should not be less than 1"},
      {[](OrderInfo& o) {
         // A base amount of 0 is accepted only together with the reduce-only flag; the row before
         // this one shows the same amount failing without it.
         o.BaseAmount = 0;
         o.ReduceOnly = 1;
       },
       ""},
      {[](OrderInfo& o) {
         // The reduce-only exception covers exactly 0, so a negative amount still fails.
         o.BaseAmount = -1;
         o.ReduceOnly = 1;
       },
       "BaseAmount should not be less than 1"},
      {[](OrderInfo& o) { o.BaseAmount = 281474976710656; },
       "BaseAmount should not be larger than 281474976710655"},
      {[](OrderInfo& o) { o.IsAsk = 2; }, "IsAsk should be 0 or 1"},
      {[](OrderInfo& o) { o.TimeInForce = 3; }, "OrderTimeInForce is not valid"},
      {[](OrderInfo& o) { o.ReduceOnly = 2; }, "ReduceOnly is invalid"},
      {[](OrderInfo& o) { o.OrderExpiry = -5; }, "OrderExpiry is invalid"},
  };
  for (const auto& c : cases) {
    L2CreateOrderTxInfo tx;
    tx.OrderInfo = limit_order();
    c.edit(tx.OrderInfo);
    EXPECT_EQ(Validate(tx).error, c.want) << c.want;
  }
}

TEST(TxValidateTest, GroupedOrders) {
  // The parent buys, and the children below sell with reduce-only set and base amount 0. All share
  // market 1 and expiry 1000, as a group requires.
  OrderInfo parent = limit_order();
  OrderInfo sl = limit_order();
  sl.ClientOrderIndex = 8;
  sl.BaseAmount = 0;
  sl.ReduceOnly = 1;
  sl.IsAsk = 1;
  sl.Type = StopLossOrder;
  sl.TimeInForce = ImmediateOrCancel;
  sl.TriggerPrice = 90;
  OrderInfo tp = sl;
  tp.ClientOrderIndex = 9;
  tp.Type = TakeProfitOrder;
  tp.TriggerPrice = 110;

  struct Case {
    std::uint8_t grouping;
    std::vector<OrderInfo> orders;
    const char* want;
  };
  OrderInfo otherMarket = sl;
  otherMarket.MarketIndex = 2;
  // Index 8 is also that of the stop-loss order, which makes the pair a duplicate.
  OrderInfo dupIndex = tp;
  dupIndex.ClientOrderIndex = 8;
  OrderInfo sll = sl;
  sll.Type = StopLossLimitOrder;
  // A fresh index keeps the uniqueness rule quiet, so the row reaches the rule on order types.
  sll.ClientOrderIndex = 10;
  // A child must be on the other side from its parent. This one has a valid IsAsk of 0, but the
  // parent has 0 too, and the error reuses the text for a bad IsAsk.
  OrderInfo sameSide = sl;
  sameSide.IsAsk = 0;
  OrderInfo otherExpiry = tp;
  otherExpiry.OrderExpiry = 2000;
  // Paired with the stop-loss order in a one-cancels-other group, this differs in base amount, 5
  // against 0, and in the reduce-only flag. The amount error is the one reported.
  OrderInfo notReduce = tp;
  notReduce.ReduceOnly = 0;
  notReduce.BaseAmount = 5;
  // Keeps index 7 from the parent. As the first order it fails on its type, but next to the parent
  // it fails on the duplicate index, which shows that uniqueness is checked before type.
  OrderInfo parentTwap = parent;
  parentTwap.Type = TWAPOrder;
  OrderInfo ocoA = sl, ocoB = tp;
  ocoA.BaseAmount = ocoB.BaseAmount = 50;
  OrderInfo ocoC = ocoB;
  // One unit away from the 50 of the other two, enough to break the rule of equal amounts.
  ocoC.BaseAmount = 51;
  // GroupingOTO and GroupingOCO take two orders and GroupingOTOCO takes three. The pair of exits
  // must be one stop-loss and one take-profit kind, so a stop-loss with a stop-loss-limit order is
  // refused. Several rows break more than one rule and so also fix which error wins.
  const Case cases[] = {
      {GroupingOTO, {parent, sl}, ""},
      {GroupingOTOCO, {parent, sl, tp}, ""},
      {GroupingOCO, {ocoA, ocoB}, ""},
      {GroupingOTO, {}, "OrderGroupSize is not valid"},
      {GroupingOTO, {parent, sl, tp, tp}, "OrderGroupSize is not valid"},
      {GroupingOTO, {parent, sl, tp}, "OrderGroupSize is not valid"},
      {GroupingOTO,
       {parent, otherMarket},
       "MarketIndex should match the market index of the order"},
      {GroupingOTOCO, {parent, sl, dupIndex}, "ClientOrderIndex should be unique across orders"},
      {GroupingOTO, {parent, parent}, "ClientOrderIndex should be unique across orders"},
      {GroupingOTO, {parent, sameSide}, "IsAsk should be 0 or 1"},
      {GroupingOTO, {parent, otherExpiry}, "OrderExpiry is invalid"},
      {GroupingOTO, {parentTwap, sl}, "OrderType is not valid"},
      {GroupingOTO, {parent, parentTwap}, "ClientOrderIndex should be unique across orders"},
      {GroupingOCO, {ocoA, ocoC}, "BaseAmounts should be equal"},
      {GroupingOCO, {sl, sll}, "OrderType is not valid"},
      {GroupingOCO, {sl, notReduce}, "BaseAmounts should be equal"},
      {GroupingOTOCO, {parent, sl, sll}, "OrderType is not valid"},
      {GroupingOTOCO, {parent, sl, otherExpiry}, "OrderExpiry is invalid"},
      {4, {parent, sl}, "GroupingType is not valid"},
  };
  for (const auto& c : cases) {
    L2CreateGroupedOrdersTxInfo tx;
    tx.GroupingType = c.grouping;
    tx.Orders = c.orders;
    EXPECT_EQ(Validate(tx).error, c.want)
        << int(c.grouping) << " " << c.orders.size() << " " << c.want;
  }
}

// Fields left at their defaults pass in the account, key, nonce and expiry checks, so each error
// here comes from the kind's own fields. Records are reused, with one fault repaired before the
// next is set.
TEST(TxValidateTest, OwnFieldsOfOtherKinds) {
  L2CancelOrderTxInfo cancel;
  cancel.MarketIndex = 1;
  cancel.Index = 5;  // a client order index passes
  EXPECT_TRUE(Validate(cancel).ok());
  // Index 0 is refused with the text for the exchange-side range, which starts at 2^48, even
  // though small client indexes such as 5 pass.
  cancel.Index = 0;
  EXPECT_EQ(Validate(cancel).error, "OrderIndex should not be less than 281474976710656");
  cancel.Index = 1152921504606846976;
  EXPECT_EQ(Validate(cancel).error, "OrderIndex should not be larger than 1152921504606846975");

  L2ModifyOrderTxInfo modify;
  modify.MarketIndex = 1;
  // 2^60 is one past the highest index accepted. The text speaks of the client limit 2^48 - 1, yet
  // 2^60 - 1 passes in the next step.
  modify.Index = 1152921504606846976;
  modify.Price = 1;
  EXPECT_EQ(Validate(modify).error, "ClientOrderIndex should not be larger than 281474976710655");
  modify.Index = 1152921504606846975;
  EXPECT_TRUE(Validate(modify).ok());  // base amount 0 is allowed here

  L2CancelAllOrdersTxInfo all;
  // Time in force 1 needs a time above 0, and the default of 0 fails. Mode 2 is the reverse: the
  // time of 5 that just passed must then be absent.
  all.TimeInForce = 1;
  EXPECT_EQ(Validate(all).error,
            "CancelAllTime should be larger than 0 and not larger than 9223372036854775807");
  all.Time = 5;
  EXPECT_TRUE(Validate(all).ok());
  all.TimeInForce = 2;
  EXPECT_EQ(Validate(all).error, "CancelAllTime should be nil");

  L2CreatePublicPoolTxInfo pool;
  pool.OperatorFee = -1;
  // Exactly 1000000 shares pass, while 999999 fails. The upper end is 10^12, so the value with one
  // more fails.
  pool.InitialTotalShares = 1000000;
  EXPECT_EQ(Validate(pool).error,
            "PoolOperatorFee should be larger than 0 and not larger than 1000000");
  pool.OperatorFee = 1000000;
  EXPECT_TRUE(Validate(pool).ok());
  pool.InitialTotalShares = 999999;
  EXPECT_EQ(Validate(pool).error, "PoolInitialTotalShares should be larger than 1000000");
  pool.InitialTotalShares = 1000000000001;
  EXPECT_EQ(Validate(pool).error, "PoolInitialTotalShares should not be larger than 1000000000000");
  pool.InitialTotalShares = 1000000;
  pool.MinOperatorShareRate = 10001;
  EXPECT_EQ(Validate(pool).error, "PoolMinOperatorShareRate should not be larger than 10000");

  L2UpdatePublicPoolTxInfo update;
  update.PublicPoolIndex = -2;
  EXPECT_EQ(Validate(update).error, "PublicPoolIndex should not be less than -1");

  L2TransferTxInfo t;
  // The asset index is still 0 and also invalid, so this shows that the recipient is checked
  // before the asset. Amount and fee follow in that order.
  t.ToAccountIndex = -2;
  EXPECT_EQ(Validate(t).error, "ToAccountIndex should not be less than -1");
  t.ToAccountIndex = 1;
  t.AssetIndex = 0;
  EXPECT_EQ(Validate(t).error, "AssetIndex should not be less than 1");
  t.AssetIndex = 1;
  t.Amount = 1152921504606846976;
  EXPECT_EQ(Validate(t).error, "TransferAmount should not be larger than 1152921504606846975");
  t.Amount = 1;
  t.USDCFee = -1;
  EXPECT_EQ(Validate(t).error, "TransferFee should not be negative");
  t.USDCFee = 1152921504606846976;
  EXPECT_EQ(Validate(t).error, "TransferFee should not be larger than 1152921504606846975");

  L2WithdrawTxInfo w;
  w.AssetIndex = 1;
  EXPECT_EQ(Validate(w).error, "WithdrawalAmount should be larger than 1");

  L2MintSharesTxInfo mint;
  mint.PublicPoolIndex = 281474976710655;
  EXPECT_EQ(Validate(mint).error, "PublicPoolIndex should not be larger than 281474976710654");
  // 2^47 is the lowest pool index accepted for minting, used here so that only the share amount of
  // 2^60 can fail.
  mint.PublicPoolIndex = 140737488355328;
  mint.ShareAmount = 1152921504606846976;
  EXPECT_EQ(Validate(mint).error,
            "PoolMintShareAmount should not be larger than 1152921504606846975");

  L2UpdateLeverageTxInfo lev;
  lev.MarketIndex = 1;
  lev.InitialMarginFraction = 10001;
  EXPECT_EQ(Validate(lev).error, "InitialMarginFraction should not be larger than 10000");
  // The margin fraction is still 10001, so this error proves that the margin mode is checked
  // first.
  lev.MarginMode = 2;
  EXPECT_EQ(Validate(lev).error, "MarginMode is not valid");

  L2UpdateMarginTxInfo margin;
  margin.MarketIndex = 1;
  // A negative amount is valid for a margin update, unlike a transfer fee.
  margin.USDCAmount = -5;
  EXPECT_TRUE(Validate(margin).ok());
  margin.USDCAmount = 1152921504606846976;
  EXPECT_EQ(Validate(margin).error, "TransferAmount should not be larger than 1152921504606846975");

  L2CreateStakingPoolTxInfo staking;
  // Staking pools have their own limits, from 10^10 to 10^14 shares, both far above those of
  // public pools. The two values tried are one above the top and one below the bottom.
  staking.InitialTotalShares = 100000000000001;
  EXPECT_EQ(Validate(staking).error,
            "PoolInitialTotalShares should not be larger than 100000000000000");
  staking.InitialTotalShares = 9999999999;
  EXPECT_EQ(Validate(staking).error, "PoolInitialTotalShares should be larger than 10000000000");

  L2StakeAssetsTxInfo stake;
  stake.StakingPoolIndex = 140737488355328;
  // The share amount was left at 0, which is refused; the edge table below shows an amount of 1 as
  // part of its valid base record.
  EXPECT_EQ(Validate(stake).error, "StakeAssetsAmount should be larger than 1");
  L2UnstakeAssetsTxInfo unstake;
  unstake.StakingPoolIndex = 140737488355328;
  unstake.ShareAmount = 1152921504606846976;
  EXPECT_EQ(Validate(unstake).error,
            "UnstakeAssetsAmount should not be larger than 1152921504606846975");

  L2UpdateAccountAssetConfigTxInfo asset;
  asset.AssetIndex = 63;
  EXPECT_EQ(Validate(asset).error, "AssetIndex should not be larger than 62");

  L2ApproveIntegratorTxInfo approve;
  approve.IntegratorAccountIndex = 281474976710655;
  EXPECT_EQ(Validate(approve).error,
            "IntegratorAccountIndex should not be larger than 281474976710654");
  approve.IntegratorAccountIndex = 5;
  // Other fees stay 0 and the integrator is valid, so the expiry of -1 is the only fault.
  approve.MaxSpotMakerFee = 1;
  approve.ApprovalExpiry = -1;
  EXPECT_EQ(Validate(approve).error, "ApprovalExpiry is invalid");
}

// The range edges of the own fields: each text at the first value outside its range, and the edge
// value itself passing. Every row starts from a record that validates.
TEST(TxValidateTest, OwnFieldRangeEdges) {
  constexpr std::int64_t kPool = 140737488355328;      // 2^47
  constexpr std::int64_t kMaxIndex = 281474976710654;  // 2^48 - 2
  constexpr std::int64_t kMaxAmount = 1152921504606846975;
  // The helpers are static so that the row lambdas can call them without capturing anything. A
  // capture would stop a row from converting to the function pointer in Case.
  static constexpr auto transfer = [] {
    L2TransferTxInfo t;
    t.AssetIndex = 1;
    t.Amount = 1;
    return t;
  };
  static constexpr auto withdraw = [] {
    L2WithdrawTxInfo t;
    // 62 is the highest asset index accepted, so every withdrawal row that keeps it also tests
    // that edge.
    t.AssetIndex = 62;
    t.Amount = 1;
    return t;
  };
  // One helper serves four record kinds. The requires test picks the field that exists:
  // StakingPoolIndex for stake and unstake, PublicPoolIndex for mint and burn. It starts at 2^47,
  // the lowest index these kinds accept.
  static constexpr auto pool = [](auto t) {
    if constexpr (requires { t.StakingPoolIndex; })
      t.StakingPoolIndex = kPool;
    else
      t.PublicPoolIndex = kPool;
    t.ShareAmount = 1;
    return t;
  };
  static constexpr auto modify = [] {
    L2ModifyOrderTxInfo t;
    t.MarketIndex = 0;
    t.Index = 1;
    t.Price = 1;
    return t;
  };
  // The base record already sits on three edges: integrator -1, a fee of 1000000 and an expiry of
  // 2^48 - 1. The row that runs it unchanged proves that all three pass.
  static constexpr auto approve = [] {
    L2ApproveIntegratorTxInfo t;
    t.IntegratorAccountIndex = -1;
    t.MaxPerpsTakerFee = 1000000;
    t.ApprovalExpiry = 281474976710655;
    return t;
  };
  struct Case {
    // Takes no arguments and returns the validation result, so rows of different record types fit
    // in one table.
    Status (*run)();
    const char* want;
  };
  const Case cases[] = {
      {[] {
         // Recipient, amount and fee are all at their highest valid value at once.
         auto t = transfer();
         t.ToAccountIndex = kMaxIndex;
         t.Amount = kMaxAmount;
         t.USDCFee = kMaxAmount;
         return Validate(t);
       },
       ""},
      {[] {
         auto t = transfer();
         t.ToAccountIndex = kMaxIndex + 1;
         return Validate(t);
       },
       "ToAccountIndex should not be larger than 281474976710654"},
      {[] {
         auto t = transfer();
         t.AssetIndex = 63;
         return Validate(t);
       },
       "AssetIndex should not be larger than 62"},
      {[] {
         auto t = transfer();
         t.FromRouteType = 2;
         return Validate(t);
       },
       "RouteType is invalid"},
      {[] {
         auto t = transfer();
         t.ToRouteType = 2;
         return Validate(t);
       },
       "RouteType is invalid"},
      {[] {
         auto t = transfer();
         t.Amount = 0;
         return Validate(t);
       },
       "TransferAmount should be larger than 1"},
      {[] {
         auto t = withdraw();
         t.Amount = kMaxAmount;
         t.RouteType = 1;
         return Validate(t);
       },
       ""},
      {[] {
         auto t = withdraw();
         t.RouteType = 2;
         return Validate(t);
       },
       "RouteType is invalid"},
      {[] {
         auto t = withdraw();
         t.AssetIndex = 0;
         return Validate(t);
       },
       "AssetIndex should not be less than 1"},
      {[] {
         auto t = withdraw();
         // All 64 bits set is the largest unsigned amount. Read as signed it would be -1, so the
         // upper-limit error shows that the comparison is unsigned.
         t.Amount = ~std::uint64_t{0};
         return Validate(t);
       },
       "WithdrawalAmount should not be larger than 1152921504606846975"},
      {[] {
         auto t = pool(L2MintSharesTxInfo{});
         t.PublicPoolIndex = kMaxIndex;
         t.ShareAmount = kMaxAmount;
         return Validate(t);
       },
       ""},
      {[] {
         auto t = pool(L2MintSharesTxInfo{});
         // One below 2^47 falls in the account range and is refused, although the text gives -1 as
         // the lower limit.
         t.PublicPoolIndex = kPool - 1;
         return Validate(t);
       },
       "PublicPoolIndex should not be less than -1"},
      {[] {
         auto t = pool(L2MintSharesTxInfo{});
         t.ShareAmount = 0;
         return Validate(t);
       },
       "PoolMintShareAmount should be larger than 1"},
      {[] {
         auto t = pool(L2BurnSharesTxInfo{});
         t.PublicPoolIndex = kPool - 1;
         return Validate(t);
       },
       "PublicPoolIndex should not be less than -1"},
      {[] {
         auto t = pool(L2BurnSharesTxInfo{});
         t.PublicPoolIndex = kMaxIndex + 1;
         return Validate(t);
       },
       "PublicPoolIndex should not be larger than 281474976710654"},
      {[] {
         auto t = pool(L2BurnSharesTxInfo{});
         t.ShareAmount = kMaxAmount + 1;
         return Validate(t);
       },
       "PoolBurnShareAmount should not be larger than 1152921504606846975"},
      {[] {
         auto t = pool(L2StakeAssetsTxInfo{});
         t.StakingPoolIndex = kMaxIndex;
         t.ShareAmount = kMaxAmount;
         return Validate(t);
       },
       ""},
      {[] {
         auto t = pool(L2StakeAssetsTxInfo{});
         t.StakingPoolIndex = kMaxIndex + 1;
         return Validate(t);
       },
       "StakingPoolIndex should not be larger than 281474976710654"},
      {[] {
         auto t = pool(L2StakeAssetsTxInfo{});
         t.ShareAmount = kMaxAmount + 1;
         return Validate(t);
       },
       "StakeAssetsAmount should not be larger than 1152921504606846975"},
      {[] {
         auto t = pool(L2UnstakeAssetsTxInfo{});
         // Unstaking reports a bad index with the public pool text, whereas staking names
         // StakingPoolIndex. The two texts are not interchangeable.
         t.StakingPoolIndex = kPool - 1;
         return Validate(t);
       },
       "PublicPoolIndex should not be less than -1"},
      {[] {
         auto t = pool(L2UnstakeAssetsTxInfo{});
         t.StakingPoolIndex = kMaxIndex + 1;
         return Validate(t);
       },
       "PublicPoolIndex should not be larger than 281474976710654"},
      {[] {
         auto t = pool(L2UnstakeAssetsTxInfo{});
         t.ShareAmount = 0;
         return Validate(t);
       },
       "UnstakeAssetsAmount should be larger than 1"},
      {[] {
         L2UpdatePublicPoolTxInfo t;
         t.PublicPoolIndex = kMaxIndex + 1;
         return Validate(t);
       },
       "PublicPoolIndex should not be larger than 281474976710654"},
      {[] {
         L2UpdatePublicPoolTxInfo t;
         // An update accepts pool index -1, unlike minting and burning. The fee and the share rate
         // are at their highest valid values in the same record.
         t.PublicPoolIndex = -1;
         t.Status = 1;
         t.OperatorFee = 1000000;
         t.MinOperatorShareRate = 10000;
         return Validate(t);
       },
       ""},
      {[] {
         L2UpdatePublicPoolTxInfo t;
         t.OperatorFee = 1000001;
         return Validate(t);
       },
       "PoolOperatorFee should be larger than 0 and not larger than 1000000"},
      {[] {
         L2UpdatePublicPoolTxInfo t;
         t.MinOperatorShareRate = 10001;
         return Validate(t);
       },
       "PoolMinOperatorShareRate should not be larger than 10000"},
      {[] {
         auto t = modify();
         t.MarketIndex = 255;
         return Validate(t);
       },
       "MarketIndex is not valid"},
      {[] {
         auto t = modify();
         // A modify order may have a base amount of 0, as in its base record, but not a negative
         // one.
         t.BaseAmount = -1;
         return Validate(t);
       },
       "BaseAmount should not be less than 1"},
      {[] {
         auto t = modify();
         t.BaseAmount = 281474976710656;
         return Validate(t);
       },
       "BaseAmount should not be larger than 281474976710655"},
      {[] {
         auto t = modify();
         t.Price = 0;
         return Validate(t);
       },
       "OrderPrice should not be less than 1"},
      {[] {
         L2CancelOrderTxInfo t;
         t.MarketIndex = 281474976710656;
         t.Index = 1;
         return Validate(t);
       },
       "MarketIndex is not valid"},
      {[] {
         L2UpdateMarginTxInfo t;
         t.MarketIndex = 255;
         t.USDCAmount = 1;
         return Validate(t);
       },
       "MarketIndex is not valid"},
      {[] {
         L2UpdateMarginTxInfo t;
         // Market 0 is the default here and is accepted, so the direction of 2 is the only fault.
         t.USDCAmount = 1;
         t.Direction = 2;
         return Validate(t);
       },
       "Margin movement direction is not valid"},
      {[] {
         L2UpdateLeverageTxInfo t;
         t.MarketIndex = 255;
         t.InitialMarginFraction = 1;
         return Validate(t);
       },
       "MarketIndex is not valid"},
      {[] {
         L2UpdateLeverageTxInfo t;
         t.InitialMarginFraction = 10000;
         t.MarginMode = 1;
         return Validate(t);
       },
       ""},
      {[] {
         L2CreateStakingPoolTxInfo t;
         t.InitialTotalShares = 10000000000;
         // The share count is at its valid minimum of 10^10, which leaves the API key as the only
         // fault.
         t.ApiKeyIndex = 255;
         return Validate(t);
       },
       "ApiKeyIndex should not be larger than 254"},
      {[] {
         L2CreateStakingPoolTxInfo t;
         t.InitialTotalShares = 10000000000;
         t.MinOperatorShareRate = 10001;
         return Validate(t);
       },
       "PoolMinOperatorShareRate should not be larger than 10000"},
      {[] {
         L2CreateStakingPoolTxInfo t;
         // Only account 0 may create a staking pool. Index 1 is in the ordinary account range and
         // is refused by this extra rule.
         t.AccountIndex = 1;
         t.InitialTotalShares = 10000000000;
         return Validate(t);
       },
       "AccountIndex must be the treasury account index 0"},
      {[] {
         L2UpdateAccountConfigTxInfo t;
         t.AccountTradingMode = 2;
         return Validate(t);
       },
       "AccountTradingMode is invalid"},
      {[] {
         L2UpdateAccountAssetConfigTxInfo t;
         t.AssetIndex = 1;
         t.AssetMarginMode = 2;
         return Validate(t);
       },
       "MarginMode is not valid"},
      {[] {
         L2UpdateAccountAssetConfigTxInfo t;
         t.AssetIndex = 0;
         return Validate(t);
       },
       "AssetIndex should not be less than 1"},
      {[] { return Validate(approve()); }, ""},
      {[] {
         auto t = approve();
         t.IntegratorAccountIndex = -2;
         return Validate(t);
       },
       "IntegratorAccountIndex should not be less than -1"},
      {[] {
         auto t = approve();
         t.MaxSpotMakerFee = 1000001;
         return Validate(t);
       },
       "MarketFee should not be larger than 1000000"},
      {[] {
         auto t = approve();
         t.ApprovalExpiry = 281474976710656;
         return Validate(t);
       },
       "ApprovalExpiry is invalid"},
  };
  // Many rows expect the same text, so the failure output gives the row's position, counted from
  // 0.
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(cases[i].run().error, cases[i].want) << "row " << i;
}

// Compares the whole string, so the order of the keys, the nesting of the order and the null for
// absent attributes are all fixed.
TEST(TxJsonTest, CreateOrderLayout) {
  L2CreateOrderTxInfo tx;
  tx.AccountIndex = 12;
  tx.ApiKeyIndex = 4;
  tx.OrderInfo = limit_order();
  tx.ExpiredAt = 1700000599000;
  tx.Nonce = 3;
  // 80 bytes are 26 groups of three and two left over. The groups give 104 slashes, and the rest
  // gives two more slashes, an 8 and one padding sign, hence 106 slashes before "8=".
  tx.Sig.assign(80, 0xFF);
  // The hash is set to show that it stays out of the JSON.
  tx.SignedHash = "never serialised";
  EXPECT_EQ(
      ToJson(tx),
      "{\"AccountIndex\":12,\"ApiKeyIndex\":4,\"OrderInfo\":{\"MarketIndex\":1,\"ClientOrderIndex\":7,"
      "\"BaseAmount\":100,\"Price\":2000,\"IsAsk\":0,\"Type\":0,\"TimeInForce\":1,\"ReduceOnly\":0,"
      "\"TriggerPrice\":0,\"OrderExpiry\":1000},\"ExpiredAt\":1700000599000,\"Nonce\":3,\"Sig\":\"" +
          std::string(106, '/') + "8=\",\"L2TxAttributes\":null}");
  // Given as 5, 4, 1 but written as 1, 4, 5, with the ids turned into string keys.
  tx.L2TxAttributes = {{5, 7}, {4, 1}, {1, 281474976710654}};
  const std::string json = ToJson(tx);
  EXPECT_NE(json.find("\"L2TxAttributes\":{\"1\":281474976710654,\"4\":1,\"5\":7}}"),
            std::string::npos)
      << json;
}

TEST(TxJsonTest, TransferWithdrawAndChangePubKey) {
  L2TransferTxInfo t;
  t.AccountIndex = 1;
  t.ToAccountIndex = -1;
  t.AssetIndex = 2;
  t.Amount = 5;
  // The memo is written as an array of 32 numbers and not as base64 like the signature, so one set
  // byte gives 255 and 31 zeros.
  t.Memo[0] = 255;
  t.L1Sig = "0x<sig>\n";
  const std::string tj = ToJson(t);
  std::string memo = "[255";
  for (int i = 1; i < 32; ++i) memo += ",0";
  memo += "]";
  EXPECT_EQ(
      tj,
      "{\"FromAccountIndex\":1,\"ApiKeyIndex\":0,\"ToAccountIndex\":-1,\"AssetIndex\":2,\"FromRouteType\":0,"
      "\"ToRouteType\":0,\"Amount\":5,\"USDCFee\":0,\"Memo\":" +
          memo +
          ",\"ExpiredAt\":0,\"Nonce\":0,\"Sig\":null,\"L1Sig\":\"0x\\u003csig\\u003e\\n\",\"L2TxAttributes\":null}");

  L2WithdrawTxInfo w;
  // The largest 64-bit unsigned value must print in full; a signed conversion would print -1.
  w.Amount = 18446744073709551615ull;
  EXPECT_NE(
      ToJson(w).find(
          "{\"FromAccountIndex\":0,\"ApiKeyIndex\":0,\"AssetIndex\":0,\"RouteType\":0,\"Amount\":18446744073709551615,"),
      std::string::npos);

  L2ChangePubKeyTxInfo k;
  // Three bytes are no valid key, but serialising does not check the length. They encode to AQID
  // without padding.
  k.PubKey = {1, 2, 3};
  k.L1Sig = "s";
  EXPECT_EQ(
      ToJson(k),
      "{\"AccountIndex\":0,\"ApiKeyIndex\":0,\"PubKey\":\"AQID\",\"L1Sig\":\"s\",\"ExpiredAt\":0,"
      "\"Nonce\":0,\"Sig\":null,\"L2TxAttributes\":null}");

  L2CreateGroupedOrdersTxInfo g;
  g.GroupingType = 1;
  // Two orders are enough to check the comma between array items and that each item starts again
  // at MarketIndex.
  g.Orders = {limit_order(), limit_order()};
  const std::string gj = ToJson(g);
  EXPECT_NE(gj.find("\"GroupingType\":1,\"Orders\":[{\"MarketIndex\":1,"), std::string::npos) << gj;
  EXPECT_NE(gj.find("\"OrderExpiry\":1000},{\"MarketIndex\":1,"), std::string::npos) << gj;
}

// Lengths 0 to 6 go twice through each remainder of three: one byte left over gives two padding
// signs, two give one, and none gives no padding.
TEST(Base64Test, Rfc4648Vectors) {
  const std::pair<const char*, const char*> v[] = {{"", ""},
                                                   {"f", "Zg=="},
                                                   {"fo", "Zm8="},
                                                   {"foo", "Zm9v"},
                                                   {"foob", "Zm9vYg=="},
                                                   {"fooba", "Zm9vYmE="},
                                                   {"foobar", "Zm9vYmFy"}};
  for (const auto& [in, out] : v) {
    const std::string s(in);
    EXPECT_EQ(Base64Encode(std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size())),
              out);
  }
}

TEST(JsonWriterTest, StringEscapes) {
  std::string out;
  append_json_string(out, std::string("a\"b\\c\x01\t<>&\xE2\x80\xA8\xC3\xA9\xFF", 16));
  EXPECT_EQ(out, "\"a\\\"b\\\\c\\u0001\\t\\u003c\\u003e\\u0026\\u2028\xC3\xA9\\ufffd\"");
}

}  // namespace
}  // namespace quarvel::signer::tx
