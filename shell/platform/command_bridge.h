// The command bridge between the page and the shell, on the GTK side: the `ipc` custom scheme and
// the `ipc` script message handler, the permission check, the service lookup, the call on the
// right thread, and the answer (always delivered on the GUI thread). Events, channels and
// resources live here too.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "bridge_protocol.h"
#include "bridge_state.h"
#include "command_permissions.h"
#include "worker_pool.h"

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _GtkWidget GtkWidget;
typedef struct _JSCValue JSCValue;
typedef struct _WebKitScriptMessageReply WebKitScriptMessageReply;

namespace quarvel::shell::platform {

class CommandBridge;

// Delivers one call's answer exactly once, on the GUI thread, whichever thread answers.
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
  BridgeChannel(CommandBridge& bridge, std::uint32_t id) : bridge_(bridge), id_(id) {}
  void send(const nlohmann::json& message) const;  // any thread
  void end() const;                                // any thread
  std::uint32_t id() const { return id_; }

 private:
  CommandBridge& bridge_;
  std::uint32_t id_;
};

// What a command sees of its call.
struct CommandContext {
  IpcCall call;
  nlohmann::json args;  // the JSON arguments (an empty object for raw bytes)
  std::vector<std::string> scopes;
  std::shared_ptr<Responder> responder;
  CommandBridge* bridge = nullptr;

  void resolve(const nlohmann::json& value) const { responder->resolve(value); }
  void reject(const std::string& text) const { responder->reject(text); }
  // The channel named by argument `name`, when it holds "__CHANNEL__:<id>".
  std::optional<BridgeChannel> channel(const char* name) const;
};

enum class RunOn { Main, Worker };

// A command: `run` answers through the context, now or later, from any thread. An exception
// thrown by `run` answers its text as the command's error.
struct Command {
  RunOn run_on = RunOn::Worker;
  std::function<void(const CommandContext&)> run;
};

class CommandBridge {
 public:
  explicit CommandBridge(std::shared_ptr<const CommandPermissionTable> permissions);

  // Registers a service's command; `service` is the name in wire names ("plugin:<service>|...").
  void add_command(const std::string& service, const std::string& command, Command handler);
  // Declares a service (its commands not added yet answer a clear error).
  void add_service(const std::string& service);

  // Before the web view exists: the `ipc` scheme on the web context, the `ipc` message handler and
  // the injected scripts on the content manager.
  void attach(WebKitWebContext* context, WebKitUserContentManager* content);
  // The web view of window "main" and its window; forgotten when the view is destroyed.
  void set_view(WebKitWebView* view, GtkWidget* window);
  WebKitWebView* view() const { return view_; }
  GtkWidget* window() const { return window_; }

  // A new page load has begun: its listeners and channels are gone with the old page.
  void page_committed();

  // Events from the shell to the page. `to`: a window or web view label, or everyone.
  void emit(const std::string& event, const nlohmann::json& payload,
            std::optional<std::string> to = std::nullopt);
  bool has_listener(const std::string& event, std::string_view window_label) const;

  // Evaluates script in the page; from any thread (it runs on the GUI thread, in call order).
  void evaluate(std::string script);

  ResourceTable& resources() { return resources_; }
  ChannelOutbox& outbox() { return outbox_; }
  const std::string& invoke_key() const { return invoke_key_; }
  const PageScriptNames& script_names() const { return names_; }

  // Runs a parsed call: the permission check, the service lookup and the command.
  void dispatch(IpcCall call, std::shared_ptr<Responder> responder, std::string_view window_label);

 private:
  static void on_scheme_request(void* request, void* self);
  static void on_script_message(WebKitUserContentManager*, void* result, void* self);
  void add_event_commands();
#ifdef QUARVEL_E2E_HOOKS
  static int on_e2e_message(WebKitUserContentManager*, JSCValue* value,
                            WebKitScriptMessageReply* reply, void* self);
#endif
  void evaluate_now(const std::string& script);

  std::shared_ptr<const CommandPermissionTable> permissions_;
  std::string invoke_key_;
  PageScriptNames names_;
  EventRegistry events_;
  ChannelOutbox outbox_;
  ResourceTable resources_;
  std::map<std::string, std::map<std::string, Command, std::less<>>, std::less<>> services_;
  WebKitWebView* view_ = nullptr;
  GtkWidget* window_ = nullptr;
  std::unique_ptr<WorkerPool> workers_;
};

}  // namespace quarvel::shell::platform
