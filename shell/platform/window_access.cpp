/*
 * Picks a dialog's parent: the window while it is visible, otherwise null.
 */
#include "window_access.h"

#include <gtk/gtk.h>

namespace quarvel::shell::platform {

GtkWindow* WindowAccess::dialog_parent() const {
  GtkWidget* w = window();
  return w && gtk_widget_get_visible(w) ? GTK_WINDOW(w) : nullptr;
}

}  // namespace quarvel::shell::platform
