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

constexpr std::int64_t kDefaultExpiryMs =
    599000;  // a transaction lives ten minutes less one second
constexpr std::int64_t kDefaultOrderExpiryMs = 2419200000;  // 28 days

struct QuarvelClient {
  std::uint32_t chainId = 0;
  std::int64_t accountIndex = 0;
  std::uint8_t apiKeyIndex = 0;
  std::unique_ptr<KeyManager> keyManager;  // wipes its scalar when destroyed
  bool skipNonce = false;
};

using ClientIdentity =
    std::tuple<std::int64_t, std::uint32_t, std::uint8_t>;  // account, chain, API key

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

}  // namespace

struct Module::State {
  Clock clock;
  std::map<ClientIdentity, std::unique_ptr<QuarvelClient>> identities;
  std::map<std::int64_t, QuarvelClient*> current;
  // While `validate_only` runs: the keyless client that stands in for every account's.
  QuarvelClient* validating = nullptr;

  using Handler = std::string (State::*)(ArgReader&);

  std::int64_t now_ms() const { return clock(); }

  QuarvelClient* client_for(std::int64_t account) {
    auto it = current.find(account);
    return it == current.end() ? nullptr : it->second;
  }

  // The per-call defaults: an expiry ten minutes less one second from now, the client's account
  // and API key, and the nonce skip of a client that skips nonces.
  void fill_defaults(const QuarvelClient& c, TransactOpts& opts) const {
    if (opts.ExpiredAt == 0) opts.ExpiredAt = now_ms() + kDefaultExpiryMs;
    if (!opts.FromAccountIndex) opts.FromAccountIndex = c.accountIndex;
    if (!opts.ApiKeyIndex) opts.ApiKeyIndex = c.apiKeyIndex;
    if (c.skipNonce) opts.SkipNonce = true;
  }

  // The options, with their defaults, into the members every record carries and its attributes.
  void apply_opts(const QuarvelClient& c, TransactOpts opts, TxBase& tx) const {
    fill_defaults(c, opts);
    tx.AccountIndex = *opts.FromAccountIndex;
    tx.ApiKeyIndex = *opts.ApiKeyIndex;
    tx.ExpiredAt = opts.ExpiredAt;
    tx.Nonce = opts.Nonce;
    if (opts.SkipNonce) tx.L2TxAttributes[AttrSkipNonce] = 1;
    if (opts.CancelAllPublicMarketIndex &&
        *opts.CancelAllPublicMarketIndex != kNilCancelAllMarketIndex)
      tx.L2TxAttributes[AttrCancelAllMarketIndex] = *opts.CancelAllPublicMarketIndex;
    if (opts.IntegratorAccountIndex)
      tx.L2TxAttributes[AttrIntegratorAccountIndex] = *opts.IntegratorAccountIndex;
    if (opts.IntegratorTakerFee)
      tx.L2TxAttributes[AttrIntegratorTakerFee] = *opts.IntegratorTakerFee;
    if (opts.IntegratorMakerFee)
      tx.L2TxAttributes[AttrIntegratorMakerFee] = *opts.IntegratorMakerFee;
  }

  // Defaults, attributes, validation, hash and signature of a transaction whose arguments are
  // read. Returns an error text, empty on success.
  template <TxRecord R>
  std::string build(const QuarvelClient& c, TransactOpts opts, R& tx) {
    apply_opts(c, opts, tx);
    if (Status s = Validate(tx); !s) return s.error;
    if (validating) return {};
    Result<Gfp5> hash = Hash(tx, c.chainId);
    if (!hash) return hash.error();
    // A key registration with a public key checks the fresh signature against the client's key.
    bool verify = false;
    if constexpr (std::is_same_v<R, L2ChangePubKeyTxInfo>) {
      for (std::uint8_t b : tx.PubKey) verify = verify || b != 0;
    }
    return sign_hash(c, hash.value(), verify, tx);
  }

  // Signs the transaction's hash with the client's key and stores the signature and the hash.
  static std::string sign_hash(const QuarvelClient& c, const Gfp5& hash, bool verify, TxBase& tx) {
    const auto hashBytes = Gfp5ToBytes(hash);
    // The check of a fresh signature knows its commitment R and takes the shorter path.
    auto sig = verify ? c.keyManager->SignAndCheck(hashBytes) : c.keyManager->Sign(hashBytes);
    if (!sig) return sig.error();
    tx.Sig.assign(sig.value().begin(), sig.value().end());
    tx.SignedHash = HexLower(hashBytes);
    return {};
  }

  // Reads the account index and finds its current client.
  QuarvelClient* begin(ArgReader& r, std::string& error) {
    const std::int64_t account = r.integer();
    if (r.failed()) {
      error = error_json(r.error());
      return nullptr;
    }
    QuarvelClient* c = validating ? validating : client_for(account);
    if (!c) error = client_missing(account);
    return c;
  }

  // ---- arguments, read as the kinds' tables say ----

  // One order's ten arguments; an order expiry of -1 becomes 28 days from `now`. The orders of one
  // group share one reading of the clock: their expiries must be equal, and two readings can fall
  // either side of a millisecond.
  OrderInfo read_order(ArgReader& r, std::int64_t now) const {
    OrderInfo o;
    read_fields(r, o);
    if (o.OrderExpiry == -1) o.OrderExpiry = now + kDefaultOrderExpiryMs;
    return o;
  }

  // An integer argument, as its reader returns it (an unsigned 64-bit amount as its bit pattern).
  static std::int64_t read_integer(ArgReader& r, const Arg& arg) {
    switch (arg.as) {
      case ArgU8:
        return r.u8();
      case ArgU16:
        return r.u16();
      case ArgU32:
        return r.u32();
      case ArgI16:
        return r.i16();
      case ArgIntegerText:
        return r.integer_text(arg.name);
      case ArgU32Text:
        return r.u32_text(arg.name);
      case ArgAssetAmount:
        return static_cast<std::int64_t>(r.asset_amount());
      default:
        return r.integer();
    }
  }

  template <typename T, typename M>
  void read_field(ArgReader& r, T& v, const Field<T, M>& f) const {
    M& x = v.*f.member;
    if constexpr (std::is_integral_v<M>) {
      x = static_cast<M>(read_integer(r, f.arg));
    } else if constexpr (std::is_same_v<M, std::array<std::uint8_t, 32>>) {
      const std::vector<std::uint8_t> memo = r.memo();
      std::copy(memo.begin(), memo.end(), x.begin());
    } else if constexpr (std::is_same_v<M, OrderInfo>) {
      x = read_order(r, now_ms());
    } else if constexpr (std::is_same_v<M, std::vector<OrderInfo>>) {
      const std::uint8_t count = r.u8();
      const std::int64_t now = now_ms();
      for (int i = 0; i < count && !r.failed(); ++i) x.push_back(read_order(r, now));
    }
    // Byte strings and texts are filled in by the call (a public key, the wallet's signature).
  }

  template <typename T>
  void read_fields(ArgReader& r, T& v) const {
    ForEachEntry<T>([&](const auto& entry) {
      if constexpr (requires { entry.hash; }) read_field(r, v, entry);
    });
  }

  // The wallet's signature, stored unchanged in the record's L1Sig.
  template <typename R>
  static void read_wallet_signature(ArgReader& r, R& tx) {
    if constexpr (requires { tx.L1Sig; }) tx.L1Sig = r.text();
  }

  // An optional argument: read when present and neither undefined nor null, else passed over.
  template <typename V, typename Read>
  static void read_optional(ArgReader& r, std::optional<V>& into, Read read) {
    if (r.has_optional())
      into = (r.*read)();
    else
      r.skip();
  }

  static void read_extra(ArgReader& r, Extra extra, TransactOpts& opts) {
    switch (extra) {
      case Extra::None:
        break;
      case Extra::Integrator:
        read_optional(r, opts.IntegratorAccountIndex, &ArgReader::integer);
        read_optional(r, opts.IntegratorTakerFee, &ArgReader::u32);
        read_optional(r, opts.IntegratorMakerFee, &ArgReader::u32);
        break;
      case Extra::CancelAllMarket:
        // A market index that is present must be a number: anything else is refused rather than
        // read as "all markets".
        if (r.has_optional()) opts.CancelAllPublicMarketIndex = r.integer();
        break;
    }
  }

  // The arguments after the account index, in the order the kind's head gives.
  template <TxRecord R>
  void read_arguments(ArgReader& r, bool withWalletSignature, R& tx, TransactOpts& opts) const {
    constexpr const Head& head = Table<R>::head;
    if constexpr (head.walletSigned) {
      if (withWalletSignature) read_wallet_signature(r, tx);
      opts.Nonce = r.integer();
      opts.ApiKeyIndex = r.u8();
      read_fields(r, tx);
    } else {
      read_fields(r, tx);
      opts.Nonce = r.integer();
      read_extra(r, head.extra, opts);
    }
  }

  // ---- transactions ----

  // The public key a key registration carries: the client's own, or 40 zero bytes to revoke.
  enum class Key { Own, Revoked };

  static void set_pub_key(const QuarvelClient& c, Key key, L2ChangePubKeyTxInfo& tx) {
    if (key == Key::Revoked || !c.keyManager) {
      tx.PubKey.assign(kPublicKeySize, 0);
    } else {
      const auto pk = c.keyManager->PubKeyBytes();
      tx.PubKey.assign(pk.begin(), pk.end());
    }
  }

  // The account's client and the kind's arguments, then defaults, validation, hash and signature.
  // Returns the client, or nothing with the error answer in `error`.
  template <TxRecord R, Key key>
  const QuarvelClient* build_from_arguments(ArgReader& r, bool withWalletSignature, R& tx,
                                            std::string& error) {
    const QuarvelClient* c = begin(r, error);
    if (!c) return nullptr;
    TransactOpts opts;
    read_arguments(r, withWalletSignature, tx, opts);
    if (r.failed()) {
      error = error_json(r.error());
      return nullptr;
    }
    if constexpr (std::is_same_v<R, L2ChangePubKeyTxInfo>) set_pub_key(*c, key, tx);
    if (std::string e = build(*c, opts, tx); !e.empty()) {
      error = error_json(e);
      return nullptr;
    }
    return c;
  }

  // "_sign" + kind: answers {txHash, txInfo}.
  template <TxRecord R, Key key = Key::Own>
  std::string sign(ArgReader& r) {
    R tx;
    std::string error;
    if (!build_from_arguments<R, key>(r, true, tx, error)) return error;
    if (validating) return "{}";
    JsonWriter w;
    w.begin_object().member("txHash", tx.SignedHash).member("txInfo", ToJson(tx)).end_object();
    return w.take();
  }

  // "_get" + kind + "Transaction" of the kinds the wallet signs too: the same transaction without
  // the wallet's signature, built and signed, answered with the text the wallet is asked to sign
  // (and, for a key registration, the public key it carries).
  template <TxRecord R, Key key = Key::Own>
  std::string wallet_text(ArgReader& r) {
    R tx;
    std::string error;
    const QuarvelClient* c = build_from_arguments<R, key>(r, false, tx, error);
    if (!c) return error;
    JsonWriter w;
    w.begin_object().member("success", true).member("pubKeySuccess", true);
    if constexpr (std::is_same_v<R, L2ChangePubKeyTxInfo>)
      w.member("pk", HexLower(tx.PubKey)).member("body", GetL1SignatureBody(tx));
    else
      w.member("body", GetL1SignatureBody(tx, c->chainId));
    w.end_object();
    return w.take();
  }

  // ---- validation alone ----

  // Module::validate: the key registration _createClient checks for the client's arguments, then
  // the signing function's own checks, with a keyless client of those arguments.
  std::string validate_only(Handler handler, const std::vector<JsArg>& clientArgs,
                            const std::vector<JsArg>& args) {
    ArgReader r(clientArgs);
    QuarvelClient client;
    client.chainId = r.u32();
    client.accountIndex = r.integer();
    const std::int64_t nonce = r.integer();
    client.apiKeyIndex = r.u8();
    client.skipNonce = r.boolean();
    if (r.failed()) return error_json(r.error());
    validating = &client;
    L2ChangePubKeyTxInfo registration;
    set_pub_key(client, Key::Own, registration);
    TransactOpts opts;
    opts.Nonce = nonce;
    opts.ApiKeyIndex = client.apiKeyIndex;
    std::string out;
    if (std::string e = build(client, opts, registration); !e.empty()) {
      out = error_json(e);
    } else {
      ArgReader a(args);
      out = (this->*handler)(a);
    }
    validating = nullptr;
    return out;
  }

  // ---- clients ----

  std::string create_client_common(std::unique_ptr<KeyManager> key, std::uint32_t chainId,
                                   std::int64_t account, std::int64_t nonce,
                                   std::uint8_t apiKeyIndex, bool skipNonce) {
    auto client = std::make_unique<QuarvelClient>();
    client->chainId = chainId;
    client->accountIndex = account;
    client->apiKeyIndex = apiKeyIndex;
    client->keyManager = std::move(key);
    client->skipNonce = skipNonce;

    // The key-registration text of the new key for the given nonce.
    L2ChangePubKeyTxInfo tx;
    set_pub_key(*client, Key::Own, tx);
    TransactOpts opts;
    opts.Nonce = nonce;
    opts.ApiKeyIndex = apiKeyIndex;
    if (std::string e = build(*client, opts, tx); !e.empty()) return error_json(e);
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

  // _createClient and _createClientByPrv: the key text (wiped once read), then the identity and
  // the client's options; `make_key` turns the text into a key manager.
  template <typename MakeKey>
  std::string create_client(ArgReader& r, MakeKey make_key) {
    std::string keyText = r.text();
    const std::uint32_t chainId = r.u32();
    const std::int64_t account = r.integer();
    const std::int64_t nonce = r.integer();
    const std::uint8_t apiKeyIndex = r.u8();
    const bool skipNonce = r.boolean();
    if (r.failed()) {
      SecureWipe(keyText);
      return error_json(r.error());
    }
    Result<std::unique_ptr<KeyManager>> key = make_key(keyText);
    SecureWipe(keyText);
    if (!key) return error_json(key.error());
    return create_client_common(std::move(key.value()), chainId, account, nonce, apiKeyIndex,
                                skipNonce);
  }

  std::string createClient(ArgReader& r) {
    return create_client(r, [](const std::string& seed) {
      auto key = NewKeyManagerFromSeed(seed);
      if (!key && key.error().rfind("failed to decode seed hex string", 0) == 0)
        return Result<std::unique_ptr<KeyManager>>::Err("seed must be hexadecimal");
      return key;
    });
  }

  std::string createClientByPrv(ArgReader& r) {
    return create_client(r, [](const std::string& prv) {
      using R = Result<std::unique_ptr<KeyManager>>;
      auto bytes = DecodeHex(prv);
      if (!bytes) return R::Err("failed to decode private key hex string: " + bytes.error());
      std::vector<std::uint8_t>& b = bytes.value();
      if (b.size() != kPrivateKeySize) {
        const std::size_t n = b.size();
        SecureWipe(b);
        return R::Err("private key length is not 40 bytes, length: " + std::to_string(n));
      }
      auto key = NewKeyManager(b);
      SecureWipe(b);
      if (!key) return R::Err("private key must be a nonzero canonical scalar");
      return key;
    });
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
};

namespace {

struct Function {
  std::string_view name;
  Module::State::Handler handler;
};

using S = Module::State;

// The module's global functions: the one list of their names, in the order the host runtime
// defines them.
constexpr Function kFunctions[] = {
    {"_createClient", &S::createClient},
    {"_createClientByPrv", &S::createClientByPrv},
    {"_selectClient", &S::selectClient},
    {"_resetClients", &S::resetClients},
    {"_createAuthToken", &S::createAuthToken},
    {"_getChangePubKeyTransaction", &S::wallet_text<L2ChangePubKeyTxInfo>},
    {"_getRevokePubKeyTransaction", &S::wallet_text<L2ChangePubKeyTxInfo, S::Key::Revoked>},
    {"_signChangePubKey", &S::sign<L2ChangePubKeyTxInfo>},
    {"_signRevokePubKey", &S::sign<L2ChangePubKeyTxInfo, S::Key::Revoked>},
    {"_signCreateSubAccount", &S::sign<L2CreateSubAccountTxInfo>},
    {"_signCreatePublicPool", &S::sign<L2CreatePublicPoolTxInfo>},
    {"_signUpdatePublicPool", &S::sign<L2UpdatePublicPoolTxInfo>},
    {"_getTransferTransaction", &S::wallet_text<L2TransferTxInfo>},
    {"_signTransfer", &S::sign<L2TransferTxInfo>},
    {"_signWithdraw", &S::sign<L2WithdrawTxInfo>},
    {"_signCreateOrder", &S::sign<L2CreateOrderTxInfo>},
    {"_signCancelOrder", &S::sign<L2CancelOrderTxInfo>},
    {"_signCancelAllOrders", &S::sign<L2CancelAllOrdersTxInfo>},
    {"_signModifyOrder", &S::sign<L2ModifyOrderTxInfo>},
    {"_signMintShares", &S::sign<L2MintSharesTxInfo>},
    {"_signBurnShares", &S::sign<L2BurnSharesTxInfo>},
    {"_signUpdateLeverage", &S::sign<L2UpdateLeverageTxInfo>},
    {"_signCreateGroupedOrders", &S::sign<L2CreateGroupedOrdersTxInfo>},
    {"_signUpdateMargin", &S::sign<L2UpdateMarginTxInfo>},
    {"_signCreateStakingPool", &S::sign<L2CreateStakingPoolTxInfo>},
    {"_signStakeAssets", &S::sign<L2StakeAssetsTxInfo>},
    {"_signUnstakeAssets", &S::sign<L2UnstakeAssetsTxInfo>},
    {"_signUpdateAccountConfig", &S::sign<L2UpdateAccountConfigTxInfo>},
    {"_signUpdateAccountAssetConfig", &S::sign<L2UpdateAccountAssetConfigTxInfo>},
    {"_getApproveIntegratorTransaction", &S::wallet_text<L2ApproveIntegratorTxInfo>},
    {"_signApproveIntegrator", &S::sign<L2ApproveIntegratorTxInfo>},
    {"_getAirdropAllocationMessage", &S::getAirdropAllocationMessage},
    {"_quarvelTest", &S::quarvelTest},
};

}  // namespace

const std::vector<std::string_view>& FunctionNames() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> out;
    for (const Function& f : kFunctions) out.push_back(f.name);
    return out;
  }();
  return names;
}

Module::Module(Clock clock) : state_(new State{clock, {}, {}}) {}

Module::~Module() {
  delete state_;
}

std::string Module::call(std::string_view function, const std::vector<JsArg>& args) {
  for (const Function& f : kFunctions) {
    if (f.name != function) continue;
    ArgReader reader(args);
    return (state_->*f.handler)(reader);
  }
  return error_json("signer operation failed");
}

std::string Module::validate(std::string_view function, const std::vector<JsArg>& clientArgs,
                             const std::vector<JsArg>& args) {
  for (const Function& f : kFunctions) {
    if (f.name != function || !function.starts_with("_sign")) continue;
    return state_->validate_only(f.handler, clientArgs, args);
  }
  return error_json("signer operation failed");
}

}  // namespace quarvel::signer::api
