// Native file choosers ("plugin:dialog|open", "plugin:dialog|save") with GTK 3, shown on the GUI
// thread and answered from their response: the GUI loop never waits for the user.
#pragma once

#include "file_dialog.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

typedef struct _GtkWindow GtkWindow;

namespace quarvel::shell {

// Shows the chooser (call on the GUI thread). Exactly one of `resolve` (null, a path or a list of
// paths; null also when the chooser is closed or its window goes away) and `reject` is called.
void show_file_dialog(FileDialogRequest request, GtkWindow* parent,
                      std::function<void(const nlohmann::json&)> resolve,
                      std::function<void(const std::string&)> reject);

}  // namespace quarvel::shell
