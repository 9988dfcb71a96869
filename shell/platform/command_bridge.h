// The command bridge between the page and the shell, on the GTK side: the `ipc` custom scheme and
// the `ipc` script message handler, the injected scripts, and the GUI thread and worker pool on
// which the core's CommandRouter runs commands. Answers are always delivered on the GUI thread.
#pragma once

#include <memory>
#include <string>

#include "command_router.h"
#include "shell_extension.h"
#include "window_access.h"
#include "worker_pool.h"

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace quarvel::shell::platform {

class CommandBridge final : public CommandScheduler {
 public:
  CommandBridge(std::shared_ptr<const CommandPermissionTable> permissions,
                std::shared_ptr<MainWindowSlot> window, ShellExtension extension = {});

  CommandRouter& router() { return router_; }

  // Before the web view exists: the `ipc` scheme on the web context, the `ipc` message handler and
  // the injected scripts on the content manager.
  void attach(WebKitWebContext* context, WebKitUserContentManager* content);
  // The web view of window "main" and its window; forgotten when the view is destroyed. Each new
  // page load drops the old page's listeners and channels.
  void set_view(WebKitWebView* view, GtkWidget* window);

  // CommandScheduler: main-thread jobs run at once (calls arrive on the GUI thread), the others
  // on the worker pool; script is evaluated on the GUI thread, in call order.
  void schedule(RunOn where, std::function<void()> job) override;
  void evaluate(std::string script) override;

  const std::string& invoke_key() const { return invoke_key_; }

 private:
  static void on_scheme_request(void* request, void* self);
  static void on_script_message(WebKitUserContentManager*, void* result, void* self);
  void evaluate_now(const std::string& script);

  std::string invoke_key_;
  std::shared_ptr<MainWindowSlot> window_;
  ShellExtension extension_;
  WorkerPool workers_;
  CommandRouter router_;
};

}  // namespace quarvel::shell::platform
