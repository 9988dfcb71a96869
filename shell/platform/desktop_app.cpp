#include "desktop_app.h"

#include <gtk/gtk.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "shell_constants.h"

namespace quarvel::shell::platform {

[[noreturn]] void fatal(std::string_view message, std::source_location where) {
  std::string_view file = where.file_name();
  if (std::size_t at = file.rfind("shell/"); at != std::string_view::npos) file.remove_prefix(at);
  char thread[32] = "main";
  if (getpid() != static_cast<pid_t>(syscall(SYS_gettid)))
    pthread_getname_np(pthread_self(), thread, sizeof thread);
  std::fflush(stdout);
  std::fprintf(stderr, "quarvel-desktop: fatal in thread '%s' at %.*s:%u: %.*s\n", thread,
               static_cast<int>(file.size()), file.data(), static_cast<unsigned>(where.line()),
               static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::_Exit(kFatalExitStatus);
}

DesktopApp::DesktopApp(AppContext context, std::shared_ptr<MainWindowSlot> window,
                       ShellExtension extension)
    : context_(std::move(context)),
      window_(std::move(window)),
      // Lives as long as the process: commands still running on its workers at exit use it.
      bridge_(new CommandBridge(context_.permissions, window_, std::move(extension))) {}

DesktopApp::~DesktopApp() = default;

void DesktopApp::on_window_destroy(void* widget, void* self_ptr) {
  auto* self = static_cast<DesktopApp*>(self_ptr);
  if (--self->live_windows_ > 0) return;
  // The last window is gone: the application is asked to exit. A window closed by the user was
  // kept hidden for the storage grace already; a window destroyed outright gets it here, so the
  // web engine can commit the page's last localStorage writes (it batches them for ~500 ms).
  if (g_object_get_data(G_OBJECT(widget), kStorageGracedKey)) {
    self->quit();
    return;
  }
  g_timeout_add(
      kStorageGraceMilliseconds,
      +[](gpointer p) -> gboolean {
        static_cast<DesktopApp*>(p)->quit();
        return G_SOURCE_REMOVE;
      },
      self);
}

void DesktopApp::track_window(void* gtk_window) {
  ++live_windows_;
  g_signal_connect(GTK_WIDGET(gtk_window), "destroy",
                   G_CALLBACK(+[](GtkWidget* w, gpointer self) { on_window_destroy(w, self); }),
                   this);
}

void DesktopApp::quit() {
  gtk_main_quit();
}

bool DesktopApp::request_exit() {
  g_main_context_invoke(
      nullptr,
      +[](gpointer p) -> gboolean {
        auto* app = static_cast<DesktopApp*>(p);
        if (GtkWidget* w = app->window_->window())
          close_window_with_grace(w);
        else
          app->quit();
        return G_SOURCE_REMOVE;
      },
      this);
  return true;
}

void DesktopApp::serve(std::unique_ptr<LoopbackAssetServer> server) {
  server->start();
  loopback_ = std::move(server);
}

void DesktopApp::run(SetupHook setup) {
  setup_ = std::move(setup);
  // The setup hook runs when the loop signals that it is ready.
  g_idle_add_full(
      G_PRIORITY_HIGH_IDLE,
      +[](gpointer self_ptr) -> gboolean {
        auto* self = static_cast<DesktopApp*>(self_ptr);
        if (self->setup_) {
          if (std::optional<std::string> error = self->setup_(*self))
            fatal("setting up the application failed: " + *error);
        }
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  gtk_main();
}

AppBuilder::AppBuilder(ShellExtension extension) : extension_(std::move(extension)) {}

AppBuilder& AppBuilder::plugin(std::unique_ptr<NativeService> service) {
  services_.add(std::move(service));
  return *this;
}

AppBuilder& AppBuilder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

std::optional<std::string> AppBuilder::build(AppContext context, std::unique_ptr<DesktopApp>& out) {
  // The GUI toolkit first: without a display there is no application to build.
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = g_getenv("DISPLAY");
    return std::string("cannot open display") + (display && *display
                                                     ? std::string(" ") + display
                                                     : std::string(" (DISPLAY is not set)"));
  }
  g_set_prgname("quarvel-desktop");
  g_set_application_name(context.config.product_name.c_str());
  if (!context.permissions)
    return std::string("the compiled-in context has no command permission table");
  // The command bridge, before the services, which add their commands to it; then the core
  // services the shell adds itself (their commands: the command list).
  auto app = std::make_unique<DesktopApp>(std::move(context), window_, extension_);
  add_core_commands(app->commands(), *app->window_, app->context_);
  // Every registered service, in registration order (the loopback server starts its thread here).
  app->services_ = std::move(services_);
  app->services_.initialize_all(*app);
  out = std::move(app);
  return std::nullopt;
}

std::string data_directory(const AppContext& context) {
  gchar* p = g_build_filename(g_get_user_data_dir(), context.config.identifier.c_str(), nullptr);
  std::string s(p);
  g_free(p);
  return s;
}

std::string cache_directory(const AppContext& context) {
  gchar* p = g_build_filename(g_get_user_cache_dir(), context.config.identifier.c_str(), nullptr);
  std::string s(p);
  g_free(p);
  return s;
}

}  // namespace quarvel::shell::platform
