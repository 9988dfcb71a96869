// The signer module's outer interface: the global functions the host runtime defines, each called
// with its positional arguments and answering with one JSON value (an object with `error` on failure).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "api_args.h"

namespace quarvel::signer::api {

inline constexpr int kSignerVersion = 2;
inline constexpr const char* kStartupLine = "Webassembly Started";

inline constexpr std::array<const char*, 33> kFunctionNames = {
    "_createClient",
    "_createClientByPrv",
    "_selectClient",
    "_resetClients",
    "_createAuthToken",
    "_getChangePubKeyTransaction",
    "_getRevokePubKeyTransaction",
    "_signChangePubKey",
    "_signRevokePubKey",
    "_signCreateSubAccount",
    "_signCreatePublicPool",
    "_signUpdatePublicPool",
    "_getTransferTransaction",
    "_signTransfer",
    "_signWithdraw",
    "_signCreateOrder",
    "_signCancelOrder",
    "_signCancelAllOrders",
    "_signModifyOrder",
    "_signMintShares",
    "_signBurnShares",
    "_signUpdateLeverage",
    "_signCreateGroupedOrders",
    "_signUpdateMargin",
    "_signCreateStakingPool",
    "_signStakeAssets",
    "_signUnstakeAssets",
    "_signUpdateAccountConfig",
    "_signUpdateAccountAssetConfig",
    "_getApproveIntegratorTransaction",
    "_signApproveIntegrator",
    "_getAirdropAllocationMessage",
    "_quarvelTest",
};

// Unix time in milliseconds.
using Clock = std::int64_t (*)();
std::int64_t system_clock_ms();

class Module {
 public:
  explicit Module(Clock clock = system_clock_ms);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // Runs one global function and returns its result as JSON text. Never fails: every failure is
  // an object {"error": text}.
  std::string call(std::string_view function, const std::vector<JsArg>& args);

 private:
  struct State;
  State* state_;
};

std::string error_json(std::string_view text);

}  // namespace quarvel::signer::api
