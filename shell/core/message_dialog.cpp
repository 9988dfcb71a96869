/*
 * Checks the JSON arguments of a message dialog and turns them into a request. The text fields are
 * read first, then set_buttons() maps the named or custom button set to an ordered button list and
 * a dismiss answer. A wrong type or an unknown name throws MessageDialogError, so a returned
 * request has at least one button.
 */
#include "message_dialog.h"

namespace quarvel::shell {

namespace {

std::string optional_text(const nlohmann::json& args, const char* key) {
  // Missing and null both give an empty text, so callers cannot tell them from "".
  if (!args.contains(key) || args[key].is_null()) return {};
  if (!args[key].is_string())
    throw MessageDialogError(std::string("invalid arguments: `") + key + "` must be a text");
  return args[key].get<std::string>();
}

std::vector<std::string> custom_labels(const nlohmann::json& value, const std::string& set,
                                       std::size_t count) {
  std::vector<std::string> labels;
  // A single label may be a bare string or a one-element array.
  if (count == 1 && value.is_string()) {
    labels.push_back(value.get<std::string>());
  } else if (value.is_array() && value.size() == count) {
    for (const auto& v : value) {
      // Stopping early leaves too few labels, so the count check below reports the bad entry.
      if (!v.is_string()) break;
      labels.push_back(v.get<std::string>());
    }
  }
  if (labels.size() != count)
    throw MessageDialogError(
        "invalid arguments: `" + set + "` needs " +
        (count == 1 ? std::string("a label") : std::to_string(count) + " labels"));
  return labels;
}

// Fills buttons (cautious choice first) and the dismiss answer.
void set_buttons(MessageDialogRequest& r, const nlohmann::json& buttons) {
  auto standard = [&](std::vector<std::string> answers, std::string dismiss) {
    // The label is spelled "OK" while the answer stays "Ok".
    for (auto& a : answers) r.buttons.push_back({a == "Ok" ? "OK" : a, a});
    r.dismiss_answer = std::move(dismiss);
  };
  if (buttons.is_null() || buttons == "Ok") return standard({"Ok"}, "Ok");
  if (buttons == "OkCancel") return standard({"Cancel", "Ok"}, "Cancel");
  if (buttons == "YesNo") return standard({"No", "Yes"}, "No");
  if (buttons == "YesNoCancel") return standard({"Cancel", "No", "Yes"}, "Cancel");
  if (buttons.is_object() && buttons.size() == 1) {
    const std::string set = buttons.begin().key();
    const nlohmann::json& value = buttons.begin().value();
    auto custom = [&](std::vector<std::string> labels, std::vector<std::size_t> order,
                      std::size_t dismiss) {
      // order holds indexes into the caller's labels, and a custom button answers with its own
      // label. With OkCancelCustom and ["Save", "Discard"], order {1, 0} gives Discard then Save,
      // and dismiss 1 answers "Discard".
      for (std::size_t i : order) r.buttons.push_back({labels[i], labels[i]});
      r.dismiss_answer = labels[dismiss];
    };
    if (set == "OkCustom") return custom(custom_labels(value, set, 1), {0}, 0);
    if (set == "OkCancelCustom") return custom(custom_labels(value, set, 2), {1, 0}, 1);
    if (set == "YesNoCancelCustom") return custom(custom_labels(value, set, 3), {2, 1, 0}, 2);
  }
  throw MessageDialogError("invalid arguments: unknown button set " + buttons.dump());
}

}  // namespace

MessageDialogRequest parse_message_dialog_request(const nlohmann::json& args) {
  if (!args.is_object()) throw MessageDialogError("invalid arguments: expected an object");
  if (!args.contains("message") || !args["message"].is_string())
    throw MessageDialogError("invalid arguments: `message` must be a text");

  MessageDialogRequest r;
  r.message = args["message"].get<std::string>();
  r.title = optional_text(args, "title");
  const std::string kind = optional_text(args, "kind");
  if (kind.empty() || kind == "info") {
    r.kind = MessageKind::Info;
  } else if (kind == "warning") {
    r.kind = MessageKind::Warning;
  } else if (kind == "error") {
    r.kind = MessageKind::Error;
  } else {
    throw MessageDialogError("invalid arguments: unknown dialog kind \"" + kind + "\"");
  }
  // A missing `buttons` becomes null, which set_buttons() treats as "Ok".
  set_buttons(r, args.contains("buttons") ? args["buttons"] : nlohmann::json());
  return r;
}

}  // namespace quarvel::shell
