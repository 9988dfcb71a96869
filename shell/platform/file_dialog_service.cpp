/*
 * Shows a GTK 3 file chooser and passes the user's choice on through callbacks instead of waiting
 * for it. Requests that fail the display or title check are rejected before a dialog exists; after
 * that, one heap-allocated state object is shared by the dialog's response and destroy handlers.
 * The response handler gathers the paths, answers and destroys the dialog, and the destroy handler
 * frees the state.
 */
#include "file_dialog_service.h"

#include <gtk/gtk.h>

#include <memory>

namespace quarvel::shell {
namespace {

struct PendingChooser {
  FileDialogRequest request;
  std::function<void(const nlohmann::json&)> resolve;
  bool answered = false;
};

void answer(PendingChooser* p, const std::vector<std::string>& paths) {
  // An accepted dialog gets here twice: first with the chosen paths, then with an empty list from
  // on_destroy. The flag lets only the first call through.
  if (p->answered) return;
  p->answered = true;
  p->resolve(file_dialog_answer(p->request, paths));
}

void on_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* p = static_cast<PendingChooser*>(data);
  std::vector<std::string> paths;
  // Other responses, such as Cancel or closing the window, leave the list empty.
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    for (GSList* f = files; f; f = f->next) {
      // GTK hands over both the list and its strings, so each name is copied and freed here, and
      // the list nodes after the loop.
      paths.emplace_back(static_cast<const char*>(f->data));
      g_free(f->data);
    }
    g_slist_free(files);
  }
  answer(p, paths);
  gtk_widget_destroy(GTK_WIDGET(dialog));  // on_destroy frees p
}

void on_destroy(GtkWidget*, gpointer data) {
  std::unique_ptr<PendingChooser> p(static_cast<PendingChooser*>(data));
  answer(p.get(), {});  // went away unanswered, e.g. with its parent
}

}  // namespace

void show_file_dialog(FileDialogRequest r, GtkWindow* parent,
                      std::function<void(const nlohmann::json&)> resolve,
                      std::function<void(const std::string&)> reject) {
  if (gdk_display_get_default() == nullptr) {
    reject("cannot show the file dialog: no display");
    return;
  }
  const char* title = !r.title.empty() ? r.title.c_str()
                      : r.save         ? "Save File"
                      : r.directory    ? "Open Folder"
                                       : "Open File";
  if (!g_utf8_validate(title, -1, nullptr)) {
    reject("cannot show the file dialog: the title is not valid UTF-8");
    return;
  }
  GtkFileChooserAction action = r.save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : r.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                              : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkWidget* dialog =
      gtk_file_chooser_dialog_new(title, parent, action, "_Cancel", GTK_RESPONSE_CANCEL,
                                  r.save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  if (dialog == nullptr) {
    reject("cannot show the file dialog");
    return;
  }
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  // GTK does not allow multiple selection in save mode, so the flag is dropped there.
  gtk_file_chooser_set_select_multiple(chooser, !r.save && r.multiple);
  gtk_file_chooser_set_create_folders(chooser, r.can_create_directories);
  if (r.save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (r.default_path) {
    const std::string& path = *r.default_path;
    if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
      gtk_file_chooser_set_current_folder(chooser, path.c_str());
    } else if (r.save) {
      // For a save path such as /home/u/report.csv, the chooser opens in /home/u and proposes
      // report.csv. If that folder does not exist, the name is still proposed.
      gchar* dir = g_path_get_dirname(path.c_str());
      gchar* name = g_path_get_basename(path.c_str());
      if (g_file_test(dir, G_FILE_TEST_IS_DIR)) gtk_file_chooser_set_current_folder(chooser, dir);
      if (g_utf8_validate(name, -1, nullptr)) gtk_file_chooser_set_current_name(chooser, name);
      g_free(dir);
      g_free(name);
    } else {
      gtk_file_chooser_select_filename(chooser, path.c_str());
    }
  }
  for (const FileFilter& f : r.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    // The extension "csv" becomes the pattern "*.csv", while "*" stays as it is and matches every
    // file.
    for (const std::string& ext : f.extensions)
      gtk_file_filter_add_pattern(filter, ext == "*" ? "*" : ("*." + ext).c_str());
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
  // The request is moved out here, so r, and title which may point into it, must not be read
  // below. From the connection of "destroy" on, on_destroy owns the state.
  auto* pending = new PendingChooser{std::move(r), std::move(resolve), false};
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
  g_signal_connect(dialog, "destroy", G_CALLBACK(on_destroy), pending);
  gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace quarvel::shell
