// The request of "plugin:dialog|message" read from its JSON arguments, without any GUI toolkit:
// the text, title, kind, and the buttons with the answer each one gives. The platform layer turns a
// request into a native dialog (shell/platform/dialog_service).
#pragma once

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <vector>

namespace quarvel::shell {

enum class MessageKind { Info, Warning, Error };

struct MessageButton {
  std::string label;   // what the button shows
  std::string answer;  // what the command answers when it is pressed
  bool operator==(const MessageButton&) const = default;
};

struct MessageDialogRequest {
  std::string message;
  std::string title;  // empty when absent
  MessageKind kind = MessageKind::Info;
  // Left to right; the first one has the focus, so Return picks the cautious choice.
  std::vector<MessageButton> buttons;
  // The answer for Escape, closing the dialog, or the dialog going away unanswered: the cancel
  // button's, else "No", else the only button's.
  std::string dismiss_answer;
};

class MessageDialogError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Reads {message, title?, kind?, buttons?}; throws MessageDialogError with a clear text otherwise.
// Button sets: "Ok", "OkCancel", "YesNo", "YesNoCancel", {"OkCustom": label},
// {"OkCancelCustom": [ok, cancel]}, {"YesNoCancelCustom": [yes, no, cancel]}; absent or null is
// "Ok".
MessageDialogRequest parse_message_dialog_request(const nlohmann::json& args);

}  // namespace quarvel::shell
