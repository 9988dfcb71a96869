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
    host.commands().add_command("shell", "open", {RunOn::Worker, [this](const CommandContext& ctx) {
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
  explicit DialogPlugin(const WindowAccess& windows) : windows_(windows) {}
  std::string_view name() const override { return "dialog"; }
  void initialize(ServiceHost& host) override {
    CommandRouter& commands = host.commands();
    const WindowAccess* windows = &windows_;
    service_ = std::make_unique<DialogService>([windows] { return windows->dialog_parent(); });
    commands.add_command("dialog", "message",
                         {RunOn::Main, [this](const CommandContext& ctx) {
                            auto responder = ctx.responder;
                            service_->message(
                                ctx.args, [responder](const json& r) { responder->resolve(r); },
                                [responder](const std::string& e) { responder->reject(e); });
                          }});
    // File choosers, on the GUI thread like the message box.
    for (bool save : {false, true}) {
      commands.add_command("dialog", save ? "save" : "open",
                           {RunOn::Main, [windows, save](const CommandContext& ctx) {
                              FileDialogRequest request = parse_file_dialog_request(ctx.args, save);
                              auto responder = ctx.responder;
                              show_file_dialog(
                                  std::move(request), windows->dialog_parent(),
                                  [responder](const json& r) { responder->resolve(r); },
                                  [responder](const std::string& e) { responder->reject(e); });
                            }});
    }
  }

 private:
  const WindowAccess& windows_;
  std::unique_ptr<DialogService> service_;
};

// The deep-link receiver: the link given as the only argument, taken at start-up.
class DeepLinkPlugin final : public NativeService {
 public:
  std::string_view name() const override { return "deep-link"; }
  void initialize(ServiceHost& host) override {
    CommandRouter* commands = &host.commands();
    service_ = std::make_unique<DeepLinkService>(host.context().config.deep_link_schemes());
    commands->add_command("deep-link", "get_current",
                          {RunOn::Main, [this](const CommandContext& ctx) {
                             ctx.resolve(service_->get_current(ctx.args));
                           }});
    // No page exists yet: the event reaches no listener, and the page asks get_current.
    service_->start(current_process_args(),
                    [commands](std::string_view event, const json& payload) {
                      commands->emit(std::string(event), payload);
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
    CommandRouter& commands = host.commands();
    commands.add_command("notification", "notify",
                         {RunOn::Main, [this](const CommandContext& ctx) {
                            auto responder = ctx.responder;
                            service_.notify(
                                ctx.args, [responder](const json& r) { responder->resolve(r); },
                                [responder](const std::string& e) { responder->reject(e); });
                          }});
    commands.add_command("notification", "request_permission",
                         {RunOn::Main, [this](const CommandContext& ctx) {
                            ctx.resolve(service_.request_permission(ctx.args));
                          }});
    commands.add_command("notification", "is_permission_granted",
                         {RunOn::Main, [this](const CommandContext& ctx) {
                            ctx.resolve(service_.is_permission_granted(ctx.args));
                          }});
    commands.add_command("notification", "permission_state",
                         {RunOn::Main, [](const CommandContext& ctx) { ctx.resolve("granted"); }});
    commands.add_command("notification", "check_permissions",
                         {RunOn::Main, [](const CommandContext& ctx) { ctx.resolve("granted"); }});
    commands.add_unavailable_commands("notification");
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
    AppControl* app = &host.app();
    ProcessControl::Hooks hooks;
    hooks.request_loop_exit = [app] { return app->request_exit(); };
    hooks.close_listener = [app] { app->close_loopback_server(); };
    hooks.executable = current_executable_path();
    control_ = std::make_unique<ProcessControl>(current_process_args(), std::move(hooks));
    host.commands().add_command(
        "process", "restart",
        {RunOn::Main, [this](const CommandContext& ctx) {
           control_->restart(ctx.args);  // never answers: the process is replaced
         }});
    app->set_exit_hook([this] { return control_->finish(); });
  }

 private:
  std::unique_ptr<ProcessControl> control_;
};

// The updater: resource ids come from the bridge's resource table, so "plugin:resources|close"
// releases updates and packages too.
class UpdaterResourceMark final : public Resource {};

class UpdaterPlugin final : public NativeService {
 public:
  explicit UpdaterPlugin(std::function<void(updater::UpdaterConfig&)> adjust_config)
      : adjust_config_(std::move(adjust_config)) {}
  std::string_view name() const override { return "updater"; }
  void initialize(ServiceHost& host) override {
    CommandRouter& commands = host.commands();
    ResourceTable* table = &commands.resources();
    const AppContext& ctx = host.context();
    std::string setup_error;
    try {
      auto settings =
          ctx.config.plugins.count("updater") ? ctx.config.plugins.at("updater") : json(nullptr);
      updater::UpdaterConfig config =
          updater::updater_config_from_settings(settings, ctx.package_info.version.to_string());
      if (adjust_config_) adjust_config_(config);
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
    commands.add_command("updater", "check",
                         {RunOn::Worker, with_updater([this, answer](const CommandContext& c) {
                            answer(c, updater_->check(c.args));
                          })});
    commands.add_command(
        "updater", "download",
        {RunOn::Worker, with_updater([this, answer, progress](const CommandContext& c) {
           auto [channel, sink] = progress(c);
           auto result = updater_->download(c.args, sink);
           if (channel) channel->end();
           answer(c, result);
         })});
    commands.add_command(
        "updater", "download_and_install",
        {RunOn::Worker, with_updater([this, answer, progress](const CommandContext& c) {
           auto [channel, sink] = progress(c);
           auto result = updater_->download_and_install(c.args, sink);
           if (channel) channel->end();
           answer(c, result);
         })});
    commands.add_command("updater", "install",
                         {RunOn::Worker, with_updater([this, answer](const CommandContext& c) {
                            answer(c, updater_->install(c.args));
                          })});
    commands.add_command(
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
  std::function<void(updater::UpdaterConfig&)> adjust_config_;
  std::shared_ptr<updater::Updater> updater_;
};

// The loopback asset server: host "localhost", port 1430, no per-request hook. Its
// thread starts when the application is built, before any window exists.
class LocalhostService final : public NativeService {
 public:
  std::string_view name() const override { return "localhost"; }
  void initialize(ServiceHost& host) override {
    static const EmbeddedAssetTable kEmpty;
    const EmbeddedAssetTable& table = host.context().assets ? *host.context().assets : kEmpty;
    host.app().serve(
        std::make_unique<LoopbackAssetServer>(table, std::string(kLoopbackHost), kLoopbackPort));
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

void register_native_services(AppBuilder& builder) {
  builder.plugin(std::make_unique<OpenerPlugin>());
  builder.plugin(std::make_unique<DialogPlugin>(builder.windows()));
  builder.plugin(std::make_unique<DeepLinkPlugin>());
  builder.plugin(std::make_unique<NotificationPlugin>());
  builder.plugin(std::make_unique<ProcessPlugin>());
  // Default settings: endpoint and key come from DesktopShellConfig.
  builder.plugin(std::make_unique<UpdaterPlugin>(builder.extension().updater_config));
  builder.plugin(std::make_unique<LocalhostService>());
}

}  // namespace quarvel::shell::platform

namespace quarvel_desktop_lib {

void run() {
  run(quarvel::shell::platform::ShellExtension{});
}

void run(const quarvel::shell::platform::ShellExtension& extension) {
  using namespace quarvel::shell;
  using namespace quarvel::shell::platform;
  // The default application builder, the native services in their order, the setup hook that
  // opens window "main".
  AppBuilder builder(extension);
  register_native_services(builder);
  builder.setup(create_main_window);
  // AppContext, on its own thread with an 8 MiB stack, joined before anything else happens.
  AppContext context = build_app_context();
  // The application: toolkit, core services, every native service in registration order (the
  // loopback server's thread starts here, before any window exists).
  std::unique_ptr<DesktopApp> app;
  if (std::optional<std::string> error = builder.build(std::move(context), app))
    fatal("running the application failed: " + *error);
  // The event loop; the setup hook opens window "main"; returns when the last window is gone.
  app->run(builder.take_setup());
  // After the loop: a requested restart closes the listener and starts the new process; a start
  // that failed ends this one with its own status (the line is written already).
  if (int status = app->exit_status(); status != 0) {
    std::fflush(nullptr);
    std::_Exit(status);
  }
}

}  // namespace quarvel_desktop_lib
