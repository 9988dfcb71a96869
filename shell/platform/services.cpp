// quarvel_desktop_lib::run: the start-up sequence, in its exact order.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

#include "deep_link.h"
#include "desktop_app.h"
#include "dialog_service.h"
#include "file_dialog_service.h"
#include "notification_service.h"
#include "opener.h"
#include "relaunch.h"
#include "shell_constants.h"
#include "updater.h"
#include "updater_error.h"

namespace quarvel::shell::platform {
namespace {

using nlohmann::json;

// The external address opener: "plugin:shell|open", started on a worker (it starts programs).
class OpenerPlugin final : public NativeService {
 public:
  std::string_view name() const override { return "opener"; }
  void initialize(ServiceHost& host) override {
    auto& app = static_cast<DesktopApp&>(host);
    app.bridge().add_command("shell", "open", {RunOn::Worker, [this](const CommandContext& ctx) {
                                                 ctx.resolve(opener_.open(ctx.args));
                                               }});
  }

 private:
  OpenerService opener_;
};

// Native message dialogs, shown on the GUI thread and answered from their response: the GUI loop
// never waits for the user.
class DialogPlugin final : public NativeService {
 public:
  std::string_view name() const override { return "dialog"; }
  void initialize(ServiceHost& host) override {
    auto& app = static_cast<DesktopApp&>(host);
    CommandBridge* bridge = &app.bridge();
    service_ = std::make_unique<DialogService>([bridge]() -> GtkWindow* {
      GtkWidget* w = bridge->window();
      return w && gtk_widget_get_visible(w) ? GTK_WINDOW(w) : nullptr;
    });
    bridge->add_command("dialog", "message",
                        {RunOn::Main, [this](const CommandContext& ctx) {
                           auto responder = ctx.responder;
                           service_->message(
                               ctx.args, [responder](const json& r) { responder->resolve(r); },
                               [responder](const std::string& e) { responder->reject(e); });
                         }});
    // File choosers, on the GUI thread like the message box.
    for (bool save : {false, true}) {
      bridge->add_command("dialog", save ? "save" : "open",
                          {RunOn::Main, [bridge, save](const CommandContext& ctx) {
                             FileDialogRequest request = parse_file_dialog_request(ctx.args, save);
                             GtkWidget* w = bridge->window();
                             auto responder = ctx.responder;
                             show_file_dialog(
                                 std::move(request),
                                 w && gtk_widget_get_visible(w) ? GTK_WINDOW(w) : nullptr,
                                 [responder](const json& r) { responder->resolve(r); },
                                 [responder](const std::string& e) { responder->reject(e); });
                           }});
    }
  }

 private:
  std::unique_ptr<DialogService> service_;
};

// The deep-link receiver: the link given as the only argument, taken at start-up.
class DeepLinkPlugin final : public NativeService {
 public:
  std::string_view name() const override { return "deep-link"; }
  void initialize(ServiceHost& host) override {
    auto& app = static_cast<DesktopApp&>(host);
    CommandBridge* bridge = &app.bridge();
    service_ = std::make_unique<DeepLinkService>(app.context().config.deep_link_schemes());
    bridge->add_command("deep-link", "get_current",
                        {RunOn::Main, [this](const CommandContext& ctx) {
                           ctx.resolve(service_->get_current(ctx.args));
                         }});
    // No page exists yet: the event reaches no listener, and the page asks get_current.
    service_->start(current_process_args(), [bridge](std::string_view event, const json& payload) {
      bridge->emit(std::string(event), payload);
    });
  }

 private:
  std::unique_ptr<DeepLinkService> service_;
};

// Desktop notifications over the session bus. Permission is always granted.
class NotificationPlugin final : public NativeService {
 public:
  std::string_view name() const override { return "notification"; }
  void initialize(ServiceHost& host) override {
    auto& app = static_cast<DesktopApp&>(host);
    CommandBridge& bridge = app.bridge();
    bridge.add_command("notification", "notify",
                       {RunOn::Main, [this](const CommandContext& ctx) {
                          auto responder = ctx.responder;
                          service_.notify(
                              ctx.args, [responder](const json& r) { responder->resolve(r); },
                              [responder](const std::string& e) { responder->reject(e); });
                        }});
    bridge.add_command("notification", "request_permission",
                       {RunOn::Main, [this](const CommandContext& ctx) {
                          ctx.resolve(service_.request_permission(ctx.args));
                        }});
    bridge.add_command("notification", "is_permission_granted",
                       {RunOn::Main, [this](const CommandContext& ctx) {
                          ctx.resolve(service_.is_permission_granted(ctx.args));
                        }});
    bridge.add_command("notification", "permission_state",
                       {RunOn::Main, [](const CommandContext& ctx) { ctx.resolve("granted"); }});
    bridge.add_command("notification", "check_permissions",
                       {RunOn::Main, [](const CommandContext& ctx) { ctx.resolve("granted"); }});
    for (const char* name : {"batch", "cancel", "create_channel", "delete_channel", "get_active",
                             "get_pending", "list_channels", "register_action_types",
                             "register_listener", "remove_active", "remove_listener", "show"})
      bridge.add_command("notification", name, {RunOn::Main, [name](const CommandContext& ctx) {
                                                  ctx.reject(std::string("notification ") + name +
                                                             " is not available on this platform");
                                                }});
  }

 private:
  NotificationService service_;
};

// Process control: "plugin:process|restart" ends the event loop (the window closes with its
// storage grace), then the exit path closes the loopback listener and starts the new process.
class ProcessPlugin final : public NativeService {
 public:
  std::string_view name() const override { return "process"; }
  void initialize(ServiceHost& host) override {
    auto& app = static_cast<DesktopApp&>(host);
    DesktopApp* self = &app;
    ProcessControl::Hooks hooks;
    hooks.request_loop_exit = [self] {
      g_main_context_invoke(
          nullptr,
          +[](gpointer p) -> gboolean {
            auto* a = static_cast<DesktopApp*>(p);
            if (GtkWidget* w = a->bridge().window())
              close_window_with_grace(w);
            else
              a->quit();
            return G_SOURCE_REMOVE;
          },
          self);
      return true;
    };
    hooks.close_listener = [self] { self->set_loopback_server(nullptr); };
    hooks.executable = current_executable_path();
    control_ = std::make_unique<ProcessControl>(current_process_args(), std::move(hooks));
    app.bridge().add_command(
        "process", "restart",
        {RunOn::Main, [this](const CommandContext& ctx) {
           control_->restart(ctx.args);  // never answers: the process is replaced
         }});
    app.set_exit_hook([this] { return control_->finish(); });
  }

 private:
  std::unique_ptr<ProcessControl> control_;
};

// The updater: resource ids come from the bridge's resource table, so "plugin:resources|close"
// releases updates and packages too.
class UpdaterResourceMark final : public Resource {};

class UpdaterPlugin final : public NativeService {
 public:
  std::string_view name() const override { return "updater"; }
  void initialize(ServiceHost& host) override {
    auto& app = static_cast<DesktopApp&>(host);
    CommandBridge& bridge = app.bridge();
    ResourceTable* table = &bridge.resources();
    const AppContext& ctx = app.context();
    std::string setup_error;
    try {
      auto settings =
          ctx.config.plugins.count("updater") ? ctx.config.plugins.at("updater") : json(nullptr);
      updater::UpdaterConfig config =
          updater::updater_config_from_settings(settings, ctx.package_info.version.to_string());
#ifdef QUARVEL_E2E_HOOKS
      // Test variants only: a local HTTPS update server and its certificate authority.
      if (const char* ca = std::getenv("QUARVEL_E2E_UPDATER_CA")) config.ca_file = ca;
      if (const char* endpoint = std::getenv("QUARVEL_E2E_UPDATER_ENDPOINT"))
        config.endpoints = {endpoint};
      if (const char* key = std::getenv("QUARVEL_E2E_UPDATER_PUBKEY")) config.pubkey = key;
#endif
      updater_ = std::make_shared<updater::Updater>(
          std::move(config), updater::InstallEnvironment::from_process(), [table] {
            return static_cast<std::uint64_t>(table->add(std::make_shared<UpdaterResourceMark>()));
          });
    } catch (const std::exception& e) {
      setup_error = std::string("the updater is not configured: ") + e.what();
    }
    auto with_updater = [this, setup_error](auto fn) {
      return [this, setup_error, fn](const CommandContext& c) {
        if (!updater_) throw std::runtime_error(setup_error);
        fn(c);
      };
    };
    auto answer = [](const CommandContext& c, const updater::CommandResult& r) {
      if (r.ok)
        c.resolve(r.value);
      else
        c.reject(r.error);
    };
    // Progress goes to the call's channel (when it has one), then the channel's end.
    auto progress = [](const CommandContext& c) {
      auto channel = c.channel("onEvent");
      return std::make_pair(channel,
                            updater::ProgressSink([channel](const updater::DownloadEvent& e) {
                              if (channel) channel->send(updater::to_json(e));
                            }));
    };
    bridge.add_command("updater", "check",
                       {RunOn::Worker, with_updater([this, answer](const CommandContext& c) {
                          answer(c, updater_->check(c.args));
                        })});
    bridge.add_command(
        "updater", "download",
        {RunOn::Worker, with_updater([this, answer, progress](const CommandContext& c) {
           auto [channel, sink] = progress(c);
           auto result = updater_->download(c.args, sink);
           if (channel) channel->end();
           answer(c, result);
         })});
    bridge.add_command(
        "updater", "download_and_install",
        {RunOn::Worker, with_updater([this, answer, progress](const CommandContext& c) {
           auto [channel, sink] = progress(c);
           auto result = updater_->download_and_install(c.args, sink);
           if (channel) channel->end();
           answer(c, result);
         })});
    bridge.add_command("updater", "install",
                       {RunOn::Worker, with_updater([this, answer](const CommandContext& c) {
                          answer(c, updater_->install(c.args));
                        })});
    bridge.add_command(
        "resources", "close",
        {RunOn::Main, [this, table](const CommandContext& c) {
           if (!c.args.contains("rid") || !c.args["rid"].is_number_unsigned())
             throw std::runtime_error("invalid arguments: `rid` must be a resource id");
           auto rid = c.args["rid"].get<std::uint32_t>();
           if (!table->close(rid))
             throw std::runtime_error("resource id " + std::to_string(rid) + " is not open");
           if (updater_) updater_->close(rid);
           c.resolve(nullptr);
         }});
  }

 private:
  std::shared_ptr<updater::Updater> updater_;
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
    auto server =
        std::make_unique<LoopbackAssetServer>(table, std::string(kLoopbackHost), kLoopbackPort);
    server->start();
    app.set_loopback_server(std::move(server));
  }
};

AppContext build_app_context() {
  AppContext context;
  StackThreadResult result =
      run_on_thread_with_stack(kContextThreadStackBytes, "context-create", [&context] {
        context = quarvel_desktop_lib::run_inner(quarvel_desktop_lib::embedded_asset_table());
      });
  if (result.outcome != StackThreadResult::Outcome::kOk)
    fatal(fatal_context_thread_message(result));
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
  builder.plugin(std::make_unique<OpenerPlugin>());
  builder.plugin(std::make_unique<DialogPlugin>());
  builder.plugin(std::make_unique<DeepLinkPlugin>());
  builder.plugin(std::make_unique<NotificationPlugin>());
  builder.plugin(std::make_unique<ProcessPlugin>());
  // 7. The updater with default settings (endpoint and key from DesktopShellConfig).
  builder.plugin(std::make_unique<UpdaterPlugin>());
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
  // 12-14. The event loop; the setup hook opens window "main"; returns when the last window is
  // gone.
  app->run(builder.take_setup());
  // After the loop: a requested restart closes the listener and starts the new process; a start
  // that failed ends this one with its own status (the line is written already).
  if (int status = app->exit_status(); status != 0) {
    std::fflush(nullptr);
    std::_Exit(status);
  }
}

}  // namespace quarvel_desktop_lib
