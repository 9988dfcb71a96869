// The module interface with a fixed clock: defaults, registries and failure texts.
#include "api.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace quarvel::signer::api {
namespace {

// The 123 ms past the full second make rounding visible: a result in seconds must drop them, while
// one in milliseconds must keep them.
constexpr std::int64_t kNow = 1700000000123;
std::int64_t fixed_clock() {
  return kNow;
}

using nlohmann::json;

JsArg n(double v) {
  return JsArg::num(v);
}
JsArg s(std::string v) {
  return JsArg::str(std::move(v));
}

class ApiTest : public ::testing::Test {
 protected:
  // The clock is a parameter so that a derived fixture can replace it; the module is built with it
  // before the test body runs.
  explicit ApiTest(Clock clock = fixed_clock) : module{clock} {}

  Module module;

  // A reply that is not JSON makes json::parse throw, which fails the test, so the callers only
  // look at the parsed value.
  json call(std::string_view fn, std::vector<JsArg> args) {
    return json::parse(module.call(fn, args));
  }

  // The 300 is what _selectClient must repeat to find this client again; ClientRegistries passes
  // 301 to see it refused. The default seed is the same for each client, so a test that needs two
  // different keys has to pass its own.
  json create(std::int64_t account, bool skipNonce, const std::string& seed = std::string(64, 'a'),
              int apiKey = 4) {
    return call("_createClient",
                {s(seed), n(300), n(double(account)), n(0), n(apiKey), JsArg::boolean(skipNonce)});
  }

  // The account is fixed at 12, so a test calls create(12, ...) first. An expiry of -1 asks for
  // the default.
  std::vector<JsArg> order(double expiry) {
    return {n(12), n(1), n(7), s("100"), s("2000"), n(0),
            n(0),  n(1), n(0), s("0"),   n(expiry), n(3)};
  }
};

TEST_F(ApiTest, DefaultsComeFromTheClockAndTheClient) {
  ASSERT_FALSE(create(12, true).contains("error"));
  json r = call("_signCreateOrder", order(-1));
  ASSERT_FALSE(r.contains("error")) << r;
  json info = json::parse(r["txInfo"].get<std::string>());
  // 599000 ms is 9 minutes 59 seconds, one second short of ten minutes.
  EXPECT_EQ(info["ExpiredAt"], kNow + 599000);
  // 2419200000 ms is 28 days of 86400000 ms.
  EXPECT_EQ(info["OrderInfo"]["OrderExpiry"], kNow + 2419200000);
  EXPECT_EQ(info["AccountIndex"], 12);
  // The order's arguments carry no API key index, so the 4 has to come from the client made by
  // create.
  EXPECT_EQ(info["ApiKeyIndex"], 4);
  EXPECT_EQ(info["L2TxAttributes"], json({{"4", 1}}));
  // Only the length is compared: 80 characters, which is what 40 bytes take in hex.
  EXPECT_EQ(r["txHash"].get<std::string>().size(), 80u);

  // Grouped orders get the same expiry default for every order.
  std::vector<JsArg> g = {n(12), n(3), n(3)};
  const std::vector<JsArg> parent = {n(1), n(0), s("5"), s("100"), n(0),
                                     n(0), n(1), n(0),   s("0"),   n(-1)};
  const std::vector<JsArg> sl = {n(1), n(0), s("0"), s("100"), n(1),
                                 n(2), n(0), n(1),   s("90"),  n(-1)};
  const std::vector<JsArg> tp = {n(1), n(0), s("0"), s("100"), n(1),
                                 n(4), n(0), n(1),   s("110"), n(-1)};
  // The orders are laid flat, ten values each, between three leading values and one trailing
  // value: 3 + 3 * 10 + 1 = 34 arguments.
  for (const auto* o : {&parent, &sl, &tp}) g.insert(g.end(), o->begin(), o->end());
  g.push_back(n(4));
  r = call("_signCreateGroupedOrders", g);
  ASSERT_FALSE(r.contains("error")) << r;
  info = json::parse(r["txInfo"].get<std::string>());
  for (const auto& o : info["Orders"]) EXPECT_EQ(o["OrderExpiry"], kNow + 2419200000);
}

// A clock a millisecond later at every reading: the orders of a group still share one default
// expiry, which the group's own checks require.
std::int64_t ticking_clock() {
  // The count lives as long as the process and goes on from one test to the next, so a test may
  // compare readings with each other but not with kNow.
  static std::int64_t t = kNow;
  return t++;
}

class TickingApiTest : public ApiTest {
 protected:
  TickingApiTest() : ApiTest(ticking_clock) {}
};

// If each order took its own reading, the two defaults would differ by at least a millisecond and
// the group would be refused.
TEST_F(TickingApiTest, GroupedOrdersReadTheClockOnceForTheirExpiryDefault) {
  ASSERT_FALSE(create(12, true).contains("error"));
  // a take-profit and a stop-loss as one-cancels-the-other, both with the default expiry
  std::vector<JsArg> g = {n(12), n(2), n(2)};
  const std::vector<JsArg> sl = {n(1), n(0), s("5"), s("100"), n(1),
                                 n(2), n(0), n(1),   s("90"),  n(-1)};
  const std::vector<JsArg> tp = {n(1), n(0), s("5"), s("100"), n(1),
                                 n(4), n(0), n(1),   s("110"), n(-1)};
  for (const auto* o : {&sl, &tp}) g.insert(g.end(), o->begin(), o->end());
  g.push_back(n(4));
  const json r = call("_signCreateGroupedOrders", g);
  ASSERT_FALSE(r.contains("error")) << r;
  const json info = json::parse(r["txInfo"].get<std::string>());
  // Checked first because indexing a const json array past its end is undefined.
  ASSERT_EQ(info["Orders"].size(), 2u);
  EXPECT_EQ(info["Orders"][0]["OrderExpiry"], info["Orders"][1]["OrderExpiry"]);
}

TEST_F(ApiTest, AuthTokenDeadlineIsAnHourFromTheClock) {
  create(12, false);
  json t = call("_createAuthToken", {n(12), n(4)});
  // Integer division drops the 123 ms: 1700000000 + 3600 = 1700003600.
  EXPECT_EQ(t["deadline"], kNow / 1000 + 3600);
  // rfind with position 0 tests for a prefix: deadline, account and API key index. The rest of the
  // token is not compared.
  EXPECT_EQ(t["token"].get<std::string>().rfind("1700003600:12:4:", 0), 0u);
}

TEST_F(ApiTest, ClientRegistries) {
  json first = create(12, false);
  // Same account and API key index as the first client, with another seed, so both keys belong to
  // one identity.
  json second = create(12, false, std::string(64, 'b'));
  EXPECT_NE(first["pk"], second["pk"]);
  // The second key of the identity is current; a change-key text names it.
  json msg = call("_getChangePubKeyTransaction", {n(12), n(1), n(4)});
  EXPECT_EQ(msg["pk"], second["pk"]);
  EXPECT_NE(msg["body"].get<std::string>().find("pubkey: 0x" + second["pk"].get<std::string>()),
            std::string::npos);

  EXPECT_EQ(call("_selectClient", {n(12), n(301), n(4)}),
            json({{"error", "signer identity not initialized"}}));
  EXPECT_EQ(call("_selectClient", {n(12), n(300), n(4)}), json({{"success", true}}));
  EXPECT_EQ(call("_resetClients", {}), json({{"success", true}}));
  // After the reset even the client that was just selected is gone, so the account lookup fails.
  EXPECT_EQ(call("_signCreateSubAccount", {n(12), n(0)}),
            json({{"error", "client is not created for the account index 12"}}));
}

TEST_F(ApiTest, RevocationCarriesZeroKeyAndSkipsTheSelfCheck) {
  create(12, false);
  json r = call("_signRevokePubKey", {n(12), s("wallet"), n(2), n(4)});
  ASSERT_FALSE(r.contains("error")) << r;
  json info = json::parse(r["txInfo"].get<std::string>());
  // Forty zero bytes in base64: 39 of them fill 13 groups of four characters, and the last takes
  // two characters and the padding, so 52 + 2 = 54.
  EXPECT_EQ(info["PubKey"], std::string(54, 'A') + "==");
  EXPECT_EQ(info["L1Sig"], "wallet");
}

TEST_F(ApiTest, UnknownFunctionAndMissingArguments) {
  EXPECT_EQ(call("_nope", {}), json({{"error", "signer operation failed"}}));
  EXPECT_EQ(call("_createClientByPrv", {s("01")}), json({{"error", "invalid signer arguments"}}));
  // The reply here is a bare JSON string, not an object, so it cannot be searched for an error
  // key.
  EXPECT_EQ(call("_quarvelTest", {}), json("Hello, World!"));
}

TEST_F(ApiTest, AccountIsLookedUpBeforeTheOtherArguments) {
  // The list is too short and its second value has the wrong type, yet the missing client is what
  // gets reported.
  EXPECT_EQ(call("_signCreateOrder", {n(7), s("bad")}),
            json({{"error", "client is not created for the account index 7"}}));
  EXPECT_EQ(call("_signCreateOrder", {n(-7)}),
            json({{"error", "client is not created for the account index -7"}}));
  // A numeric string is not converted: the type of the account argument is checked before the
  // lookup.
  EXPECT_EQ(call("_signCreateOrder", {s("7")}),
            json({{"error", "invalid signer arguments: expected number"}}));
}

}  // namespace
}  // namespace quarvel::signer::api
