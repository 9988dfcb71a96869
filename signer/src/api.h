// The signer module's outer interface: the global functions the host runtime defines, each called
// with its positional arguments and answering with one JSON value (an object with `error` on
// failure).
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

// The names of the module's global functions, in the order the host runtime defines them.
const std::vector<std::string_view>& FunctionNames();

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

  // The validation alone of the transaction that the signing function `function` would build from
  // `args`, for a client that `clientArgs` describe as _createClient's arguments after the key
  // (chain, account, nonce, API key index, nonce skip): the checks a new client makes, then the
  // transaction's. Answers {} or {"error": text}; creates no client, hashes and signs nothing.
  std::string validate(std::string_view function, const std::vector<JsArg>& clientArgs,
                       const std::vector<JsArg>& args);

  struct State;

 private:
  State* state_;
};

std::string error_json(std::string_view text);

}  // namespace quarvel::signer::api
