// The GTK 3 / WebKitGTK 4.1 glue of the start-up sequence.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <string_view>
#include <string>

#include "app_context.h"
#include "command_bridge.h"
#include "loopback_asset_server.h"
#include "startup.h"

namespace quarvel::shell::platform {

class DesktopApp;

// Set on a window (GObject data) that was already kept alive for the storage grace when closed.
inline constexpr const char* kStorageGracedKey = "quarvel-storage-graced";

// The setup hook: runs once the event loop is running; returns an error text on failure.
using SetupHook = std::function<std::optional<std::string>(DesktopApp&)>;

// What services and the setup hook see of the running application.
class DesktopApp : public ServiceHost {
 public:
  explicit DesktopApp(AppContext context);
  ~DesktopApp() override;

  const AppContext& context() const override { return context_; }

  // The loopback asset server, once the "localhost" service has initialised.
  LoopbackAssetServer* loopback_server() const { return loopback_.get(); }
  void set_loopback_server(std::unique_ptr<LoopbackAssetServer> server) { loopback_ = std::move(server); }

  // Registers a top-level window; when the last one is gone the loop ends (after the storage grace).
  void track_window(void* gtk_window);

  // Runs the GUI event loop; `setup` runs when the loop is ready. Returns when the loop ends.
  void run(SetupHook setup);
  void quit();

  // The command bridge; lives as long as the process (its workers may still run at exit).
  CommandBridge& bridge() { return *bridge_; }

  // The exit status decided once the event loop has ended (a restart sets it); 0 by default.
  void set_exit_hook(std::function<int()> hook) { exit_hook_ = std::move(hook); }
  int exit_status() { return exit_hook_ ? exit_hook_() : 0; }

  const std::vector<std::string_view>& core_services() const { return core_services_; }
  const ServiceRegistry& services() const { return services_; }

 private:
  friend class AppBuilder;
  static void on_window_destroy(void* widget, void* self);
  AppContext context_;
  ServiceRegistry services_;
  std::unique_ptr<LoopbackAssetServer> loopback_;
  std::vector<std::string_view> core_services_;
  int live_windows_ = 0;
  SetupHook setup_;
  CommandBridge* bridge_ = nullptr;
  std::function<int()> exit_hook_;
};

// The application builder: services in registration order, the setup hook, then build.
class AppBuilder {
 public:
  AppBuilder& plugin(std::unique_ptr<NativeService> service);
  AppBuilder& setup(SetupHook hook);
  // Initialises the GUI toolkit, adds the core services, initialises every registered service in
  // order. Returns an error text if the application cannot be built (no display).
  std::optional<std::string> build(AppContext context, std::unique_ptr<DesktopApp>& out);
  SetupHook take_setup() { return std::move(setup_); }

 private:
  ServiceRegistry services_;
  SetupHook setup_;
};

// The persistent per-user directories named by the application identifier.
std::string data_directory(const AppContext& context);
std::string cache_directory(const AppContext& context);

// The setup hook: window "main".
std::optional<std::string> create_main_window(DesktopApp& app);

// Closes a window without asking the page: hidden at once, destroyed after the storage grace (so
// the web engine can commit the page's last localStorage writes). A second call changes nothing.
void close_window_with_grace(GtkWidget* window);

// The commands of the core services (app, path, window, webview, image, menu) on the bridge.
void add_core_commands(DesktopApp& app);

// The standard fatal report: one line on standard error naming the thread and the source location,
// then the process ends with status 101.
[[noreturn]] void fatal(std::string_view message, std::source_location where = std::source_location::current());

}  // namespace quarvel::shell::platform

namespace quarvel_desktop_lib {
// No arguments, no result; returns when the event loop ends.
void run();
}  // namespace quarvel_desktop_lib
