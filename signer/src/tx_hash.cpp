// The field elements each kind feeds to the signed hash, and the attribute aggregation.
#include <array>

#include "poseidon2.h"
#include "tx_info.h"

namespace quarvel::signer::tx {

namespace {

void push(std::vector<Fp>& e, std::int64_t v) { e.push_back(Element(v)); }
void push(std::vector<Fp>& e, std::uint64_t v) { e.push_back(Element(v)); }
void push_small(std::vector<Fp>& e, std::uint32_t v) { e.push_back(Element(static_cast<std::uint64_t>(v))); }
// An i16 enters sign-extended to 64 bits.
void push_i16(std::vector<Fp>& e, std::int16_t v) { e.push_back(Element(static_cast<std::int64_t>(v))); }

// An amount as its low 32 bits and its high 32 bits (logical shift).
void push_split(std::vector<Fp>& e, std::uint64_t v) {
  push(e, static_cast<std::uint64_t>(v & 0xFFFFFFFFu));
  push(e, v >> 32);
}

void push_order(std::vector<Fp>& e, const OrderInfo& o) {
  push(e, o.MarketIndex);
  push(e, o.ClientOrderIndex);
  push(e, o.BaseAmount);
  push_small(e, o.Price);
  push_small(e, o.IsAsk);
  push_small(e, o.Type);
  push_small(e, o.TimeInForce);
  push_small(e, o.ReduceOnly);
  push_small(e, o.TriggerPrice);
  push(e, o.OrderExpiry);
}

}  // namespace

Result<Gfp5> AttributesHash(const L2TxAttributes& attrs) {
  std::array<Fp, 8> slots{};
  std::size_t n = 0;
  for (const auto& [id, value] : attrs) {  // ascending ids
    if (IsNilAttribute(id, value)) continue;
    if (n == 4) return Result<Gfp5>::Err("too many attributes, should not be larger than 4");
    slots[2 * n] = Element(static_cast<std::uint64_t>(id));
    slots[2 * n + 1] = Element(value);
    ++n;
  }
  return Result<Gfp5>::Ok(HashToQuinticExtension(slots));
}

Result<Gfp5> FinishHash(const std::vector<Fp>& elements, const L2TxAttributes& attrs) {
  const Gfp5 h = HashToQuinticExtension(elements);
  bool any = false;
  for (const auto& [id, value] : attrs) any = any || !IsNilAttribute(id, value);
  if (!any) return Result<Gfp5>::Ok(h);
  Result<Gfp5> a = AttributesHash(attrs);
  if (!a) return Result<Gfp5>::Err("failed to compute attributes hash. error: " + a.error());
  std::array<Fp, 10> both{};
  for (int i = 0; i < 5; ++i) {
    both[i] = h.c[i];
    both[5 + i] = a.value().c[i];
  }
  return Result<Gfp5>::Ok(HashToQuinticExtension(both));
}

Status AppendOwnElements(const L2ChangePubKeyTxInfo& tx, std::vector<Fp>& e) {
  Result<Gfp5> pk = Gfp5FromBytes(tx.PubKey);
  if (!pk) return Status::Err("PubKey is invalid");
  for (const Fp& limb : pk.value().c) e.push_back(limb);
  return Status::Ok();
}

Status AppendOwnElements(const L2CreateSubAccountTxInfo&, std::vector<Fp>&) { return Status::Ok(); }

Status AppendOwnElements(const L2CreatePublicPoolTxInfo& tx, std::vector<Fp>& e) {
  push(e, tx.OperatorFee);
  push(e, tx.InitialTotalShares);
  push_small(e, tx.MinOperatorShareRate);
  return Status::Ok();
}

Status AppendOwnElements(const L2UpdatePublicPoolTxInfo& tx, std::vector<Fp>& e) {
  push(e, tx.PublicPoolIndex);
  push_small(e, tx.Status);
  push(e, tx.OperatorFee);
  push_small(e, tx.MinOperatorShareRate);
  return Status::Ok();
}

// The memo is not hashed.
Status AppendOwnElements(const L2TransferTxInfo& tx, std::vector<Fp>& e) {
  push(e, tx.ToAccountIndex);
  push_i16(e, tx.AssetIndex);
  push_small(e, tx.FromRouteType);
  push_small(e, tx.ToRouteType);
  push_split(e, static_cast<std::uint64_t>(tx.Amount));
  push_split(e, static_cast<std::uint64_t>(tx.USDCFee));
  return Status::Ok();
}

Status AppendOwnElements(const L2WithdrawTxInfo& tx, std::vector<Fp>& e) {
  push_i16(e, tx.AssetIndex);
  push_small(e, tx.RouteType);
  push_split(e, tx.Amount);
  return Status::Ok();
}

Status AppendOwnElements(const L2CreateOrderTxInfo& tx, std::vector<Fp>& e) {
  push_order(e, tx.OrderInfo);
  return Status::Ok();
}

Status AppendOwnElements(const L2CancelOrderTxInfo& tx, std::vector<Fp>& e) {
  push(e, tx.MarketIndex);
  push(e, tx.Index);
  return Status::Ok();
}

Status AppendOwnElements(const L2CancelAllOrdersTxInfo& tx, std::vector<Fp>& e) {
  push_small(e, tx.TimeInForce);
  push(e, tx.Time);
  return Status::Ok();
}

Status AppendOwnElements(const L2ModifyOrderTxInfo& tx, std::vector<Fp>& e) {
  push(e, tx.MarketIndex);
  push(e, tx.Index);
  push(e, tx.BaseAmount);
  push_small(e, tx.Price);
  push_small(e, tx.TriggerPrice);
  return Status::Ok();
}

Status AppendOwnElements(const L2MintSharesTxInfo& tx, std::vector<Fp>& e) {
  push(e, tx.PublicPoolIndex);
  push(e, tx.ShareAmount);
  return Status::Ok();
}

Status AppendOwnElements(const L2BurnSharesTxInfo& tx, std::vector<Fp>& e) {
  push(e, tx.PublicPoolIndex);
  push(e, tx.ShareAmount);
  return Status::Ok();
}

Status AppendOwnElements(const L2UpdateLeverageTxInfo& tx, std::vector<Fp>& e) {
  push(e, tx.MarketIndex);
  push_small(e, tx.InitialMarginFraction);
  push_small(e, tx.MarginMode);
  return Status::Ok();
}

// The grouping type, then the orders digest: each order's HashNoPad folded with HashNToOne.
Status AppendOwnElements(const L2CreateGroupedOrdersTxInfo& tx, std::vector<Fp>& e) {
  push_small(e, tx.GroupingType);
  HashOut running{};
  std::vector<Fp> fields;
  fields.reserve(10);
  for (std::size_t i = 0; i < tx.Orders.size(); ++i) {
    fields.clear();
    push_order(fields, tx.Orders[i]);
    const HashOut d = HashNoPad(fields);
    if (i == 0) {
      running = d;
    } else {
      const std::array<HashOut, 2> pair{running, d};
      running = HashNToOne(pair);
    }
  }
  for (const Fp& x : running) e.push_back(x);
  return Status::Ok();
}

// The amount's low 32 bits, then the amount shifted right by 32 with sign extension.
Status AppendOwnElements(const L2UpdateMarginTxInfo& tx, std::vector<Fp>& e) {
  push(e, tx.MarketIndex);
  push(e, static_cast<std::uint64_t>(static_cast<std::uint64_t>(tx.USDCAmount) & 0xFFFFFFFFu));
  push(e, tx.USDCAmount >> 32);
  push_small(e, tx.Direction);
  return Status::Ok();
}

Status AppendOwnElements(const L2CreateStakingPoolTxInfo& tx, std::vector<Fp>& e) {
  push(e, tx.InitialTotalShares);
  push_small(e, tx.MinOperatorShareRate);
  return Status::Ok();
}

Status AppendOwnElements(const L2StakeAssetsTxInfo& tx, std::vector<Fp>& e) {
  push(e, tx.StakingPoolIndex);
  push(e, tx.ShareAmount);
  return Status::Ok();
}

Status AppendOwnElements(const L2UnstakeAssetsTxInfo& tx, std::vector<Fp>& e) {
  push(e, tx.StakingPoolIndex);
  push(e, tx.ShareAmount);
  return Status::Ok();
}

Status AppendOwnElements(const L2UpdateAccountConfigTxInfo& tx, std::vector<Fp>& e) {
  push_small(e, tx.AccountTradingMode);
  return Status::Ok();
}

Status AppendOwnElements(const L2UpdateAccountAssetConfigTxInfo& tx, std::vector<Fp>& e) {
  push_i16(e, tx.AssetIndex);
  push_small(e, tx.AssetMarginMode);
  return Status::Ok();
}

Status AppendOwnElements(const L2ApproveIntegratorTxInfo& tx, std::vector<Fp>& e) {
  push(e, tx.IntegratorAccountIndex);
  push_small(e, tx.MaxPerpsTakerFee);
  push_small(e, tx.MaxPerpsMakerFee);
  push_small(e, tx.MaxSpotTakerFee);
  push_small(e, tx.MaxSpotMakerFee);
  push(e, tx.ApprovalExpiry);
  return Status::Ok();
}

}  // namespace quarvel::signer::tx
