// Native message dialogs ("plugin:dialog|message") with GTK 3. The dialog is built and shown on the
// GUI thread and answered from its "response" signal, so the GUI loop never waits for the user:
// other commands go on being served while a dialog is open.
#pragma once

#include "message_dialog.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

typedef struct _GtkWindow GtkWindow;

namespace quarvel::shell {

class DialogService {
 public:
  using Resolve = std::function<void(const nlohmann::json& result)>;
  using Reject = std::function<void(const std::string& error)>;
  // Gives the window the dialog belongs to (modal to it), or nullptr; called on the GUI thread.
  using ParentSource = std::function<GtkWindow*()>;

  explicit DialogService(ParentSource parent = {});

  // "plugin:dialog|message" {message, title?, kind?, buttons?}. May be called from any thread and
  // returns at once. Exactly one of `resolve` (the pressed button's answer as a JSON text) and
  // `reject` (the error text) is called, once: `reject` on the calling thread for bad arguments,
  // otherwise both on the GUI thread (the default main context). Escape, closing the dialog or its
  // window going away answers the cancel button's label (MessageDialogRequest::dismiss_answer).
  void message(const nlohmann::json& args, Resolve resolve, Reject reject) const;

 private:
  ParentSource parent_;
};

}  // namespace quarvel::shell
