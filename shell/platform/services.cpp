// quarvel_desktop_lib::run: the start-up sequence, in its exact order.
#include <cstdio>

#include "desktop_app.h"
#include "shell_constants.h"

namespace quarvel::shell::platform {
namespace {

// A registration point whose behaviour comes with its own issue: it is
// registered in its place in the order and initialised like the others.
class PendingService final : public NativeService {
 public:
  explicit PendingService(std::string_view name) : name_(name) {}
  std::string_view name() const override { return name_; }
  void initialize(ServiceHost&) override {}

 private:
  std::string_view name_;
};

// The loopback asset server: host "localhost", port 1430, no per-request hook. Its
// thread starts when the application is built, before any window exists.
class LocalhostService final : public NativeService {
 public:
  std::string_view name() const override { return "localhost"; }
  void initialize(ServiceHost& host) override {
    auto& app = static_cast<DesktopApp&>(host);
    static const EmbeddedAssetTable kEmpty;
    const EmbeddedAssetTable& table = app.context().assets ? *app.context().assets : kEmpty;
    auto server = std::make_unique<LoopbackAssetServer>(table, std::string(kLoopbackHost), kLoopbackPort);
    server->start();
    app.set_loopback_server(std::move(server));
  }
};

AppContext build_app_context() {
  AppContext context;
  StackThreadResult result = run_on_thread_with_stack(kContextThreadStackBytes, "context-create", [&context] {
    context = quarvel_desktop_lib::run_inner(quarvel_desktop_lib::embedded_asset_table());
  });
  if (result.outcome != StackThreadResult::Outcome::kOk) fatal(fatal_context_thread_message(result));
  return context;
}

}  // namespace
}  // namespace quarvel::shell::platform

namespace quarvel_desktop_lib {

void run() {
  using namespace quarvel::shell;
  using namespace quarvel::shell::platform;
  // 1. The default application builder.
  AppBuilder builder;
  // 2-6. External URL opener, dialogs, deep-link receiver, notifications, process control.
  builder.plugin(std::make_unique<PendingService>("opener"));
  builder.plugin(std::make_unique<PendingService>("dialog"));
  builder.plugin(std::make_unique<PendingService>("deep-link"));
  builder.plugin(std::make_unique<PendingService>("notification"));
  builder.plugin(std::make_unique<PendingService>("process"));
  // 7. The updater with default settings (endpoint and key from DesktopShellConfig).
  builder.plugin(std::make_unique<PendingService>("updater"));
  // 8. The loopback asset server.
  builder.plugin(std::make_unique<LocalhostService>());
  // 9. The setup hook.
  builder.setup(create_main_window);
  // 10. AppContext, on its own thread with an 8 MiB stack, joined before anything else.
  AppContext context = build_app_context();
  // 11. The application: toolkit, core services, every service in registration order.
  std::unique_ptr<DesktopApp> app;
  if (std::optional<std::string> error = builder.build(std::move(context), app))
    fatal("running the application failed: " + *error);
  // 12-14. The event loop; the setup hook opens window "main"; returns when the last window is gone.
  app->run(builder.take_setup());
}

}  // namespace quarvel_desktop_lib
