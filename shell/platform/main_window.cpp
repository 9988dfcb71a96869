// The setup hook: window "main" with its web view at http://localhost:1430.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>

#include "desktop_app.h"
#include "downloads.h"
#include "shell_constants.h"

namespace quarvel::shell::platform {
namespace {

struct MainWindow {
  DesktopApp* app = nullptr;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
};

constexpr const char* kClosingKey = "quarvel-closing";
constexpr const char* kCloseRequestedEvent = "desktop://close-requested";

// The user asked to close the window (title-bar button, window manager). When the page listens
// for the close request on this window, the close is held back and the page is told; it closes
// the window itself ("plugin:window|destroy") unless its handler prevents it. Otherwise the
// window closes at once.
gboolean on_delete_event(GtkWidget* widget, GdkEvent*, gpointer data) {
  auto* mw = static_cast<MainWindow*>(data);
  if (g_object_get_data(G_OBJECT(widget), kClosingKey)) return TRUE;
  CommandRouter& commands = mw->app->commands();
  const std::string label(kMainWindowLabel);
  if (commands.has_listener(kCloseRequestedEvent, label)) {
    commands.emit(kCloseRequestedEvent, nullptr, label);
    return TRUE;
  }
  close_window_with_grace(widget);
  return TRUE;
}

// The web view asked to be closed (window.close(), automation): same as a user's close.
void on_view_close(WebKitWebView*, gpointer data) {
  auto* mw = static_cast<MainWindow*>(data);
  on_delete_event(mw->window, nullptr, data);
}

// Verifies what answers at http://localhost:1430 before any page is loaded from it; ends the
// process when another program holds the port.
void check_loopback_origin(DesktopApp& app) {
  LoopbackAssetServer* server = app.loopback_server();
  ParsedHttpResponse expected;
  std::string bind_report;
  if (server) {
    BindOutcome outcome = server->bind_outcome();
    if (!outcome.ok) bind_report = outcome.error;
    expected = server->own_answer("/version.json");
  } else {
    bind_report = "no loopback server";
  }
  PeerCheckResult check =
      check_loopback_peers(kLoopbackHost, kLoopbackPort, expected, std::chrono::milliseconds(3000));
  const std::string port = std::to_string(kLoopbackPort);
  if (!check.ok) {
    fatal("port " + port + " on " + std::string(kLoopbackHost) + " is held by another program (" +
          check.detail + (bind_report.empty() ? "" : "; " + bind_report) +
          "); not opening the window");
  }
  if (!bind_report.empty()) {
    // Only the server's own thread ended; another copy of this build serves the page.
    std::fprintf(
        stderr,
        "quarvel-desktop: loopback server could not start its server (%s); the page comes from the copy already serving port %s\n",
        bind_report.c_str(), port.c_str());
  }
}

}  // namespace

void close_window_with_grace(GtkWidget* window) {
  if (g_object_get_data(G_OBJECT(window), kClosingKey)) return;
  g_object_set_data(G_OBJECT(window), kClosingKey, GINT_TO_POINTER(1));
  gtk_widget_hide(window);
  g_object_set_data(G_OBJECT(window), kStorageGracedKey, GINT_TO_POINTER(1));
  g_timeout_add(
      kStorageGraceMilliseconds,
      +[](gpointer w) -> gboolean {
        gtk_widget_destroy(GTK_WIDGET(w));
        return G_SOURCE_REMOVE;
      },
      window);
}

std::optional<std::string> create_main_window(DesktopApp& app) {
  check_loopback_origin(app);

  // The web view's storage: persistent per-user directories named by the application identifier.
  const AppContext& ctx = app.context();
  const std::string data_dir = data_directory(ctx);
  const std::string cache_dir = cache_directory(ctx);
  g_mkdir_with_parents(data_dir.c_str(), 0700);
  g_mkdir_with_parents(cache_dir.c_str(), 0700);
  WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  WebKitWebContext* web_context = webkit_web_context_new_with_website_data_manager(data_manager);
  g_object_unref(data_manager);
  webkit_cookie_manager_set_persistent_storage(
      webkit_website_data_manager_get_cookie_manager(
          webkit_web_context_get_website_data_manager(web_context)),
      (data_dir + "/cookies.sqlite").c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

  // Downloads the page starts (exports, saved pictures) land in the user's download folder.
  attach_downloads(web_context);

  // The command bridge: the ipc scheme on the context, the message handler and the injected
  // scripts on the content manager, all before the web view exists.
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  app.bridge().attach(web_context, content);

  // Window "main": title, inner size, minimum inner size; the context's default icon.
  auto* mw = new MainWindow;  // lives as long as the window
  mw->app = &app;
  mw->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (!mw->window) return std::string("cannot create window \"main\"");
  gtk_widget_set_name(mw->window, std::string(kMainWindowLabel).c_str());
  g_object_set_data_full(G_OBJECT(mw->window), "quarvel-label",
                         g_strdup(std::string(kMainWindowLabel).c_str()), g_free);
  gtk_window_set_title(GTK_WINDOW(mw->window), std::string(kMainWindowTitle).c_str());
  gtk_window_set_default_size(GTK_WINDOW(mw->window), static_cast<int>(kMainWindowWidth),
                              static_cast<int>(kMainWindowHeight));
  GdkGeometry hints{};
  hints.min_width = static_cast<int>(kMainWindowMinWidth);
  hints.min_height = static_cast<int>(kMainWindowMinHeight);
  gtk_window_set_geometry_hints(GTK_WINDOW(mw->window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  if (const auto& icon = ctx.default_window_icon) {
    GBytes* bytes = g_bytes_new_static(icon->rgba.data(), icon->rgba.size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(
        bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon->width),
        static_cast<int>(icon->height), static_cast<int>(icon->width * 4));
    g_bytes_unref(bytes);
    gtk_window_set_icon(GTK_WINDOW(mw->window), pixbuf);
    g_object_unref(pixbuf);
  }

  // The web view, labelled like the window, loading the window address (built from the one port
  // constant).
  mw->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                          "user-content-manager", content, nullptr));
  g_object_unref(web_context);
  g_object_unref(content);
  if (!mw->view) return std::string("cannot create the web view of window \"main\"");
  g_object_set_data_full(G_OBJECT(mw->view), "quarvel-label",
                         g_strdup(std::string(kMainWindowLabel).c_str()), g_free);
  gtk_container_add(GTK_CONTAINER(mw->window), GTK_WIDGET(mw->view));

  g_signal_connect(mw->window, "delete-event", G_CALLBACK(on_delete_event), mw);
  g_signal_connect(mw->view, "close", G_CALLBACK(on_view_close), mw);
  g_signal_connect(
      mw->window, "destroy",
      G_CALLBACK(+[](GtkWidget*, gpointer data) { delete static_cast<MainWindow*>(data); }), mw);
  app.track_window(mw->window);
  app.bridge().set_view(mw->view, mw->window);

  webkit_web_view_load_uri(mw->view, window_address().c_str());
  gtk_widget_show_all(mw->window);
  return std::nullopt;
}

}  // namespace quarvel::shell::platform
