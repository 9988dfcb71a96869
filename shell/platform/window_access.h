// Window "main" and its web view, as the services that need them see them: dialogs (their
// parent), the window and web view commands, the bridge (the page it evaluates script in).
#pragma once

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace quarvel::shell::platform {

// GUI thread only. Both are null before the setup hook has run and once the view is destroyed.
class WindowAccess {
 public:
  virtual ~WindowAccess() = default;
  virtual GtkWidget* window() const = 0;
  virtual WebKitWebView* view() const = 0;
  // The window dialogs are modal to: window "main" while it is shown, else none.
  GtkWindow* dialog_parent() const;
};

// The application's one slot for window "main": filled by the setup hook, emptied when the web
// view is destroyed.
class MainWindowSlot final : public WindowAccess {
 public:
  GtkWidget* window() const override { return window_; }
  WebKitWebView* view() const override { return view_; }
  void set(WebKitWebView* view, GtkWidget* window) {
    view_ = view;
    window_ = window;
  }

 private:
  WebKitWebView* view_ = nullptr;
  GtkWidget* window_ = nullptr;
};

}  // namespace quarvel::shell::platform
