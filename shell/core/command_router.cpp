/*
 * Takes a page call from its parsed form to a scheduled handler. dispatch answers the channel
 * fetch itself, then checks permission, finds the service and command in services_, and hands the
 * scheduler a job that runs the handler with a shared context. Handlers answer through the
 * Responder, while events and channel messages reach the page as script passed to evaluate.
 * Services must be registered before calls to them can succeed; the constructor registers the
 * event commands.
 */
#include "command_router.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "command_catalog.h"

namespace quarvel::shell {

using nlohmann::json;

namespace {

// contains is false when args is not an object, so that case ends in this error too. The job made
// by dispatch catches the exception and answers its text.
std::string text_arg(const json& args, const char* name) {
  if (!args.contains(name) || !args[name].is_string())
    throw std::invalid_argument(std::string("invalid arguments: `") + name + "` must be a text");
  return args[name].get<std::string>();
}

std::string event_name_arg(const json& args) {
  std::string event = text_arg(args, "event");
  if (!valid_event_name(event))
    throw std::invalid_argument(
        "invalid arguments: the event name may hold only letters, digits, -, /, : and _");
  return event;
}

}  // namespace

void Responder::answer(IpcAnswer answer) {
  // exchange returns the former value, so only the first caller delivers. A handler that answers
  // and then throws has its second answer dropped here.
  if (answered_.exchange(true)) return;
  deliver_(std::move(answer));
}

void BridgeChannel::send(const json& message) const {
  router_.evaluate(router_.outbox().send(id_, message));
}

void BridgeChannel::end() const {
  router_.evaluate(router_.outbox().end(id_));
}

std::optional<BridgeChannel> CommandContext::channel(const char* name) const {
  if (!args.is_object() || !args.contains(name)) return std::nullopt;
  auto id = channel_reference(args[name]);
  if (!id) return std::nullopt;
  return BridgeChannel(*router, *id);
}

// For "plugin:event|emit_to" the command starts at 7 + 5 + 1 = 13. Both views point into `wire`,
// whose text must outlive them.
std::optional<WireName> split_wire_name(std::string_view wire) {
  std::string_view service = service_of(wire);
  if (service.empty()) return std::nullopt;
  return WireName{service, wire.substr(std::string_view("plugin:").size() + service.size() + 1)};
}

bool valid_event_name(std::string_view event) {
  return !event.empty() && std::all_of(event.begin(), event.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
  });
}

std::string command_unavailable_text(std::string_view service, std::string_view command) {
  return "command " + std::string(command) + " is not available in plugin " + std::string(service);
}

CommandRouter::CommandRouter(std::shared_ptr<const CommandPermissionTable> permissions,
                             CommandScheduler& scheduler)
    : permissions_(std::move(permissions)),
      scheduler_(scheduler),
      names_{make_script_name("__desktop_listeners_"), make_script_name("__desktop_dispatch_")} {
  add_event_commands();
}

void CommandRouter::add_service(const std::string& service) {
  // Indexing creates an empty entry or leaves an existing one alone. With the entry present, an
  // unknown command is answered as unavailable in the service rather than as a missing service.
  services_[service];
}

void CommandRouter::add_command(const std::string& service, const std::string& command,
                                Command handler) {
  services_[service][command] = std::move(handler);
}

void CommandRouter::add_unavailable_commands(std::string_view service) {
  for (const GrantedCommand& g : granted_commands()) {
    if (g.service != service || g.provision != Provision::kUnavailable) continue;
    add_command(std::string(g.service), std::string(g.name),
                {RunOn::Main, [text = std::string(g.unavailable_text)](const CommandContext& ctx) {
                   ctx.reject(text);
                 }});
  }
}

std::vector<std::string> CommandRouter::unanswered_commands() const {
  std::vector<std::string> out;
  for (const GrantedCommand& g : granted_commands()) {
    // For kNoService the test is reversed: the entry counts as answered only while its service is
    // unregistered.
    auto s = services_.find(g.service);
    bool answered = g.provision == Provision::kNoService
                        ? s == services_.end()
                        : s != services_.end() && s->second.count(g.name) != 0;
    if (!answered) out.push_back(g.wire_name());
  }
  return out;
}

void CommandRouter::answer_channel_fetch(const IpcCall& call, Responder& responder) {
  auto it = call.headers.find("desktop-channel-id");
  std::optional<std::uint32_t> id;
  // The header holds the bare id; with the prefix added it goes through the same parser as channel
  // arguments.
  if (it != call.headers.end()) id = channel_reference(json("__CHANNEL__:" + it->second));
  if (!id) {
    responder.reject("missing or invalid Desktop-Channel-Id header");
    return;
  }
  if (auto answer = outbox_.fetch(*id))
    responder.answer(std::move(*answer));
  else
    responder.reject("no queued message for channel " + std::to_string(*id));
}

void CommandRouter::dispatch(IpcCall call, std::shared_ptr<Responder> responder,
                             std::string_view window_label) {
  // The bridge's own channel-data fetch: exempt from the permission check.
  if (call.command == kChannelFetchCommand) {
    answer_channel_fetch(call, *responder);
    return;
  }

  // Each call checked here is judged as remote, by its origin, and one label stands for both
  // window and web view. The check precedes the lookups, so a name outside the table gets the ACL
  // text whether or not its service exists.
  CallOrigin origin{false, call.origin};
  PermissionCheck check = permissions_->check(call.command, window_label, window_label, origin);
  if (!check.allowed) {
    responder->reject(acl_refusal_text(call.command));
    return;
  }
  // The table holds only well-formed wire names, so an allowed call always splits.
  WireName wire = *split_wire_name(call.command);
  auto s = services_.find(wire.service);
  if (s == services_.end()) {
    responder->reject(service_not_found_text(wire.service));
    return;
  }
  auto c = s->second.find(wire.command);
  if (c == s->second.end()) {
    responder->reject(command_unavailable_text(wire.service, wire.command));
    return;
  }

  auto ctx = std::make_shared<CommandContext>();
  if (auto* args = std::get_if<json>(&call.payload))
    ctx->args = *args;
  else
    ctx->args = json::object();
  for (const CommandGrant* g : check.grants)
    if (g->scope) ctx->scopes.push_back(*g->scope);
  // `wire` points into call.command, so the move must come after the last use of `wire`.
  ctx->call = std::move(call);
  ctx->responder = std::move(responder);
  ctx->router = this;

  const Command& command = c->second;
  // The job copies the handler, so it does not depend on the entry in services_ staying unchanged.
  // Exceptions stop here and become the command's error; otherwise they would reach the scheduler
  // and the call could stay unanswered.
  scheduler_.schedule(command.run_on, [fn = command.run, ctx] {
    try {
      fn(*ctx);
    } catch (const std::exception& e) {
      ctx->reject(e.what());
    } catch (...) {
      ctx->reject("the command failed");
    }
  });
}

void CommandRouter::page_committed() {
  // Must run before the new page registers anything, since it drops listeners and queued messages
  // without asking which page they belong to.
  events_.clear();
  outbox_.clear();
}

void CommandRouter::evaluate(std::string script) {
  if (!script.empty()) scheduler_.evaluate(std::move(script));
}

void CommandRouter::emit(const std::string& event, const json& payload,
                         std::optional<std::string> to) {
  // The label views the text inside `to`, which lives until the end of the call. No label means
  // everyone.
  std::optional<std::string_view> label;
  if (to) label = *to;
  evaluate(EventRegistry::dispatch_script(names_, event, payload, events_.matching(event, label)));
}

bool CommandRouter::has_listener(const std::string& event, std::string_view window_label) const {
  return events_.has_listener(event, window_label);
}

void CommandRouter::add_event_commands() {
  add_command(
      "event", "listen",
      {RunOn::Main, [this](const CommandContext& ctx) {
         // Reading the name first also rejects arguments that are not an object, on which value()
         // below would throw a less helpful error.
         std::string event = event_name_arg(ctx.args);
         auto target = EventTarget::from_json(ctx.args.value("target", json{{"kind", "Any"}}));
         if (!target)
           throw std::invalid_argument("invalid arguments: `target` is not an event target");
         if (!ctx.args.contains("handler") || !ctx.args["handler"].is_number_unsigned())
           throw std::invalid_argument("invalid arguments: `handler` must be a callback id");
         auto handler = ctx.args["handler"].get<std::uint32_t>();
         // The registry assigns the id that the page script then uses; the script is passed on
         // before the id is answered.
         std::uint32_t id = events_.listen(event, *target, handler);
         evaluate(EventRegistry::register_script(names_, event, id, *target, handler));
         ctx.resolve(id);
       }});
  add_command(
      "event", "unlisten",
      {RunOn::Main, [this](const CommandContext& ctx) {
         std::string event = event_name_arg(ctx.args);
         if (!ctx.args.contains("eventId") || !ctx.args["eventId"].is_number_unsigned())
           throw std::invalid_argument("invalid arguments: `eventId` must be a listener id");
         auto id = ctx.args["eventId"].get<std::uint32_t>();
         // The listener is removed on both sides. dump() turns the name into a quoted script
         // string, as in unregisterListener("tab/open", 7).
         events_.unlisten(event, id);
         evaluate("window.__DESKTOP_EVENT_PLUGIN_INTERNALS__.unregisterListener(" +
                  json(event).dump() + ", " + std::to_string(id) + ");");
         ctx.resolve(nullptr);
       }});
  add_command("event", "emit", {RunOn::Main, [this](const CommandContext& ctx) {
                                  emit(event_name_arg(ctx.args),
                                       ctx.args.value("payload", json(nullptr)));
                                  ctx.resolve(nullptr);
                                }});
  add_command(
      "event", "emit_to",
      {RunOn::Main, [this](const CommandContext& ctx) {
         std::string event = event_name_arg(ctx.args);
         // Unlike in listen, a missing target has no default of Any here: null goes to from_json.
         auto target = EventTarget::from_json(ctx.args.value("target", json(nullptr)));
         if (!target)
           throw std::invalid_argument("invalid arguments: `target` is not an event target");
         std::optional<std::string> to;
         // Any leaves `to` empty, which emit takes as everyone.
         if (target->kind != EventTarget::Kind::Any) to = target->label;
         emit(event, ctx.args.value("payload", json(nullptr)), to);
         ctx.resolve(nullptr);
       }});
}

}  // namespace quarvel::shell
