// The tx_info JSON text: PascalCase members in declaration order, byte slices as Base64, the memo
// as an array of numbers, attributes keyed by their decimal ids in ascending order (null when none).
#include <string>

#include "base64.h"
#include "json_writer.h"
#include "tx_info.h"

namespace quarvel::signer::tx {

namespace {

void bytes(JsonWriter& w, const char* name, const std::vector<std::uint8_t>& b) {
  w.key(name);
  if (b.empty())
    w.null();
  else
    w.value(Base64Encode(b));
}

void head(JsonWriter& w, const TxBase& tx, const char* accountName = "AccountIndex") {
  w.begin_object();
  w.member(accountName, tx.AccountIndex);
  w.member("ApiKeyIndex", static_cast<std::uint32_t>(tx.ApiKeyIndex));
}

// ExpiredAt, Nonce, Sig, [L1Sig], L2TxAttributes, and the closing brace.
std::string tail(JsonWriter& w, const TxBase& tx, const std::string* l1Sig = nullptr) {
  w.member("ExpiredAt", tx.ExpiredAt);
  w.member("Nonce", tx.Nonce);
  bytes(w, "Sig", tx.Sig);
  if (l1Sig) w.member("L1Sig", *l1Sig);
  w.key("L2TxAttributes");
  if (tx.L2TxAttributes.empty()) {
    w.null();
  } else {
    w.begin_object();
    for (const auto& [id, value] : tx.L2TxAttributes) w.member(std::to_string(id), value);
    w.end_object();
  }
  w.end_object();
  return w.take();
}

template <typename T>
void u(JsonWriter& w, const char* name, T v) {
  w.member(name, static_cast<std::uint64_t>(v));
}

template <typename T>
void s(JsonWriter& w, const char* name, T v) {
  w.member(name, static_cast<std::int64_t>(v));
}

void order(JsonWriter& w, const OrderInfo& o) {
  w.begin_object();
  s(w, "MarketIndex", o.MarketIndex);
  s(w, "ClientOrderIndex", o.ClientOrderIndex);
  s(w, "BaseAmount", o.BaseAmount);
  u(w, "Price", o.Price);
  u(w, "IsAsk", o.IsAsk);
  u(w, "Type", o.Type);
  u(w, "TimeInForce", o.TimeInForce);
  u(w, "ReduceOnly", o.ReduceOnly);
  u(w, "TriggerPrice", o.TriggerPrice);
  s(w, "OrderExpiry", o.OrderExpiry);
  w.end_object();
}

}  // namespace

std::string ToJson(const L2ChangePubKeyTxInfo& tx) {
  JsonWriter w;
  head(w, tx);
  bytes(w, "PubKey", tx.PubKey);
  w.member("L1Sig", tx.L1Sig);
  return tail(w, tx);
}

std::string ToJson(const L2CreateSubAccountTxInfo& tx) {
  JsonWriter w;
  head(w, tx);
  return tail(w, tx);
}

std::string ToJson(const L2CreatePublicPoolTxInfo& tx) {
  JsonWriter w;
  head(w, tx);
  s(w, "OperatorFee", tx.OperatorFee);
  s(w, "InitialTotalShares", tx.InitialTotalShares);
  u(w, "MinOperatorShareRate", tx.MinOperatorShareRate);
  return tail(w, tx);
}

std::string ToJson(const L2UpdatePublicPoolTxInfo& tx) {
  JsonWriter w;
  head(w, tx);
  s(w, "PublicPoolIndex", tx.PublicPoolIndex);
  u(w, "Status", tx.Status);
  s(w, "OperatorFee", tx.OperatorFee);
  u(w, "MinOperatorShareRate", tx.MinOperatorShareRate);
  return tail(w, tx);
}

std::string ToJson(const L2TransferTxInfo& tx) {
  JsonWriter w;
  head(w, tx, "FromAccountIndex");
  s(w, "ToAccountIndex", tx.ToAccountIndex);
  s(w, "AssetIndex", tx.AssetIndex);
  u(w, "FromRouteType", tx.FromRouteType);
  u(w, "ToRouteType", tx.ToRouteType);
  s(w, "Amount", tx.Amount);
  s(w, "USDCFee", tx.USDCFee);
  w.key("Memo").begin_array();
  for (std::uint8_t b : tx.Memo) w.value(static_cast<std::uint32_t>(b));
  w.end_array();
  return tail(w, tx, &tx.L1Sig);
}

std::string ToJson(const L2WithdrawTxInfo& tx) {
  JsonWriter w;
  head(w, tx, "FromAccountIndex");
  s(w, "AssetIndex", tx.AssetIndex);
  u(w, "RouteType", tx.RouteType);
  u(w, "Amount", tx.Amount);
  return tail(w, tx);
}

std::string ToJson(const L2CreateOrderTxInfo& tx) {
  JsonWriter w;
  head(w, tx);
  w.key("OrderInfo");
  order(w, tx.OrderInfo);
  return tail(w, tx);
}

std::string ToJson(const L2CancelOrderTxInfo& tx) {
  JsonWriter w;
  head(w, tx);
  s(w, "MarketIndex", tx.MarketIndex);
  s(w, "Index", tx.Index);
  return tail(w, tx);
}

std::string ToJson(const L2CancelAllOrdersTxInfo& tx) {
  JsonWriter w;
  head(w, tx);
  u(w, "TimeInForce", tx.TimeInForce);
  s(w, "Time", tx.Time);
  return tail(w, tx);
}

std::string ToJson(const L2ModifyOrderTxInfo& tx) {
  JsonWriter w;
  head(w, tx);
  s(w, "MarketIndex", tx.MarketIndex);
  s(w, "Index", tx.Index);
  s(w, "BaseAmount", tx.BaseAmount);
  u(w, "Price", tx.Price);
  u(w, "TriggerPrice", tx.TriggerPrice);
  return tail(w, tx);
}

std::string ToJson(const L2MintSharesTxInfo& tx) {
  JsonWriter w;
  head(w, tx);
  s(w, "PublicPoolIndex", tx.PublicPoolIndex);
  s(w, "ShareAmount", tx.ShareAmount);
  return tail(w, tx);
}

std::string ToJson(const L2BurnSharesTxInfo& tx) {
  JsonWriter w;
  head(w, tx);
  s(w, "PublicPoolIndex", tx.PublicPoolIndex);
  s(w, "ShareAmount", tx.ShareAmount);
  return tail(w, tx);
}

std::string ToJson(const L2UpdateLeverageTxInfo& tx) {
  JsonWriter w;
  head(w, tx);
  s(w, "MarketIndex", tx.MarketIndex);
  u(w, "InitialMarginFraction", tx.InitialMarginFraction);
  u(w, "MarginMode", tx.MarginMode);
  return tail(w, tx);
}

std::string ToJson(const L2CreateGroupedOrdersTxInfo& tx) {
  JsonWriter w;
  head(w, tx);
  u(w, "GroupingType", tx.GroupingType);
  w.key("Orders").begin_array();
  for (const auto& o : tx.Orders) order(w, o);
  w.end_array();
  return tail(w, tx);
}

std::string ToJson(const L2UpdateMarginTxInfo& tx) {
  JsonWriter w;
  head(w, tx);
  s(w, "MarketIndex", tx.MarketIndex);
  s(w, "USDCAmount", tx.USDCAmount);
  u(w, "Direction", tx.Direction);
  return tail(w, tx);
}

std::string ToJson(const L2CreateStakingPoolTxInfo& tx) {
  JsonWriter w;
  head(w, tx);
  s(w, "InitialTotalShares", tx.InitialTotalShares);
  u(w, "MinOperatorShareRate", tx.MinOperatorShareRate);
  return tail(w, tx);
}

std::string ToJson(const L2StakeAssetsTxInfo& tx) {
  JsonWriter w;
  head(w, tx);
  s(w, "StakingPoolIndex", tx.StakingPoolIndex);
  s(w, "ShareAmount", tx.ShareAmount);
  return tail(w, tx);
}

std::string ToJson(const L2UnstakeAssetsTxInfo& tx) {
  JsonWriter w;
  head(w, tx);
  s(w, "StakingPoolIndex", tx.StakingPoolIndex);
  s(w, "ShareAmount", tx.ShareAmount);
  return tail(w, tx);
}

std::string ToJson(const L2UpdateAccountConfigTxInfo& tx) {
  JsonWriter w;
  head(w, tx);
  u(w, "AccountTradingMode", tx.AccountTradingMode);
  return tail(w, tx);
}

std::string ToJson(const L2UpdateAccountAssetConfigTxInfo& tx) {
  JsonWriter w;
  head(w, tx);
  s(w, "AssetIndex", tx.AssetIndex);
  u(w, "AssetMarginMode", tx.AssetMarginMode);
  return tail(w, tx);
}

std::string ToJson(const L2ApproveIntegratorTxInfo& tx) {
  JsonWriter w;
  head(w, tx);
  s(w, "IntegratorAccountIndex", tx.IntegratorAccountIndex);
  u(w, "MaxPerpsTakerFee", tx.MaxPerpsTakerFee);
  u(w, "MaxPerpsMakerFee", tx.MaxPerpsMakerFee);
  u(w, "MaxSpotTakerFee", tx.MaxSpotTakerFee);
  u(w, "MaxSpotMakerFee", tx.MaxSpotMakerFee);
  s(w, "ApprovalExpiry", tx.ApprovalExpiry);
  return tail(w, tx, &tx.L1Sig);
}

}  // namespace quarvel::signer::tx
