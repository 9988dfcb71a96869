// The GTK 3 / WebKitGTK 4.1 glue of the start-up sequence.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "app_context.h"
#include "command_bridge.h"
#include "loopback_asset_server.h"
#include "shell_extension.h"
#include "startup.h"
#include "window_access.h"

namespace quarvel::shell::platform {

class DesktopApp;

// Set on a window (GObject data) that was already kept alive for the storage grace when closed.
inline constexpr const char* kStorageGracedKey = "quarvel-storage-graced";

// The setup hook: runs once the event loop is running; returns an error text on failure.
using SetupHook = std::function<std::optional<std::string>(DesktopApp&)>;

// The running application: what services (through ServiceHost and AppControl) and the setup hook
// see of it.
class DesktopApp final : public ServiceHost, public AppControl {
 public:
  DesktopApp(AppContext context, std::shared_ptr<MainWindowSlot> window, ShellExtension extension);
  ~DesktopApp() override;

  // ServiceHost
  const AppContext& context() const override { return context_; }
  CommandRouter& commands() override { return bridge_->router(); }
  AppControl& app() override { return *this; }

  // AppControl
  bool request_exit() override;
  void serve(std::unique_ptr<LoopbackAssetServer> server) override;
  void close_loopback_server() override { loopback_.reset(); }
  void set_exit_hook(std::function<int()> hook) override { exit_hook_ = std::move(hook); }

  // The loopback asset server, once the "localhost" service has initialised.
  LoopbackAssetServer* loopback_server() const { return loopback_.get(); }

  // Registers a top-level window; when the last one is gone the loop ends (after the storage
  // grace).
  void track_window(void* gtk_window);

  // Runs the GUI event loop; `setup` runs when the loop is ready. Returns when the loop ends.
  void run(SetupHook setup);
  void quit();

  // The command bridge; lives as long as the process (its workers may still run at exit).
  CommandBridge& bridge() { return *bridge_; }
  const WindowAccess& windows() const { return *window_; }

  // The exit status decided once the event loop has ended (a restart sets it); 0 by default.
  int exit_status() { return exit_hook_ ? exit_hook_() : 0; }

 private:
  friend class AppBuilder;
  static void on_window_destroy(void* widget, void* self);
  AppContext context_;
  std::shared_ptr<MainWindowSlot> window_;
  ServiceRegistry services_;
  std::unique_ptr<LoopbackAssetServer> loopback_;
  int live_windows_ = 0;
  SetupHook setup_;
  CommandBridge* bridge_ = nullptr;
  std::function<int()> exit_hook_;
};

// The application builder: services in registration order, the setup hook, then build.
class AppBuilder {
 public:
  explicit AppBuilder(ShellExtension extension = {});
  AppBuilder& plugin(std::unique_ptr<NativeService> service);
  AppBuilder& setup(SetupHook hook);
  // Window "main" of the application this builder makes (empty until its setup hook has run).
  const WindowAccess& windows() const { return *window_; }
  const ShellExtension& extension() const { return extension_; }
  ServiceRegistry& services() { return services_; }
  // Initialises the GUI toolkit, adds the core services, initialises every registered service in
  // order. Returns an error text if the application cannot be built (no display).
  std::optional<std::string> build(AppContext context, std::unique_ptr<DesktopApp>& out);
  SetupHook take_setup() { return std::move(setup_); }

 private:
  ShellExtension extension_;
  std::shared_ptr<MainWindowSlot> window_ = std::make_shared<MainWindowSlot>();
  ServiceRegistry services_;
  SetupHook setup_;
};

// The product's native services, registered in their order: external URL opener, message and
// file dialogs, deep-link receiver, notifications, process control, updater, loopback server.
void register_native_services(AppBuilder& builder);

// The persistent per-user directories named by the application identifier.
std::string data_directory(const AppContext& context);
std::string cache_directory(const AppContext& context);

// The setup hook: window "main".
std::optional<std::string> create_main_window(DesktopApp& app);

// Closes a window without asking the page: hidden at once, destroyed after the storage grace (so
// the web engine can commit the page's last localStorage writes). A second call changes nothing.
void close_window_with_grace(GtkWidget* window);

// The commands of the core services (app, path, window, webview, image, menu).
void add_core_commands(CommandRouter& router, const WindowAccess& windows,
                       const AppContext& context);

// The standard fatal report: one line on standard error naming the thread and the source location,
// then the process ends with status 101.
[[noreturn]] void fatal(std::string_view message,
                        std::source_location where = std::source_location::current());

}  // namespace quarvel::shell::platform

namespace quarvel_desktop_lib {
// No arguments, no result; returns when the event loop ends.
void run();
// The same with an extension (test executables only).
void run(const quarvel::shell::platform::ShellExtension& extension);
}  // namespace quarvel_desktop_lib
