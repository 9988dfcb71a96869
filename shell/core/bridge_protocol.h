// The wire protocol of the command bridge: parsing the page's calls from either transport, the
// form of the answers, and the page script the shell evaluates to deliver results and events.
// Nothing here touches the web view; the platform layer feeds requests in and sends answers out.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace quarvel::shell {

using Bytes = std::vector<std::uint8_t>;

// A call's arguments: JSON, or raw bytes (a typed array or ArrayBuffer sent by the page).
using IpcPayload = std::variant<nlohmann::json, Bytes>;

struct IpcCall {
  std::string command;  // wire name, e.g. "plugin:updater|check"
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  std::string origin;  // the calling page's origin or address
  IpcPayload payload;
  std::map<std::string, std::string> headers;  // lower-case names
};

// A custom-scheme request as the web view hands it over.
struct IpcHttpRequest {
  std::string method;
  std::string path;                            // percent-encoded, with its leading "/"
  std::map<std::string, std::string> headers;  // lower-case names
  Bytes body;
};

// A request that is answered without reaching a command.
struct IpcRejection {
  int status;        // 200 for OPTIONS, 405, 500
  std::string text;  // the body (text/plain); empty for OPTIONS
};

std::variant<IpcCall, IpcRejection> parse_scheme_request(const IpcHttpRequest& request,
                                                         std::string_view invoke_key);

// Transport two: the JSON text posted to the script message handler. A message whose key is not
// this run's key, or that cannot be read, is dropped (nullopt). `page_url` is the web view's
// current address, which stands for the origin.
std::optional<IpcCall> parse_handler_message(std::string_view text, std::string_view invoke_key,
                                             std::string_view page_url);

// A command's outcome.
struct IpcAnswer {
  enum class Kind { Json, Text, Bytes };
  bool ok = true;
  Kind kind = Kind::Json;
  std::string body;  // JSON text, plain text or raw bytes

  static IpcAnswer json(const nlohmann::json& value, bool ok = true);
  static IpcAnswer text(std::string value, bool ok = false);
  static IpcAnswer bytes(Bytes value);
  std::string content_type() const;
};

// Response headers of a custom-scheme answer.
std::vector<std::pair<std::string, std::string>> answer_headers(const IpcAnswer& answer);
// Headers of every custom-scheme response, rejections included (the page reads them cross-origin).
std::vector<std::pair<std::string, std::string>> cors_headers();

// Script delivering an answer by calling the result or error callback in the page.
std::string run_callback_script(std::uint32_t id, const nlohmann::json& data);
std::string answer_script(const IpcCall& call, const IpcAnswer& answer);

// A random key per run, written into the sender script; never shown to the page's own code.
std::string make_invoke_key();
// A random identifier usable as a property name of the page's window.
std::string make_script_name(std::string_view prefix);

// Fills an injected script's placeholders with JSON texts: __DESKTOP_LISTENERS_NAME__ and
// __DESKTOP_DISPATCH_NAME__ (this run's listener registry and dispatcher property names) and
// __DESKTOP_INVOKE_KEY_VALUE__ (this run's invoke key).
std::string fill_script_placeholders(std::string_view script, std::string_view registry_name,
                                     std::string_view dispatch_name, std::string_view invoke_key);

// Parses "__CHANNEL__:<id>"; nullopt for anything else.
std::optional<std::uint32_t> channel_reference(const nlohmann::json& value);

}  // namespace quarvel::shell
