#include "dialog_service.h"

#include <gtk/gtk.h>

#include <memory>

namespace quarvel::shell {

namespace {

struct PendingDialog {
  MessageDialogRequest request;
  DialogService::Resolve resolve;
  DialogService::Reject reject;
  DialogService::ParentSource parent;
  bool answered = false;
};

void answer(PendingDialog* p, const std::string& text) {
  if (p->answered) return;
  p->answered = true;
  p->resolve(nlohmann::json(text));
}

void on_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* p = static_cast<PendingDialog*>(data);
  const auto& buttons = p->request.buttons;
  // Buttons carry their index as response id; anything else (Escape, the close button of the
  // window manager) is a dismissal.
  if (response >= 0 && static_cast<std::size_t>(response) < buttons.size())
    answer(p, buttons[static_cast<std::size_t>(response)].answer);
  else
    answer(p, p->request.dismiss_answer);
  gtk_widget_destroy(GTK_WIDGET(dialog));  // runs on_destroy, which frees p
}

void on_destroy(GtkWidget*, gpointer data) {
  std::unique_ptr<PendingDialog> p(static_cast<PendingDialog*>(data));
  answer(p.get(), p->request.dismiss_answer);  // destroyed unanswered, e.g. with its parent
}

bool valid_utf8(const std::string& s) {
  return g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr);
}

gboolean show_dialog(gpointer data) {
  std::unique_ptr<PendingDialog> p(static_cast<PendingDialog*>(data));
  const MessageDialogRequest& r = p->request;

  if (gdk_display_get_default() == nullptr) {
    p->reject("cannot show the dialog: no display");
    return G_SOURCE_REMOVE;
  }
  bool texts_ok = valid_utf8(r.message) && valid_utf8(r.title);
  for (const auto& b : r.buttons) texts_ok = texts_ok && valid_utf8(b.label);
  if (!texts_ok) {
    p->reject("cannot show the dialog: a text is not valid UTF-8");
    return G_SOURCE_REMOVE;
  }

  GtkWindow* parent = p->parent ? p->parent() : nullptr;
  GtkMessageType type = r.kind == MessageKind::Warning ? GTK_MESSAGE_WARNING
                        : r.kind == MessageKind::Error ? GTK_MESSAGE_ERROR
                                                       : GTK_MESSAGE_INFO;
  GtkDialogFlags flags = parent != nullptr
                             ? GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT)
                             : GTK_DIALOG_MODAL;
  // "%s": the message is shown as plain text, never as a format or markup.
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, flags, type, GTK_BUTTONS_NONE, "%s", r.message.c_str());
  if (dialog == nullptr) {
    p->reject("cannot show the dialog");
    return G_SOURCE_REMOVE;
  }
  gtk_window_set_title(GTK_WINDOW(dialog), r.title.c_str());
  // GTK 3 message dialogs no longer draw the kind's icon themselves; the image slot still works.
  const char* icon = r.kind == MessageKind::Warning ? "dialog-warning"
                     : r.kind == MessageKind::Error ? "dialog-error"
                                                    : "dialog-information";
  GtkWidget* image = gtk_image_new_from_icon_name(icon, GTK_ICON_SIZE_DIALOG);
  gtk_widget_show(image);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(dialog), image);
  G_GNUC_END_IGNORE_DEPRECATIONS
  for (std::size_t i = 0; i < r.buttons.size(); ++i) {
    // Labels are shown exactly as given (no mnemonic underscores).
    GtkWidget* button = gtk_button_new_with_label(r.buttons[i].label.c_str());
    gtk_widget_set_can_default(button, TRUE);
    gtk_widget_show(button);
    gtk_dialog_add_action_widget(GTK_DIALOG(dialog), button, static_cast<gint>(i));
  }
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), 0);  // the cautious choice

  PendingDialog* owned = p.release();
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), owned);
  g_signal_connect(dialog, "destroy", G_CALLBACK(on_destroy), owned);
  gtk_window_present(GTK_WINDOW(dialog));
  return G_SOURCE_REMOVE;
}

}  // namespace

DialogService::DialogService(ParentSource parent) : parent_(std::move(parent)) {}

void DialogService::message(const nlohmann::json& args, Resolve resolve, Reject reject) const {
  MessageDialogRequest request;
  try {
    request = parse_message_dialog_request(args);
  } catch (const MessageDialogError& e) {
    reject(e.what());
    return;
  }
  auto* pending =
      new PendingDialog{std::move(request), std::move(resolve), std::move(reject), parent_, false};
  // Runs at once when called on the GUI thread, otherwise on its next iteration.
  g_main_context_invoke(nullptr, show_dialog, pending);
}

}  // namespace quarvel::shell
