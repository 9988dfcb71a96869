// Routing of the page's bridge calls, free of any GUI toolkit: the permission check, the service
// lookup, the command-name parsing, the choice of GUI thread or worker, the event commands with
// their argument checks, channels and resources. The platform layer parses requests from its
// transports, hands the router a scheduler and runs what the router schedules.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge_protocol.h"
#include "bridge_state.h"
#include "command_permissions.h"

namespace quarvel::shell {

class CommandRouter;

// Delivers one call's answer exactly once, whichever thread answers first.
class Responder {
 public:
  explicit Responder(std::function<void(IpcAnswer)> deliver) : deliver_(std::move(deliver)) {}
  void answer(IpcAnswer answer);
  void resolve(const nlohmann::json& value) { answer(IpcAnswer::json(value)); }
  void reject(const std::string& text) { answer(IpcAnswer::text(text, false)); }

 private:
  std::function<void(IpcAnswer)> deliver_;
  std::atomic<bool> answered_{false};
};

// Ordered messages from the shell to one page callback ("__CHANNEL__:<id>" arguments).
class BridgeChannel {
 public:
  BridgeChannel(CommandRouter& router, std::uint32_t id) : router_(router), id_(id) {}
  void send(const nlohmann::json& message) const;  // any thread
  void end() const;                                // any thread
  std::uint32_t id() const { return id_; }

 private:
  CommandRouter& router_;
  std::uint32_t id_;
};

// What a command sees of its call.
struct CommandContext {
  IpcCall call;
  nlohmann::json args;  // the JSON arguments (an empty object for raw bytes)
  std::vector<std::string> scopes;
  std::shared_ptr<Responder> responder;
  CommandRouter* router = nullptr;

  void resolve(const nlohmann::json& value) const { responder->resolve(value); }
  void reject(const std::string& text) const { responder->reject(text); }
  // The channel named by argument `name`, when it holds "__CHANNEL__:<id>".
  std::optional<BridgeChannel> channel(const char* name) const;
};

// Commands that touch the window run on the GUI thread; those that do input and output on a
// worker, so the GUI thread never waits for them.
enum class RunOn { Main, Worker };

// A command: `run` answers through the context, now or later, from any thread. An exception
// thrown by `run` answers its text as the command's error.
struct Command {
  RunOn run_on = RunOn::Worker;
  std::function<void(const CommandContext&)> run;
};

// What the platform layer lends the router.
class CommandScheduler {
 public:
  virtual ~CommandScheduler() = default;
  // Runs a command's job on the GUI thread (calls arrive there, so at once) or on a worker.
  virtual void schedule(RunOn where, std::function<void()> job) = 0;
  // Evaluates script in the current page: on the GUI thread, in call order; callable from any
  // thread. Empty script is never passed.
  virtual void evaluate(std::string script) = 0;
};

// The two parts of a wire name "plugin:<service>|<command>".
struct WireName {
  std::string_view service;
  std::string_view command;
};
std::optional<WireName> split_wire_name(std::string_view wire);

// Event names hold only letters, digits, "-", "/", ":" and "_", and at least one of them.
bool valid_event_name(std::string_view event);

// "command <command> is not available in plugin <service>"
std::string command_unavailable_text(std::string_view service, std::string_view command);

class CommandRouter {
 public:
  CommandRouter(std::shared_ptr<const CommandPermissionTable> permissions,
                CommandScheduler& scheduler);

  // Declares a service (calls to its commands not added answer a clear error).
  void add_service(const std::string& service);
  // Registers a service's command; `service` is the name in wire names ("plugin:<service>|...").
  void add_command(const std::string& service, const std::string& command, Command handler);
  // Registers the service's commands that the command list answers as unavailable.
  void add_unavailable_commands(std::string_view service);

  // Routes a parsed call from window (and web view) `window_label`: the bridge's channel fetch,
  // the permission check, the service and command lookup; then schedules the command. Refusals
  // are answered at once through `responder`.
  void dispatch(IpcCall call, std::shared_ptr<Responder> responder, std::string_view window_label);

  // Granted commands the registrations do not answer as the command list says: a command meant
  // to have a handler or an unavailable answer that has neither, or a service meant to be absent
  // that exists.
  std::vector<std::string> unanswered_commands() const;

  // A new page load has begun: its listeners and queued channel messages are gone with the old
  // page.
  void page_committed();
  // Events from the shell to the page. `to`: a window or web view label, or everyone.
  void emit(const std::string& event, const nlohmann::json& payload,
            std::optional<std::string> to = std::nullopt);
  bool has_listener(const std::string& event, std::string_view window_label) const;

  void evaluate(std::string script);
  ChannelOutbox& outbox() { return outbox_; }
  ResourceTable& resources() { return resources_; }
  const PageScriptNames& script_names() const { return names_; }

 private:
  void add_event_commands();
  void answer_channel_fetch(const IpcCall& call, Responder& responder);

  std::shared_ptr<const CommandPermissionTable> permissions_;
  CommandScheduler& scheduler_;
  PageScriptNames names_;
  EventRegistry events_;
  ChannelOutbox outbox_;
  ResourceTable resources_;
  std::map<std::string, std::map<std::string, Command, std::less<>>, std::less<>> services_;
};

}  // namespace quarvel::shell
