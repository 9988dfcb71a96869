#include "api.h"

#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

#include "json_writer.h"
#include "keys.h"
#include "schnorr.h"
#include "secure_wipe.h"
#include "texts.h"
#include "tx_info.h"

namespace quarvel::signer::api {

using namespace quarvel::signer::tx;

std::int64_t system_clock_ms() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::string error_json(std::string_view text) {
  JsonWriter w;
  w.begin_object().member("error", text).end_object();
  return w.take();
}

namespace {

constexpr std::int64_t kDefaultExpiryMs = 599000;              // a transaction lives ten minutes less one second
constexpr std::int64_t kDefaultOrderExpiryMs = 2419200000;     // 28 days
constexpr std::uint64_t kMaxUint32 = 4294967295u;

struct QuarvelClient {
  std::uint32_t chainId = 0;
  std::int64_t accountIndex = 0;
  std::uint8_t apiKeyIndex = 0;
  std::unique_ptr<KeyManager> keyManager;  // wipes its scalar when destroyed
  bool skipNonce = false;
};

using ClientIdentity = std::tuple<std::int64_t, std::uint32_t, std::uint8_t>;  // account, chain, API key

struct TransactOpts {
  std::optional<std::int64_t> FromAccountIndex;
  std::optional<std::uint8_t> ApiKeyIndex;
  std::int64_t ExpiredAt = 0;
  std::int64_t Nonce = 0;
  bool DryRun = false;
  bool SkipNonce = false;
  std::optional<std::int64_t> CancelAllPublicMarketIndex;
  std::optional<std::int64_t> IntegratorAccountIndex;
  std::optional<std::uint32_t> IntegratorTakerFee;
  std::optional<std::uint32_t> IntegratorMakerFee;
};

std::string client_missing(std::int64_t account) {
  return error_json("client is not created for the account index " + std::to_string(account));
}

// Decimal text readers of the order and pool arguments. Out-of-range values are argument errors.
std::int64_t read_i64_text(ArgReader& r, const char* name) {
  const std::string text = r.text();
  if (r.failed()) return 0;
  std::int64_t v = 0;
  switch (parse_i64_decimal(text, v)) {
    case DecimalError::None:
      return v;
    case DecimalError::NotInteger:
      r.fail_text(std::string(name) + " is not an integer");
      return 0;
    case DecimalError::OutOfRange:
      r.fail("int64 overflow");
      return 0;
  }
  return 0;
}

std::uint32_t read_u32_text(ArgReader& r, const char* name) {
  const std::string text = r.text();
  if (r.failed()) return 0;
  std::int64_t v = 0;
  switch (parse_i64_decimal(text, v)) {
    case DecimalError::None:
      if (v < 0 || static_cast<std::uint64_t>(v) > kMaxUint32) {
        r.fail("uint32 overflow");
        return 0;
      }
      return static_cast<std::uint32_t>(v);
    case DecimalError::NotInteger:
      r.fail_text(std::string(name) + " is not an integer");
      return 0;
    case DecimalError::OutOfRange:
      r.fail("uint32 overflow");
      return 0;
  }
  return 0;
}

// A canonical positive unsigned 64-bit decimal: 1 to 20 digits, no leading zero.
std::uint64_t read_asset_amount(ArgReader& r) {
  const std::string text = r.text();
  if (r.failed()) return 0;
  bool canonical = !text.empty() && text.size() <= 20 && text[0] != '0';
  for (char c : text) canonical = canonical && c >= '0' && c <= '9';
  if (!canonical) {
    r.fail_text("assetAmount must be a canonical positive uint64");
    return 0;
  }
  std::uint64_t v = 0;
  for (char c : text) {
    const auto d = static_cast<std::uint64_t>(c - '0');
    if (v > (UINT64_MAX - d) / 10) {
      r.fail_text("assetAmount exceeds uint64");
      return 0;
    }
    v = v * 10 + d;
  }
  return v;
}

// The ten order arguments: marketIndex ... orderExpiry.
OrderInfo read_order(ArgReader& r) {
  OrderInfo o;
  o.MarketIndex = r.integer();
  o.ClientOrderIndex = r.integer();
  o.BaseAmount = read_i64_text(r, "baseAmount");
  o.Price = read_u32_text(r, "price");
  o.IsAsk = r.u8();
  o.Type = r.u8();
  o.TimeInForce = r.u8();
  o.ReduceOnly = r.u8();
  o.TriggerPrice = read_u32_text(r, "triggerPrice");
  o.OrderExpiry = r.integer();
  return o;
}

// The optional integrator triple after the nonce.
void read_integrator(ArgReader& r, TransactOpts& opts) {
  if (r.has_optional()) opts.IntegratorAccountIndex = r.integer(); else r.skip();
  if (r.has_optional()) opts.IntegratorTakerFee = r.u32(); else r.skip();
  if (r.has_optional()) opts.IntegratorMakerFee = r.u32(); else r.skip();
}

}  // namespace

struct Module::State {
  Clock clock;
  std::map<ClientIdentity, std::unique_ptr<QuarvelClient>> identities;
  std::map<std::int64_t, QuarvelClient*> current;

  using Handler = std::string (State::*)(ArgReader&);

  std::int64_t now_ms() const { return clock(); }

  QuarvelClient* client_for(std::int64_t account) {
    auto it = current.find(account);
    return it == current.end() ? nullptr : it->second;
  }

  // Step 4 of the signing flow: defaults of the per-call options.
  void fill_defaults(const QuarvelClient& c, TransactOpts& opts) const {
    if (opts.ExpiredAt == 0) opts.ExpiredAt = now_ms() + kDefaultExpiryMs;
    if (!opts.FromAccountIndex) opts.FromAccountIndex = c.accountIndex;
    if (!opts.ApiKeyIndex) opts.ApiKeyIndex = c.apiKeyIndex;
    if (c.skipNonce) opts.SkipNonce = true;
  }

  static void apply_opts(const TransactOpts& opts, TxBase& tx) {
    tx.AccountIndex = *opts.FromAccountIndex;
    tx.ApiKeyIndex = *opts.ApiKeyIndex;
    tx.ExpiredAt = opts.ExpiredAt;
    tx.Nonce = opts.Nonce;
    if (opts.SkipNonce) tx.L2TxAttributes[AttrSkipNonce] = 1;
    if (opts.CancelAllPublicMarketIndex && *opts.CancelAllPublicMarketIndex != kNilCancelAllMarketIndex)
      tx.L2TxAttributes[AttrCancelAllMarketIndex] = *opts.CancelAllPublicMarketIndex;
    if (opts.IntegratorAccountIndex) tx.L2TxAttributes[AttrIntegratorAccountIndex] = *opts.IntegratorAccountIndex;
    if (opts.IntegratorTakerFee) tx.L2TxAttributes[AttrIntegratorTakerFee] = *opts.IntegratorTakerFee;
    if (opts.IntegratorMakerFee) tx.L2TxAttributes[AttrIntegratorMakerFee] = *opts.IntegratorMakerFee;
  }

  // Steps 4 to 7: options, validation, hash, signature. Returns an error text, empty on success.
  template <typename T>
  std::string build(const QuarvelClient& c, TransactOpts opts, T& tx) {
    fill_defaults(c, opts);
    apply_opts(opts, tx);
    if (Status s = Validate(tx); !s) return s.error;
    Result<Gfp5> hash = Hash(tx, c.chainId);
    if (!hash) return hash.error();
    const auto hashBytes = Gfp5ToBytes(hash.value());
    auto sig = c.keyManager->Sign(hashBytes);
    if (!sig) return sig.error();
    tx.Sig.assign(sig.value().begin(), sig.value().end());
    tx.SignedHash = HexLower(hashBytes);
    if constexpr (std::is_same_v<T, L2ChangePubKeyTxInfo>) {
      bool zero = true;
      for (std::uint8_t b : tx.PubKey) zero = zero && b == 0;
      if (!zero) {
        const auto pk = c.keyManager->PubKeyBytes();
        if (Status v = VerifyBytes(pk, hashBytes, tx.Sig); !v) return "failed to validate signature. error: " + v.error;
      }
    }
    return {};
  }

  template <typename T>
  std::string sign(const QuarvelClient& c, const TransactOpts& opts, T& tx) {
    if (std::string e = build(c, opts, tx); !e.empty()) return error_json(e);
    JsonWriter w;
    w.begin_object().member("txHash", tx.SignedHash).member("txInfo", ToJson(tx)).end_object();
    return w.take();
  }

  // The common shape of a signing call: the account's client, the kind's own arguments (`read`),
  // the nonce, then validation, hash and signature.
  template <typename T, typename Read>
  std::string sign_simple(ArgReader& r, Read read) {
    std::string error;
    QuarvelClient* c = begin(r, error);
    if (!c) return error;
    T tx;
    read(tx);
    TransactOpts opts;
    opts.Nonce = r.integer();
    if (r.failed()) return error_json(r.error());
    return sign(*c, opts, tx);
  }

  // The unsigned transaction's wallet-signature body (the "get...Transaction" calls).
  template <typename T>
  std::string l1_body(const QuarvelClient& c, const TransactOpts& opts, T& tx) {
    if (std::string e = build(c, opts, tx); !e.empty()) return error_json(e);
    JsonWriter w;
    w.begin_object()
        .member("success", true)
        .member("pubKeySuccess", true)
        .member("body", GetL1SignatureBody(tx, c.chainId))
        .end_object();
    return w.take();
  }

  // Reads the account index and finds its current client (step 1 of the signing flow).
  QuarvelClient* begin(ArgReader& r, std::string& error) {
    const std::int64_t account = r.integer();
    if (r.failed()) {
      error = error_json(r.error());
      return nullptr;
    }
    QuarvelClient* c = client_for(account);
    if (!c) error = client_missing(account);
    return c;
  }

  // Key registration (kind 8) of a client: the client's key, or 40 zero bytes for a revocation.
  std::string change_pub_key(const QuarvelClient& c, std::int64_t nonce, std::uint8_t apiKeyIndex, bool revoke,
                             const std::string& l1Sig, L2ChangePubKeyTxInfo& tx) {
    TransactOpts opts;
    opts.Nonce = nonce;
    opts.ApiKeyIndex = apiKeyIndex;
    if (revoke) {
      tx.PubKey.assign(kPublicKeySize, 0);
    } else {
      const auto pk = c.keyManager->PubKeyBytes();
      tx.PubKey.assign(pk.begin(), pk.end());
    }
    tx.L1Sig = l1Sig;
    return build(c, opts, tx);
  }

  // ---- clients ----

  std::string create_client_common(std::unique_ptr<KeyManager> key, std::uint32_t chainId, std::int64_t account,
                                   std::int64_t nonce, std::uint8_t apiKeyIndex, bool skipNonce) {
    auto client = std::make_unique<QuarvelClient>();
    client->chainId = chainId;
    client->accountIndex = account;
    client->apiKeyIndex = apiKeyIndex;
    client->keyManager = std::move(key);
    client->skipNonce = skipNonce;

    L2ChangePubKeyTxInfo tx;
    if (std::string e = change_pub_key(*client, nonce, apiKeyIndex, false, "", tx); !e.empty()) return error_json(e);
    const std::string body = GetL1SignatureBody(tx);
    const std::string pk = HexLower(client->keyManager->PubKeyBytes());
    auto prvBytes = client->keyManager->PrvKeyBytes();
    std::string prv = HexLower(prvBytes);
    SecureWipe(prvBytes);

    // A client registered before under the same identity is dropped with its key.
    QuarvelClient* raw = client.get();
    identities[ClientIdentity{account, chainId, apiKeyIndex}] = std::move(client);
    current[account] = raw;

    JsonWriter w;
    w.reserve(256 + body.size());
    w.begin_object()
        .member("success", true)
        .member("pk", pk)
        .member("prv", prv)
        .member("pubKeySuccess", true)
        .member("body", body)
        .end_object();
    SecureWipe(prv);
    return w.take();
  }

  std::string createClient(ArgReader& r) {
    std::string seed = r.text();
    const std::uint32_t chainId = r.u32();
    const std::int64_t account = r.integer();
    const std::int64_t nonce = r.integer();
    const std::uint8_t apiKeyIndex = r.u8();
    const bool skipNonce = r.boolean();
    if (r.failed()) {
      SecureWipe(seed);
      return error_json(r.error());
    }
    auto key = NewKeyManagerFromSeed(seed);
    SecureWipe(seed);
    if (!key) {
      if (key.error().rfind("failed to decode seed hex string", 0) == 0) return error_json("seed must be hexadecimal");
      return error_json(key.error());
    }
    return create_client_common(std::move(key.value()), chainId, account, nonce, apiKeyIndex, skipNonce);
  }

  std::string createClientByPrv(ArgReader& r) {
    std::string prv = r.text();
    const std::uint32_t chainId = r.u32();
    const std::int64_t account = r.integer();
    const std::int64_t nonce = r.integer();
    const std::uint8_t apiKeyIndex = r.u8();
    const bool skipNonce = r.boolean();
    if (r.failed()) {
      SecureWipe(prv);
      return error_json(r.error());
    }
    auto bytes = DecodeHex(prv);
    SecureWipe(prv);
    if (!bytes) return error_json("failed to decode private key hex string: " + bytes.error());
    std::vector<std::uint8_t>& b = bytes.value();
    if (b.size() != kPrivateKeySize) {
      const std::size_t n = b.size();
      SecureWipe(b);
      return error_json("private key length is not 40 bytes, length: " + std::to_string(n));
    }
    auto key = NewKeyManager(b);
    SecureWipe(b);
    if (!key) return error_json("private key must be a nonzero canonical scalar");
    return create_client_common(std::move(key.value()), chainId, account, nonce, apiKeyIndex, skipNonce);
  }

  std::string selectClient(ArgReader& r) {
    const std::int64_t account = r.integer();
    const std::uint32_t chainId = r.u32();
    const std::uint8_t apiKeyIndex = r.u8();
    if (r.failed()) return error_json(r.error());
    auto it = identities.find(ClientIdentity{account, chainId, apiKeyIndex});
    if (it == identities.end()) return error_json("signer identity not initialized");
    current[account] = it->second.get();
    return success();
  }

  std::string resetClients(ArgReader&) {
    current.clear();
    identities.clear();
    return success();
  }

  static std::string success() {
    JsonWriter w;
    w.begin_object().member("success", true).end_object();
    return w.take();
  }

  std::string createAuthToken(ArgReader& r) {
    std::string error;
    QuarvelClient* c = begin(r, error);
    if (!c) return error;
    const std::uint8_t apiKeyIndex = r.u8();
    if (r.failed()) return error_json(r.error());
    auto token = CreateAuthToken(*c->keyManager, c->accountIndex, apiKeyIndex, now_ms() / 1000);
    if (!token) return error_json(token.error());
    const AuthToken& t = token.value();
    JsonWriter w;
    w.begin_object()
        .member("signature", t.signature)
        .member("deadline", t.deadline)
        .member("accountIndex", t.accountIndex)
        .member("apiKeyIndex", static_cast<std::uint32_t>(t.apiKeyIndex))
        .member("token", t.token)
        .end_object();
    return w.take();
  }

  // ---- key registration ----

  std::string pub_key_message(ArgReader& r, bool revoke) {
    std::string error;
    QuarvelClient* c = begin(r, error);
    if (!c) return error;
    const std::int64_t nonce = r.integer();
    const std::uint8_t apiKeyIndex = r.u8();
    if (r.failed()) return error_json(r.error());
    L2ChangePubKeyTxInfo tx;
    if (std::string e = change_pub_key(*c, nonce, apiKeyIndex, revoke, "", tx); !e.empty()) return error_json(e);
    JsonWriter w;
    w.begin_object()
        .member("success", true)
        .member("pubKeySuccess", true)
        .member("pk", HexLower(tx.PubKey))
        .member("body", GetL1SignatureBody(tx))
        .end_object();
    return w.take();
  }

  std::string getChangePubKeyTransaction(ArgReader& r) { return pub_key_message(r, false); }
  std::string getRevokePubKeyTransaction(ArgReader& r) { return pub_key_message(r, true); }

  std::string sign_pub_key(ArgReader& r, bool revoke) {
    std::string error;
    QuarvelClient* c = begin(r, error);
    if (!c) return error;
    const std::string l1Sig = r.text();
    const std::int64_t nonce = r.integer();
    const std::uint8_t apiKeyIndex = r.u8();
    if (r.failed()) return error_json(r.error());
    L2ChangePubKeyTxInfo tx;
    if (std::string e = change_pub_key(*c, nonce, apiKeyIndex, revoke, l1Sig, tx); !e.empty()) return error_json(e);
    JsonWriter w;
    w.begin_object().member("txHash", tx.SignedHash).member("txInfo", ToJson(tx)).end_object();
    return w.take();
  }

  std::string signChangePubKey(ArgReader& r) { return sign_pub_key(r, false); }
  std::string signRevokePubKey(ArgReader& r) { return sign_pub_key(r, true); }

  // ---- accounts and pools ----

  std::string signCreateSubAccount(ArgReader& r) {
    return sign_simple<L2CreateSubAccountTxInfo>(r, [](auto&) {});
  }

  std::string signCreatePublicPool(ArgReader& r) {
    return sign_simple<L2CreatePublicPoolTxInfo>(r, [&](auto& tx) {
        tx.OperatorFee = r.integer();
        tx.InitialTotalShares = r.integer();
        tx.MinOperatorShareRate = r.u16();
    });
  }

  std::string signUpdatePublicPool(ArgReader& r) {
    return sign_simple<L2UpdatePublicPoolTxInfo>(r, [&](auto& tx) {
        tx.PublicPoolIndex = r.integer();
        tx.Status = r.u8();
        tx.OperatorFee = r.integer();
        tx.MinOperatorShareRate = r.u16();
    });
  }

  // ---- transfers and withdrawals ----

  // The transfer arguments after the account index, with or without the wallet signature.
  std::string transfer(ArgReader& r, bool withSignature) {
    std::string error;
    QuarvelClient* c = begin(r, error);
    if (!c) return error;
    L2TransferTxInfo tx;
    if (withSignature) tx.L1Sig = r.text();
    TransactOpts opts;
    opts.Nonce = r.integer();
    opts.ApiKeyIndex = r.u8();
    tx.ToAccountIndex = r.integer();
    tx.AssetIndex = r.i16();
    tx.FromRouteType = r.u8();
    tx.ToRouteType = r.u8();
    tx.Amount = r.integer();
    tx.USDCFee = r.integer();
    const auto memo = r.memo();
    if (r.failed()) return error_json(r.error());
    std::copy(memo.begin(), memo.end(), tx.Memo.begin());
    if (withSignature) return sign(*c, opts, tx);
    return l1_body(*c, opts, tx);
  }

  std::string getTransferTransaction(ArgReader& r) { return transfer(r, false); }
  std::string signTransfer(ArgReader& r) { return transfer(r, true); }

  std::string signWithdraw(ArgReader& r) {
    return sign_simple<L2WithdrawTxInfo>(r, [&](auto& tx) {
        tx.AssetIndex = r.i16();
        tx.RouteType = r.u8();
        tx.Amount = read_asset_amount(r);
    });
  }

  // ---- orders ----

  void default_order_expiry(OrderInfo& o) const {
    if (o.OrderExpiry == -1) o.OrderExpiry = now_ms() + kDefaultOrderExpiryMs;
  }

  std::string signCreateOrder(ArgReader& r) {
    std::string error;
    QuarvelClient* c = begin(r, error);
    if (!c) return error;
    L2CreateOrderTxInfo tx;
    tx.OrderInfo = read_order(r);
    TransactOpts opts;
    opts.Nonce = r.integer();
    read_integrator(r, opts);
    if (r.failed()) return error_json(r.error());
    default_order_expiry(tx.OrderInfo);
    return sign(*c, opts, tx);
  }

  std::string signCreateGroupedOrders(ArgReader& r) {
    std::string error;
    QuarvelClient* c = begin(r, error);
    if (!c) return error;
    L2CreateGroupedOrdersTxInfo tx;
    tx.GroupingType = r.u8();
    const std::uint8_t count = r.u8();
    for (int i = 0; i < count && !r.failed(); ++i) tx.Orders.push_back(read_order(r));
    TransactOpts opts;
    opts.Nonce = r.integer();
    read_integrator(r, opts);
    if (r.failed()) return error_json(r.error());
    for (auto& o : tx.Orders) default_order_expiry(o);
    return sign(*c, opts, tx);
  }

  std::string signCancelOrder(ArgReader& r) {
    return sign_simple<L2CancelOrderTxInfo>(r, [&](auto& tx) {
        tx.MarketIndex = r.integer();
        tx.Index = read_i64_text(r, "orderIndex");
    });
  }

  std::string signCancelAllOrders(ArgReader& r) {
    std::string error;
    QuarvelClient* c = begin(r, error);
    if (!c) return error;
    L2CancelAllOrdersTxInfo tx;
    tx.TimeInForce = r.u8();
    tx.Time = r.integer();
    TransactOpts opts;
    opts.Nonce = r.integer();
    // A market index that is present must be a number: anything else is refused rather than read
    // as "all markets".
    if (r.has_optional()) opts.CancelAllPublicMarketIndex = r.integer();
    if (r.failed()) return error_json(r.error());
    return sign(*c, opts, tx);
  }

  std::string signModifyOrder(ArgReader& r) {
    return sign_simple<L2ModifyOrderTxInfo>(r, [&](auto& tx) {
        tx.MarketIndex = r.integer();
        tx.Index = read_i64_text(r, "orderIndex");
        tx.BaseAmount = r.integer();
        tx.Price = r.u32();
        tx.TriggerPrice = r.u32();
    });
  }

  // ---- shares, leverage, margin, staking, account configuration ----

  template <typename T>
  std::string pool_shares(ArgReader& r) {
    return sign_simple<T>(r, [&](T& tx) {
      std::int64_t pool = r.integer();
      std::int64_t amount = read_i64_text(r, "shareAmount");
      if constexpr (requires { tx.StakingPoolIndex; })
        tx.StakingPoolIndex = pool;
      else
        tx.PublicPoolIndex = pool;
      tx.ShareAmount = amount;
    });
  }

  std::string signMintShares(ArgReader& r) { return pool_shares<L2MintSharesTxInfo>(r); }
  std::string signBurnShares(ArgReader& r) { return pool_shares<L2BurnSharesTxInfo>(r); }
  std::string signStakeAssets(ArgReader& r) { return pool_shares<L2StakeAssetsTxInfo>(r); }
  std::string signUnstakeAssets(ArgReader& r) { return pool_shares<L2UnstakeAssetsTxInfo>(r); }

  std::string signUpdateLeverage(ArgReader& r) {
    return sign_simple<L2UpdateLeverageTxInfo>(r, [&](auto& tx) {
        tx.MarketIndex = r.integer();
        tx.InitialMarginFraction = r.u16();
        tx.MarginMode = r.u8();
    });
  }

  std::string signUpdateMargin(ArgReader& r) {
    return sign_simple<L2UpdateMarginTxInfo>(r, [&](auto& tx) {
        tx.MarketIndex = r.integer();
        tx.USDCAmount = r.integer();
        tx.Direction = r.u8();
    });
  }

  std::string signCreateStakingPool(ArgReader& r) {
    return sign_simple<L2CreateStakingPoolTxInfo>(r, [&](auto& tx) {
        tx.InitialTotalShares = r.integer();
        tx.MinOperatorShareRate = r.u16();
    });
  }

  std::string signUpdateAccountConfig(ArgReader& r) {
    return sign_simple<L2UpdateAccountConfigTxInfo>(r, [&](auto& tx) {
        tx.AccountTradingMode = r.u8();
    });
  }

  std::string signUpdateAccountAssetConfig(ArgReader& r) {
    return sign_simple<L2UpdateAccountAssetConfigTxInfo>(r, [&](auto& tx) {
        tx.AssetIndex = r.i16();
        tx.AssetMarginMode = r.u8();
    });
  }

  // ---- integrator approval ----

  std::string approve_integrator(ArgReader& r, bool withSignature) {
    std::string error;
    QuarvelClient* c = begin(r, error);
    if (!c) return error;
    L2ApproveIntegratorTxInfo tx;
    if (withSignature) tx.L1Sig = r.text();
    TransactOpts opts;
    opts.Nonce = r.integer();
    opts.ApiKeyIndex = r.u8();
    tx.IntegratorAccountIndex = r.integer();
    tx.MaxPerpsTakerFee = r.u32();
    tx.MaxPerpsMakerFee = r.u32();
    tx.MaxSpotTakerFee = r.u32();
    tx.MaxSpotMakerFee = r.u32();
    tx.ApprovalExpiry = r.integer();
    if (r.failed()) return error_json(r.error());
    if (withSignature) return sign(*c, opts, tx);
    return l1_body(*c, opts, tx);
  }

  std::string getApproveIntegratorTransaction(ArgReader& r) { return approve_integrator(r, false); }
  std::string signApproveIntegrator(ArgReader& r) { return approve_integrator(r, true); }

  std::string getAirdropAllocationMessage(ArgReader& r) {
    std::string error;
    QuarvelClient* c = begin(r, error);
    if (!c) return error;
    const std::string allocations = r.text();
    if (r.failed()) return error_json(r.error());
    JsonWriter w;
    w.begin_object().member("message", AirdropAllocationText(allocations, c->chainId)).end_object();
    return w.take();
  }

  std::string quarvelTest(ArgReader&) {
    JsonWriter w;
    w.value("Hello, World!");
    return w.take();
  }

  static const std::map<std::string_view, Handler>& handlers() {
    static const std::map<std::string_view, Handler> table = {
        {"_createClient", &State::createClient},
        {"_createClientByPrv", &State::createClientByPrv},
        {"_selectClient", &State::selectClient},
        {"_resetClients", &State::resetClients},
        {"_createAuthToken", &State::createAuthToken},
        {"_getChangePubKeyTransaction", &State::getChangePubKeyTransaction},
        {"_getRevokePubKeyTransaction", &State::getRevokePubKeyTransaction},
        {"_signChangePubKey", &State::signChangePubKey},
        {"_signRevokePubKey", &State::signRevokePubKey},
        {"_signCreateSubAccount", &State::signCreateSubAccount},
        {"_signCreatePublicPool", &State::signCreatePublicPool},
        {"_signUpdatePublicPool", &State::signUpdatePublicPool},
        {"_getTransferTransaction", &State::getTransferTransaction},
        {"_signTransfer", &State::signTransfer},
        {"_signWithdraw", &State::signWithdraw},
        {"_signCreateOrder", &State::signCreateOrder},
        {"_signCancelOrder", &State::signCancelOrder},
        {"_signCancelAllOrders", &State::signCancelAllOrders},
        {"_signModifyOrder", &State::signModifyOrder},
        {"_signMintShares", &State::signMintShares},
        {"_signBurnShares", &State::signBurnShares},
        {"_signUpdateLeverage", &State::signUpdateLeverage},
        {"_signCreateGroupedOrders", &State::signCreateGroupedOrders},
        {"_signUpdateMargin", &State::signUpdateMargin},
        {"_signCreateStakingPool", &State::signCreateStakingPool},
        {"_signStakeAssets", &State::signStakeAssets},
        {"_signUnstakeAssets", &State::signUnstakeAssets},
        {"_signUpdateAccountConfig", &State::signUpdateAccountConfig},
        {"_signUpdateAccountAssetConfig", &State::signUpdateAccountAssetConfig},
        {"_getApproveIntegratorTransaction", &State::getApproveIntegratorTransaction},
        {"_signApproveIntegrator", &State::signApproveIntegrator},
        {"_getAirdropAllocationMessage", &State::getAirdropAllocationMessage},
        {"_quarvelTest", &State::quarvelTest},
    };
    return table;
  }
};

Module::Module(Clock clock) : state_(new State{clock, {}, {}}) {}

Module::~Module() { delete state_; }

std::string Module::call(std::string_view function, const std::vector<JsArg>& args) {
  const auto& table = State::handlers();
  auto it = table.find(function);
  if (it == table.end()) return error_json("signer operation failed");
  ArgReader reader(args);
  return (state_->*(it->second))(reader);
}

}  // namespace quarvel::signer::api
