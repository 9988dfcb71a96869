// Native speed of the module functions as the page calls them (arguments in, JSON text out), to set
// beside the wasm figures of signer/wasm/bench-api.mjs.
#include <benchmark/benchmark.h>

#include <string>

#include "api.h"
#include "tx_info.h"

namespace quarvel::signer::api {
namespace {

// The order is the one `create_client` reads: key text, chain 304, account, nonce 0, API key 4,
// skip nonce.
std::vector<JsArg> create_args(double account) {
  return {JsArg::str(std::string(64, 'a')),
          JsArg::num(304),
          JsArg::num(account),
          JsArg::num(0),
          JsArg::num(4),
          JsArg::boolean(true)};
}

void BM_CreateClient(benchmark::State& state) {
  Module module;
  // A new account on each iteration means a new identity, so no client is replaced and the
  // module's maps grow by one entry per call. Each call derives a key, then signs and checks its
  // registration.
  double account = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(module.call("_createClient", create_args(account++)));
}
BENCHMARK(BM_CreateClient);

void BM_SignCreateOrder(benchmark::State& state) {
  Module module;
  // Must come first: without a client for account 12, the loop would time the "client is not
  // created" answer.
  module.call("_createClient", create_args(12));
  double nonce = 0;
  for (auto _ : state) {
    // Built inside the loop, so argument construction is timed too. After the account come ten
    // order fields, the last an expiry of -1 that becomes 28 days from now, then the nonce.
    const std::vector<JsArg> args = {JsArg::num(12),    JsArg::num(1),      JsArg::num(7),
                                     JsArg::str("100"), JsArg::str("2000"), JsArg::num(0),
                                     JsArg::num(0),     JsArg::num(1),      JsArg::num(0),
                                     JsArg::str("0"),   JsArg::num(-1),     JsArg::num(nonce++)};
    benchmark::DoNotOptimize(module.call("_signCreateOrder", args));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SignCreateOrder);

void BM_CreateOrderHashAndJson(benchmark::State& state) {
  tx::L2CreateOrderTxInfo tx;
  tx.AccountIndex = 12;
  tx.OrderInfo.MarketIndex = 1;
  tx.OrderInfo.BaseAmount = 100;
  tx.OrderInfo.Price = 2000;
  // Filled by hand, since no key is involved and nothing is signed here.
  tx.Sig.assign(80, 7);
  tx.L2TxAttributes[tx::AttrSkipNonce] = 1;
  for (auto _ : state) {
    ++tx.Nonce;
    benchmark::DoNotOptimize(tx::Validate(tx));
    benchmark::DoNotOptimize(tx::Hash(tx, 304));
    benchmark::DoNotOptimize(tx::ToJson(tx));
  }
}
BENCHMARK(BM_CreateOrderHashAndJson);

}  // namespace
}  // namespace quarvel::signer::api
