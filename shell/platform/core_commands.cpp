// The commands of the core services the shell adds itself: app, path, window, web view, and the
// image and menu services, which this application does not offer (their commands answer an
// error). Window and web view commands run on the GUI thread.
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <stdexcept>

#include "desktop_app.h"
#include "path_commands.h"
#include "shell_constants.h"
#include "window_access.h"

namespace quarvel::shell::platform {
namespace {

using nlohmann::json;

// The nested pairs become a JSON object, so (10, 20) gives x 10.0 and y 20.0; integer arguments
// are widened to double.
json position_json(double x, double y) {
  return {{"x", x}, {"y", y}};
}
json size_json(double w, double h) {
  return {{"width", w}, {"height", h}};
}

// Returns the main window or throws, so callers need no null check. A missing or non-string label
// means the main window, while any other string label is refused even if the main window exists.
GtkWidget* main_window_of(const WindowAccess& windows, const CommandContext& ctx) {
  // Commands name their window by label (absent means the calling window, "main").
  if (ctx.args.contains("label") && ctx.args["label"].is_string() &&
      ctx.args["label"] != kMainWindowLabel)
    throw std::runtime_error("window not found: " + ctx.args["label"].get<std::string>());
  // Looked up on each call, since the window may not exist yet or may already be closed.
  GtkWidget* window = windows.window();
  if (!window) throw std::runtime_error("window not found: main");
  return window;
}

// GTK measures in logical pixels and this whole-number factor turns them into physical ones: 800
// by 600 at factor 2 is reported as 1600 by 1200.
int scale_of(GtkWidget* widget) {
  return gtk_widget_get_scale_factor(widget);
}

// A monitor in physical pixels.
json monitor_json(GdkMonitor* monitor) {
  // A missing monitor becomes JSON null, so callers can pass on GDK's result unchecked.
  if (!monitor) return nullptr;
  GdkRectangle geometry{}, work{};
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work);
  // Applied to positions as well as sizes: a 1920 by 1080 monitor at x 1920 with factor 2 is
  // reported as 3840 by 2160 at x 3840.
  const int scale = gdk_monitor_get_scale_factor(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  return {{"name", model ? json(model) : json(nullptr)},
          {"size", size_json(geometry.width * scale, geometry.height * scale)},
          {"position", position_json(geometry.x * scale, geometry.y * scale)},
          {"workArea",
           {{"position", position_json(work.x * scale, work.y * scale)},
            {"size", size_json(work.width * scale, work.height * scale)}}},
          {"scaleFactor", static_cast<double>(scale)}};
}

GdkWindowState window_state(GtkWidget* window) {
  // The GdkWindow exists only once the widget is realized. Before that the state is 0, so every
  // flag test on it answers false.
  GdkWindow* gdk = gtk_widget_get_window(window);
  return gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
}

// Adapts a function that returns its result to the router's handler form by resolving the context
// with it. It suits only commands that have their answer on return; when `fn` throws, resolve is
// not reached and the exception goes on to the router.
void add(CommandRouter& router, const char* service, const char* name, RunOn on,
         std::function<json(const CommandContext&)> fn) {
  router.add_command(service, name, {on, [fn = std::move(fn)](const CommandContext& ctx) {
                                       ctx.resolve(fn(ctx));
                                     }});
}

// Maps a base directory number from the page to a path. It only builds the path: nothing is
// created or checked for existence.
std::string directory_for(int directory, const AppContext& context) {
  auto user = [](GUserDirectory d) -> std::string {
    // GLib returns null for a user directory that is not configured, and building a std::string
    // from null is undefined, so this case throws.
    const char* p = g_get_user_special_dir(d);
    if (!p) throw std::runtime_error("this directory is not configured for the user");
    return p;
  };
  // Numbers 13 to 17 append this identifier to a base directory. With a data directory of /data
  // and the identifier demo, 17 gives /data/demo/logs.
  const std::string id = context.config.identifier;
  auto join = [](const std::string& a, const std::string& b) { return a + "/" + b; };
  switch (directory) {
    case 1:
      return user(G_USER_DIRECTORY_MUSIC);
    case 2:
      return g_get_user_cache_dir();
    case 3:
      return g_get_user_config_dir();
    case 4:
    case 5:
      return g_get_user_data_dir();
    case 6:
      return user(G_USER_DIRECTORY_DOCUMENTS);
    case 7:
      return user(G_USER_DIRECTORY_DOWNLOAD);
    case 8:
      return user(G_USER_DIRECTORY_PICTURES);
    case 9:
      return user(G_USER_DIRECTORY_PUBLIC_SHARE);
    case 10:
      return user(G_USER_DIRECTORY_VIDEOS);
    case 12:
      return g_get_tmp_dir();
    case 13:
      return join(g_get_user_config_dir(), id);
    case 14:
    case 15:
      return join(g_get_user_data_dir(), id);
    case 16:
      return join(g_get_user_cache_dir(), id);
    case 17:
      return join(join(g_get_user_data_dir(), id), "logs");
    case 18:
      return user(G_USER_DIRECTORY_DESKTOP);
    case 21:
      return g_get_home_dir();
    case 22:
      return g_get_user_runtime_dir();
    case 23:
      return user(G_USER_DIRECTORY_TEMPLATES);
    // Reached by the gaps in the list, 11, 19 and 20, as well as by negative and larger numbers.
    default:
      throw std::runtime_error("unknown or unsupported base directory " +
                               std::to_string(directory));
  }
}

}  // namespace

// The handlers keep a pointer to the window access and a reference to the context, so both must
// outlive the router's use of these commands. No window is needed yet: the handlers ask for it
// when called.
void add_core_commands(CommandRouter& router, const WindowAccess& window_access,
                       const AppContext& context) {
  const WindowAccess* windows = &window_access;
  // Registers the core services in the fixed order of kCoreServiceOrder before any command is
  // added to them.
  for (std::string_view core : kCoreServiceOrder) router.add_service(std::string(core));

  // app
  add(router, "app", "name", RunOn::Main,
      [&context](const CommandContext&) { return json(context.package_info.name); });
  add(router, "app", "version", RunOn::Main,
      [&context](const CommandContext&) { return json(context.package_info.version.to_string()); });
  add(router, "app", "desktop_version", RunOn::Main,
      [&context](const CommandContext&) { return json(context.config.version); });
  add(router, "app", "identifier", RunOn::Main,
      [&context](const CommandContext&) { return json(context.config.identifier); });
  add(router, "app", "bundle_type", RunOn::Main, [](const CommandContext&) {
    // Started from an AppImage (its runtime sets both variables), or not from a bundle at all.
    const char* image = std::getenv("APPIMAGE");
    // Both variables must be set and non-empty; with only one of them the answer is null.
    const char* dir = std::getenv("APPDIR");
    return image && *image && dir && *dir ? json("appimage") : json(nullptr);
  });
  add(router, "app", "supports_multiple_windows", RunOn::Main,
      [](const CommandContext&) { return json(true); });
  // Application-level events (reopen, activation) do not occur on this platform.
  add(router, "app", "register_listener", RunOn::Main,
      [](const CommandContext&) { return json(nullptr); });
  add(router, "app", "remove_listener", RunOn::Main,
      [](const CommandContext&) { return json(nullptr); });

  // path
  add(router, "path", "basename", RunOn::Main,
      [](const CommandContext& c) { return path_basename(c.args); });
  add(router, "path", "dirname", RunOn::Main,
      [](const CommandContext& c) { return path_dirname(c.args); });
  add(router, "path", "extname", RunOn::Main,
      [](const CommandContext& c) { return path_extname(c.args); });
  add(router, "path", "is_absolute", RunOn::Main,
      [](const CommandContext& c) { return path_is_absolute(c.args); });
  add(router, "path", "join", RunOn::Main,
      [](const CommandContext& c) { return path_join(c.args); });
  add(router, "path", "normalize", RunOn::Main,
      [](const CommandContext& c) { return path_normalize(c.args); });
  add(router, "path", "resolve", RunOn::Main, [](const CommandContext& c) {
    // Read on every call, so a relative path follows the process's current directory at that
    // moment. GLib allocates the string, hence the copy and the g_free.
    gchar* cwd = g_get_current_dir();
    std::string dir = cwd;
    g_free(cwd);
    return path_resolve(c.args, dir);
  });
  add(router, "path", "resolve_directory", RunOn::Main, [&context](const CommandContext& c) {
    // Rejects a fraction such as 6.5 or a string such as "6" before get<int> is used on it.
    if (!c.args.contains("directory") || !c.args["directory"].is_number_integer())
      throw std::runtime_error("invalid arguments: `directory` must be a base directory number");
    std::string dir = directory_for(c.args["directory"].get<int>(), context);
    // The path is optional, and an empty or non-string one is ignored. With a temporary directory
    // of /tmp, directory 12 and path a.txt pass /tmp and a.txt to path_join; without a path the
    // answer is /tmp itself.
    if (c.args.contains("path") && c.args["path"].is_string() &&
        !c.args["path"].get<std::string>().empty())
      return path_join(json{{"paths", {dir, c.args["path"]}}});
    return json(dir);
  });

  // window
  add(router, "window", "get_all_windows", RunOn::Main, [windows](const CommandContext&) {
    // Gives an empty list, not an error, when the window does not exist.
    return windows->window() ? json::array({kMainWindowLabel}) : json::array();
  });
  add(router, "window", "title", RunOn::Main, [windows](const CommandContext& c) {
    const char* title = gtk_window_get_title(GTK_WINDOW(main_window_of(*windows, c)));
    // GTK returns null for a window that never had a title, which is answered as an empty string.
    return json(title ? title : "");
  });
  add(router, "window", "scale_factor", RunOn::Main, [windows](const CommandContext& c) {
    return json(static_cast<double>(scale_of(main_window_of(*windows, c))));
  });
  add(router, "window", "inner_size", RunOn::Main, [windows](const CommandContext& c) {
    GtkWidget* w = main_window_of(*windows, c);
    int width = 0, height = 0;
    // This size leaves out the window manager's border and title bar; outer_size below includes
    // them.
    gtk_window_get_size(GTK_WINDOW(w), &width, &height);
    return size_json(width * scale_of(w), height * scale_of(w));
  });
  add(router, "window", "outer_size", RunOn::Main, [windows](const CommandContext& c) {
    GtkWidget* w = main_window_of(*windows, c);
    GdkRectangle frame{};
    // The frame extents cover the window manager's decorations. For an unrealized window the
    // rectangle stays zeroed, and so does the answer.
    if (GdkWindow* gdk = gtk_widget_get_window(w)) gdk_window_get_frame_extents(gdk, &frame);
    return size_json(frame.width * scale_of(w), frame.height * scale_of(w));
  });
  add(router, "window", "inner_position", RunOn::Main, [windows](const CommandContext& c) {
    GtkWidget* w = main_window_of(*windows, c);
    int x = 0, y = 0;
    // Gives the corner of the content in root window coordinates, while outer_position uses the
    // corner of the frame, so the two can differ by the decorations.
    if (GdkWindow* gdk = gtk_widget_get_window(w)) gdk_window_get_origin(gdk, &x, &y);
    return position_json(x * scale_of(w), y * scale_of(w));
  });
  add(router, "window", "outer_position", RunOn::Main, [windows](const CommandContext& c) {
    GtkWidget* w = main_window_of(*windows, c);
    GdkRectangle frame{};
    if (GdkWindow* gdk = gtk_widget_get_window(w)) gdk_window_get_frame_extents(gdk, &frame);
    return position_json(frame.x * scale_of(w), frame.y * scale_of(w));
  });
  add(router, "window", "is_visible", RunOn::Main, [windows](const CommandContext& c) {
    // Reads the widget's own visible flag, so a minimized window still counts as visible.
    return json(static_cast<bool>(gtk_widget_get_visible(main_window_of(*windows, c))));
  });
  add(router, "window", "is_focused", RunOn::Main, [windows](const CommandContext& c) {
    return json(static_cast<bool>(gtk_window_is_active(GTK_WINDOW(main_window_of(*windows, c)))));
  });
  add(router, "window", "is_maximized", RunOn::Main, [windows](const CommandContext& c) {
    return json(
        static_cast<bool>(gtk_window_is_maximized(GTK_WINDOW(main_window_of(*windows, c)))));
  });
  add(router, "window", "is_minimized", RunOn::Main, [windows](const CommandContext& c) {
    return json((window_state(main_window_of(*windows, c)) & GDK_WINDOW_STATE_ICONIFIED) != 0);
  });
  add(router, "window", "is_fullscreen", RunOn::Main, [windows](const CommandContext& c) {
    return json((window_state(main_window_of(*windows, c)) & GDK_WINDOW_STATE_FULLSCREEN) != 0);
  });
  add(router, "window", "is_resizable", RunOn::Main, [windows](const CommandContext& c) {
    return json(
        static_cast<bool>(gtk_window_get_resizable(GTK_WINDOW(main_window_of(*windows, c)))));
  });
  add(router, "window", "is_maximizable", RunOn::Main, [windows](const CommandContext& c) {
    // GTK has no separate maximizable flag. Using the resizable one agrees with
    // internal_toggle_maximize, which leaves a window that is not resizable alone.
    return json(
        static_cast<bool>(gtk_window_get_resizable(GTK_WINDOW(main_window_of(*windows, c)))));
  });
  add(router, "window", "is_minimizable", RunOn::Main, [windows](const CommandContext& c) {
    // Called only for its checks: a foreign label or a closed window throws here instead of
    // getting true.
    main_window_of(*windows, c);
    return json(true);
  });
  add(router, "window", "is_closable", RunOn::Main, [windows](const CommandContext& c) {
    return json(
        static_cast<bool>(gtk_window_get_deletable(GTK_WINDOW(main_window_of(*windows, c)))));
  });
  add(router, "window", "is_decorated", RunOn::Main, [windows](const CommandContext& c) {
    return json(
        static_cast<bool>(gtk_window_get_decorated(GTK_WINDOW(main_window_of(*windows, c)))));
  });
  add(router, "window", "is_enabled", RunOn::Main, [windows](const CommandContext& c) {
    return json(static_cast<bool>(gtk_widget_get_sensitive(main_window_of(*windows, c))));
  });
  add(router, "window", "is_always_on_top", RunOn::Main, [windows](const CommandContext& c) {
    return json((window_state(main_window_of(*windows, c)) & GDK_WINDOW_STATE_ABOVE) != 0);
  });
  add(router, "window", "theme", RunOn::Main, [windows](const CommandContext& c) {
    GtkSettings* settings = gtk_widget_get_settings(main_window_of(*windows, c));
    gboolean prefer_dark = FALSE;
    gchar* theme = nullptr;
    // The theme name is returned as a copy, freed below. Either sign is enough for dark: the
    // preference flag, or a name such as Adwaita-dark; plain Adwaita without the flag is light.
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
                 &theme, nullptr);
    bool dark = prefer_dark || (theme && g_str_has_suffix(theme, "-dark"));
    g_free(theme);
    return json(dark ? "dark" : "light");
  });
  add(router, "window", "internal_toggle_maximize", RunOn::Main,
      [windows](const CommandContext& c) {
        GtkWindow* w = GTK_WINDOW(main_window_of(*windows, c));
        // A window that is not resizable is left as it is, and the command still answers null
        // without an error.
        if (gtk_window_get_resizable(w)) {
          if (gtk_window_is_maximized(w))
            gtk_window_unmaximize(w);
          else
            gtk_window_maximize(w);
        }
        return json(nullptr);
      });
  add(router, "window", "destroy", RunOn::Main, [windows](const CommandContext& c) {
    // Takes the same route as DesktopApp::request_exit and does not destroy the widget directly
    // here.
    close_window_with_grace(main_window_of(*windows, c));
    return json(nullptr);
  });
  add(router, "window", "available_monitors", RunOn::Main, [](const CommandContext&) {
    json list = json::array();
    GdkDisplay* display = gdk_display_get_default();
    // Without a display the count is 0, so the loop is skipped and the answer is an empty list.
    for (int i = 0, n = display ? gdk_display_get_n_monitors(display) : 0; i < n; ++i)
      list.push_back(monitor_json(gdk_display_get_monitor(display, i)));
    return list;
  });
  add(router, "window", "primary_monitor", RunOn::Main, [](const CommandContext&) {
    GdkDisplay* display = gdk_display_get_default();
    // GDK may know of no primary monitor even when a display exists; monitor_json turns that into
    // null as well.
    return display ? monitor_json(gdk_display_get_primary_monitor(display)) : json(nullptr);
  });
  add(router, "window", "current_monitor", RunOn::Main, [windows](const CommandContext& c) {
    GtkWidget* w = main_window_of(*windows, c);
    GdkWindow* gdk = gtk_widget_get_window(w);
    // Before the window is realized there is no GdkWindow to locate, so the answer is null.
    return gdk ? monitor_json(gdk_display_get_monitor_at_window(gdk_window_get_display(gdk), gdk))
               : json(nullptr);
  });
  add(router, "window", "monitor_from_point", RunOn::Main, [](const CommandContext& c) {
    if (!c.args.contains("x") || !c.args["x"].is_number() || !c.args.contains("y") ||
        !c.args["y"].is_number())
      throw std::runtime_error("invalid arguments: `x` and `y` must be numbers");
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return json(nullptr);
    // The point is in physical pixels; monitors are laid out in logical ones.
    for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
      GdkMonitor* m = gdk_display_get_monitor(display, i);
      GdkRectangle g{};
      gdk_monitor_get_geometry(m, &g);
      const double s = gdk_monitor_get_scale_factor(m);
      // The point is divided by each candidate monitor's own factor. For a 1920 by 1080 monitor at
      // the origin with factor 2, (3000, 1000) becomes (1500, 500) and matches.
      const double x = c.args["x"].get<double>() / s, y = c.args["y"].get<double>() / s;
      // The right and bottom edges are excluded, so with equal factors a point on the border of
      // two adjoining monitors belongs to just one. If several match, the first in display order
      // wins.
      if (x >= g.x && x < g.x + g.width && y >= g.y && y < g.y + g.height) return monitor_json(m);
    }
    return json(nullptr);
  });
  add(router, "window", "cursor_position", RunOn::Main, [windows](const CommandContext&) {
    GdkDisplay* display = gdk_display_get_default();
    // Display, seat and pointer may each be missing; the null is carried down the chain to the
    // single check below.
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) throw std::runtime_error("no pointer device");
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    GtkWidget* w = windows->window();
    // Scales by the main window's factor, or by 1 when there is no window, so the command works
    // without one: x 100 at factor 2 is answered as 200.
    const int s = w ? scale_of(w) : 1;
    return position_json(x * s, y * s);
  });
  router.add_unavailable_commands("window");

  // webview
  add(router, "webview", "get_all_webviews", RunOn::Main, [windows](const CommandContext&) {
    return windows->view()
               ? json::array({{{"label", kMainWindowLabel}, {"windowLabel", kMainWindowLabel}}})
               : json::array();
  });
  // The counterpart of main_window_of for the web view: it applies the same label rule and throws
  // when the view is gone. The commands below capture it by value, as this local ends with the
  // function.
  auto view_of = [windows](const CommandContext& c) {
    if (c.args.contains("label") && c.args["label"].is_string() &&
        c.args["label"] != kMainWindowLabel)
      throw std::runtime_error("webview not found: " + c.args["label"].get<std::string>());
    if (!windows->view()) throw std::runtime_error("webview not found: main");
    return GTK_WIDGET(windows->view());
  };
  add(router, "webview", "webview_size", RunOn::Main, [view_of](const CommandContext& c) {
    GtkWidget* v = view_of(c);
    GtkAllocation a{};
    // The allocation is in logical pixels and covers the view alone, so it can be smaller than the
    // window's inner size.
    gtk_widget_get_allocation(v, &a);
    return size_json(a.width * scale_of(v), a.height * scale_of(v));
  });
  add(router, "webview", "webview_position", RunOn::Main, [view_of](const CommandContext& c) {
    GtkWidget* v = view_of(c);
    GtkAllocation a{};
    gtk_widget_get_allocation(v, &a);
    // The allocation's origin is relative to the GdkWindow of the view's parent, so this is a
    // position inside the window and not on the screen.
    return position_json(a.x * scale_of(v), a.y * scale_of(v));
  });
  router.add_unavailable_commands("webview");

  // image and menu: this application has neither images nor menus of its own.
  router.add_unavailable_commands("image");
  router.add_unavailable_commands("menu");
}

}  // namespace quarvel::shell::platform
