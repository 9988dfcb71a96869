#include <string>

#include "bridge_protocol.h"
#include "check.h"
#include "harnesses.h"
#include "untrusted_json.h"

namespace quarvel::fuzz {
namespace {

using nlohmann::json;
using shell::IpcAnswer;
using shell::IpcCall;

// What the bridge does with an accepted call's arguments: copies them for the command, looks for
// channel references, answers with them, and prints them into page script.
void use_call(const IpcCall& call) {
  const IpcCall copy = call;
  json args = json::object();
  if (const auto* payload = std::get_if<json>(&copy.payload)) {
    args = *payload;
    // Nothing deeper than the limit gets this far.
    FUZZ_CHECK(shell::json_nesting_within(args.dump(), shell::kMaxJsonNesting));
  }
  if (args.is_object()) {
    for (const auto& [key, value] : args.items())
      static_cast<void>(shell::channel_reference(value));
  }
  const std::string script = shell::answer_script(copy, IpcAnswer::json(args));
  FUZZ_CHECK(!script.empty());
  static_cast<void>(shell::answer_script(
      copy, IpcAnswer::text(args.dump(-1, ' ', false, json::error_handler_t::replace))));
}

}  // namespace

int bridge_message(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // Transport two: the whole input is the posted text.
  if (auto call = shell::parse_handler_message(text, "fuzz-key", "http://localhost:1430/")) {
    FUZZ_CHECK(!call->command.empty());
    use_call(*call);
  }

  // Transport one: the first line is the request path, the rest the JSON body.
  const std::size_t nl = text.find('\n');
  shell::IpcHttpRequest request;
  request.method = "POST";
  request.path = "/" + std::string(text.substr(0, nl == std::string_view::npos ? 0 : nl));
  request.headers = {{"desktop-invoke-key", "fuzz-key"},
                     {"origin", "http://localhost:1430"},
                     {"desktop-callback", "1"},
                     {"desktop-error", "2"},
                     {"content-type", "application/json"}};
  const std::string_view body = nl == std::string_view::npos ? text : text.substr(nl + 1);
  request.body.assign(body.begin(), body.end());
  const auto parsed = shell::parse_scheme_request(request, "fuzz-key");
  if (const auto* call = std::get_if<IpcCall>(&parsed)) use_call(*call);
  return 0;
}

}  // namespace quarvel::fuzz
