#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bridge_protocol.h"
#include "check.h"
#include "command_catalog.h"
#include "command_permissions.h"
#include "command_router.h"
#include "harnesses.h"
#include "untrusted_json.h"

namespace quarvel::fuzz {
namespace {

using nlohmann::json;
using shell::IpcAnswer;
using shell::IpcCall;

// Runs what the router schedules at once, on this thread.
class InlineScheduler final : public shell::CommandScheduler {
 public:
  void schedule(shell::RunOn, std::function<void()> job) override { job(); }
  void evaluate(std::string script) override {
    FUZZ_CHECK(!script.empty());
    ++scripts;
  }
  int scripts = 0;
};

// A router as the shell sets it up, with stand-ins for the services' commands: each answers
// its arguments and, when handed a channel, sends them on it.
struct Routing {
  InlineScheduler scheduler;
  shell::CommandRouter router;

  Routing() : router(table(), scheduler) {
    std::set<std::string_view> unavailable;
    for (const shell::GrantedCommand& g : shell::granted_commands()) {
      if (g.provision == shell::Provision::kUnavailable) unavailable.insert(g.service);
      if (g.provision != shell::Provision::kHandler || g.service == "event") continue;
      router.add_command(std::string(g.service), std::string(g.name),
                         {shell::RunOn::Worker, [](const shell::CommandContext& ctx) {
                            if (auto channel = ctx.channel("onEvent")) {
                              channel->send(ctx.args);
                              channel->end();
                            }
                            ctx.resolve(ctx.args);
                          }});
    }
    for (std::string_view service : unavailable) router.add_unavailable_commands(service);
  }

  static std::shared_ptr<const shell::CommandPermissionTable> table() {
    static const auto built = std::make_shared<const shell::CommandPermissionTable>(
        shell::CommandPermissionTable::build(false));
    return built;
  }

  // Every call is answered exactly once, at once (the stand-ins answer in the job itself).
  std::optional<IpcAnswer> route(IpcCall call) {
    auto answer = std::make_shared<std::optional<IpcAnswer>>();
    auto answers = std::make_shared<int>(0);
    router.dispatch(std::move(call),
                    std::make_shared<shell::Responder>([answer, answers](IpcAnswer a) {
                      ++*answers;
                      *answer = std::move(a);
                    }),
                    "main");
    FUZZ_CHECK(*answers == 1);
    return *answer;
  }
};

// The router's side of an accepted call: the permission check, the event commands' argument
// checks, the stand-in commands and their channels, and the channel fetch that reads them back.
void route_call(const IpcCall& call) {
  Routing routing;
  const std::optional<IpcAnswer> answer = routing.route(call);
  if (answer->ok && call.command == "plugin:event|listen") {
    const auto* args = std::get_if<json>(&call.payload);
    FUZZ_CHECK(args && shell::valid_event_name(args->value("event", std::string())));
  }
  // Whatever the call queued on a channel is fetched back once, in order, and then no more.
  for (std::uint32_t id = 0; id < 4; ++id) {
    IpcCall fetch;
    fetch.command = std::string(shell::kChannelFetchCommand);
    fetch.origin = call.origin;
    fetch.headers["desktop-channel-id"] = std::to_string(id);
    while (routing.route(fetch)->ok) {
    }
  }
  // The call again, now with its own headers as the channel-fetch header names a channel.
  if (auto it = call.headers.find("desktop-channel-id"); it != call.headers.end()) {
    IpcCall fetch = call;
    fetch.command = std::string(shell::kChannelFetchCommand);
    routing.route(fetch);
  }
}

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
  route_call(call);
}

}  // namespace

int bridge_message(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // Transport two: the whole input is the posted text.
  if (auto call = shell::parse_handler_message(text, "fuzz-key", "http://localhost:1430/")) {
    FUZZ_CHECK(!call->command.empty());
    use_call(*call);
  }

  // Transport one: the first line is the request path (and after a space, a channel id for the
  // channel-fetch header), the rest the JSON body.
  const std::size_t nl = text.find('\n');
  std::string_view first_line = text.substr(0, nl == std::string_view::npos ? 0 : nl);
  std::optional<std::string_view> channel_id;
  if (const std::size_t sp = first_line.find(' '); sp != std::string_view::npos) {
    channel_id = first_line.substr(sp + 1);
    first_line = first_line.substr(0, sp);
  }
  shell::IpcHttpRequest request;
  request.method = "POST";
  request.path = "/" + std::string(first_line);
  request.headers = {{"desktop-invoke-key", "fuzz-key"},
                     {"origin", "http://localhost:1430"},
                     {"desktop-callback", "1"},
                     {"desktop-error", "2"},
                     {"content-type", "application/json"}};
  if (channel_id) request.headers["desktop-channel-id"] = std::string(*channel_id);
  const std::string_view body = nl == std::string_view::npos ? text : text.substr(nl + 1);
  request.body.assign(body.begin(), body.end());
  const auto parsed = shell::parse_scheme_request(request, "fuzz-key");
  if (const auto* call = std::get_if<IpcCall>(&parsed)) use_call(*call);
  return 0;
}

}  // namespace quarvel::fuzz
