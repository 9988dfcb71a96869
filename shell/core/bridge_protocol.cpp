/*
 * Translates between the page's command calls and IpcCall and IpcAnswer, over two transports: an
 * HTTP-style request and a text message. Both parsers compare the invoke key before they hand out
 * a call, but a bad request gets a status and a message while a bad text message gives just
 * nullopt. An answer goes back either as headers with a body or as a script that runs one of the
 * two ids carried by the call. The expected key is an argument, so the caller must keep the value
 * it gave the page.
 */
#include "bridge_protocol.h"

#include <sys/random.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <stdexcept>
#include <system_error>

#include "command_permissions.h"
#include "untrusted_json.h"

namespace quarvel::shell {
namespace {

using nlohmann::json;

// Strict, unlike percent_decode_lossy: a "%" without two hex digits after it fails the whole text,
// so "a%2" and "%zz" give nullopt. The decoded bytes are not checked for valid UTF-8.
std::optional<std::string> percent_decode(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c != '%') {
      out.push_back(c);
      continue;
    }
    if (i + 2 >= in.size()) return std::nullopt;
    unsigned value = 0;
    auto [end, ec] = std::from_chars(in.data() + i + 1, in.data() + i + 3, value, 16);
    if (ec != std::errc() || end != in.data() + i + 3) return std::nullopt;
    out.push_back(static_cast<char>(value));
    i += 2;
  }
  return out;
}

// The whole text must be decimal digits that fit 32 bits. A sign, a space, trailing characters or
// 4294967296 give nullopt; leading zeros are accepted, so "007" is 7.
std::optional<std::uint32_t> parse_id(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The lookup is case-sensitive and the callers here ask for lower-case names, so the map must hold
// its names in lower case. The pointer refers into the map and lasts only as long as that entry.
const std::string* header(const std::map<std::string, std::string>& headers, const char* name) {
  auto it = headers.find(name);
  return it == headers.end() ? nullptr : &it->second;
}

// Accepts a JSON number or a decimal text (the handler transport carries numbers).
std::optional<std::uint32_t> id_from_json(const json& v) {
  // Negative numbers and fractions are not unsigned JSON numbers, so they fall through to nullopt.
  if (v.is_number_unsigned()) {
    auto n = v.get<std::uint64_t>();
    if (n <= 0xffffffffu) return static_cast<std::uint32_t>(n);
    return std::nullopt;
  }
  if (v.is_string()) return parse_id(v.get<std::string>());
  return std::nullopt;
}

// Gathers the differences of all bytes instead of stopping at the first one, so the work done for
// equal lengths does not tell where a wrong key departs from the right one. Only a length mismatch
// returns early.
bool constant_time_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// Gives two lower-case hex digits per random byte, at most 64 bytes per call. Throws if the
// system's random source fails, so a caller never gets a name or key made of the zeroed buffer.
std::string random_hex(std::size_t bytes) {
  std::array<unsigned char, 64> buf{};
  if (bytes > buf.size()) throw std::invalid_argument("random_hex: too many bytes");
  std::size_t got = 0;
  while (got < bytes) {
    // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on from where it stopped.
    ssize_t n = getrandom(buf.data() + got, bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    got += static_cast<std::size_t>(n);
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < bytes; ++i) {
    out.push_back(digits[buf[i] >> 4]);
    out.push_back(digits[buf[i] & 15]);
  }
  return out;
}

std::string script_json(const json& value) {
  // Valid JSON is valid script, except for the two line separators, which older engines reject
  // inside string literals; escape them so the text is safe anywhere.
  std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i + 2 < text.size() && static_cast<unsigned char>(text[i]) == 0xE2 &&
        static_cast<unsigned char>(text[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
         static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
      // The three UTF-8 bytes E2 80 A8 or E2 80 A9 become a six-character escape; the index skips
      // two here and the loop's own step takes the third.
      out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
      i += 2;
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace

// Checks run from cheap to costly: method, command, required headers, ids, origin, key and only
// then the body, so JSON is not parsed for a request with a wrong key. The first failed check
// decides the rejection.
std::variant<IpcCall, IpcRejection> parse_scheme_request(const IpcHttpRequest& request,
                                                         std::string_view invoke_key) {
  // A preflight carries no call, so it ends here too: a "rejection" with status 200 and an empty
  // message.
  if (request.method == "OPTIONS") return IpcRejection{200, ""};
  if (request.method != "POST") return IpcRejection{405, "only POST and OPTIONS are allowed"};

  IpcCall call;
  std::string_view path = request.path;
  if (path.empty() || path.front() != '/') return IpcRejection{500, "invalid IPC request URL"};
  // The command is everything after the first "/", decoded as one piece; further slashes, plain or
  // encoded, stay part of its name.
  auto command = percent_decode(path.substr(1));
  if (!command || command->empty()) return IpcRejection{500, "invalid IPC request URL"};
  call.command = std::move(*command);

  const std::string* key = header(request.headers, "desktop-invoke-key");
  if (!key) return IpcRejection{500, "missing Desktop-Invoke-Key header"};
  const std::string* origin = header(request.headers, "origin");
  if (!origin) return IpcRejection{500, "missing Origin header"};
  const std::string* callback = header(request.headers, "desktop-callback");
  if (!callback) return IpcRejection{500, "missing Desktop-Callback header"};
  const std::string* error = header(request.headers, "desktop-error");
  if (!error) return IpcRejection{500, "missing Desktop-Error header"};

  auto callback_id = parse_id(*callback);
  if (!callback_id)
    return IpcRejection{500, "Desktop-Callback header value must be a numeric string"};
  auto error_id = parse_id(*error);
  if (!error_id) return IpcRejection{500, "Desktop-Error header value must be a numeric string"};
  // The parse result serves only as a validity test; the call keeps the header's original text.
  if (!UrlPattern::parse(*origin)) return IpcRejection{500, "Origin header is not a valid URL"};
  if (!constant_time_equal(*key, invoke_key))
    return IpcRejection{500, "the invoke key of this request is not valid"};

  call.callback = *callback_id;
  call.error = *error_id;
  call.origin = *origin;
  call.headers = request.headers;

  const std::string* type = header(request.headers, "content-type");
  std::string content_type = type ? *type : "";
  // Parameters are cut off before the comparison: "application/json ; charset=utf-8" becomes
  // "application/json". A missing header leaves an empty type, which is rejected below.
  if (auto semi = content_type.find(';'); semi != std::string::npos) content_type.resize(semi);
  while (!content_type.empty() && content_type.back() == ' ') content_type.pop_back();
  if (content_type == "application/json") {
    json parsed = parse_untrusted_json(
        std::string_view(reinterpret_cast<const char*>(request.body.data()), request.body.size()));
    if (parsed.is_discarded()) return IpcRejection{500, "the request body is not valid JSON"};
    call.payload = std::move(parsed);
  } else if (content_type == "application/octet-stream") {
    // Raw bytes are stored as they are, so the payload's variant tells the command which kind of
    // body arrived.
    call.payload = request.body;
  } else {
    return IpcRejection{500, "unknown content type: " + content_type};
  }
  return call;
}

std::optional<IpcCall> parse_handler_message(std::string_view text, std::string_view invoke_key,
                                             std::string_view page_url) {
  // Malformed JSON comes back as a discarded value rather than an exception, and anything but an
  // object is dropped as well.
  json message = parse_untrusted_json(text);
  if (message.is_discarded() || !message.is_object()) return std::nullopt;
  auto key = message.find("__DESKTOP_INVOKE_KEY__");
  if (key == message.end() || !key->is_string() ||
      !constant_time_equal(key->get_ref<const std::string&>(), invoke_key))
    return std::nullopt;
  auto cmd = message.find("cmd");
  if (cmd == message.end() || !cmd->is_string() || cmd->get_ref<const std::string&>().empty())
    return std::nullopt;
  // Both ids are required: without them an answer would have no callback to go to.
  auto callback = message.contains("callback") ? id_from_json(message["callback"]) : std::nullopt;
  auto error = message.contains("error") ? id_from_json(message["error"]) : std::nullopt;
  if (!callback || !error) return std::nullopt;
  IpcCall call;
  call.command = cmd->get<std::string>();
  call.callback = *callback;
  call.error = *error;
  // The origin comes from the caller's page address, not from the message, so the page's script
  // cannot choose it by writing a field.
  call.origin = std::string(page_url);
  // A missing or null payload becomes an empty object, so commands can look up arguments without a
  // null case.
  call.payload = message.contains("payload") && !message["payload"].is_null() ? message["payload"]
                                                                              : json::object();
  if (auto options = message.find("options"); options != message.end() && options->is_object()) {
    if (auto headers = options->find("headers");
        headers != options->end() && headers->is_object()) {
      for (const auto& [name, value] : headers->items()) {
        if (!value.is_string()) continue;
        // Lower-casing matches the form that header lookups here use. If two names differ only in
        // case, the later one overwrites the earlier.
        std::string lower;
        for (char c : name)
          lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        call.headers[lower] = value.get<std::string>();
      }
    }
  }
  return call;
}

IpcAnswer IpcAnswer::json(const nlohmann::json& value, bool ok) {
  // Compact output; ill-formed UTF-8 inside strings is replaced, since the default handler would
  // throw while the answer is being built.
  return IpcAnswer{ok, Kind::Json,
                   value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
}

IpcAnswer IpcAnswer::text(std::string value, bool ok) {
  return IpcAnswer{ok, Kind::Text, std::move(value)};
}

IpcAnswer IpcAnswer::bytes(Bytes value) {
  // The string is only a byte container here and may hold zero bytes, so its size counts, not a
  // terminator.
  return IpcAnswer{true, Kind::Bytes, std::string(value.begin(), value.end())};
}

std::string IpcAnswer::content_type() const {
  switch (kind) {
    case Kind::Json:
      return "application/json";
    case Kind::Text:
      return "text/plain";
    case Kind::Bytes:
      return "application/octet-stream";
  }
  // Reached only if kind holds a value outside the enumeration; it keeps the function from ending
  // without a result.
  return "application/octet-stream";
}

// Desktop-Response must be exposed by name, because a browser hides non-standard headers of a
// cross-origin response from the page's script.
std::vector<std::pair<std::string, std::string>> cors_headers() {
  return {{"Access-Control-Allow-Origin", "*"},
          {"Access-Control-Expose-Headers", "Desktop-Response"},
          {"Access-Control-Allow-Headers", "*"}};
}

// Success or failure travels in Desktop-Response, since these headers carry no HTTP status.
std::vector<std::pair<std::string, std::string>> answer_headers(const IpcAnswer& answer) {
  auto headers = cors_headers();
  headers.emplace_back("Desktop-Response", answer.ok ? "ok" : "error");
  headers.emplace_back("Content-Type", answer.content_type());
  return headers;
}

std::string run_callback_script(std::uint32_t id, const nlohmann::json& data) {
  return "window.__DESKTOP_INTERNALS__.runCallback(" + std::to_string(id) + ", " +
         script_json(data) + ")";
}

std::string answer_script(const IpcCall& call, const IpcAnswer& answer) {
  nlohmann::json data;
  switch (answer.kind) {
    case IpcAnswer::Kind::Json: {
      // The body is parsed again so that it goes out as a script value, not as quoted text; if it
      // does not parse, the page receives null.
      data = nlohmann::json::parse(answer.body, nullptr, false);
      if (data.is_discarded()) data = nullptr;
      break;
    }
    case IpcAnswer::Kind::Text:
      data = answer.body;
      break;
    case IpcAnswer::Kind::Bytes: {
      auto arr = nlohmann::json::array();
      // Bytes travel as an array of numbers. The unsigned loop variable matters: byte FF becomes
      // 255, not -1.
      for (unsigned char c : answer.body) arr.push_back(c);
      data = std::move(arr);
      break;
    }
  }
  // The page registered two ids for the call and just one is run, chosen by the answer's outcome.
  return run_callback_script(answer.ok ? call.callback : call.error, data);
}

std::string make_invoke_key() {
  // 16 random bytes give a key of 32 hex digits.
  return random_hex(16);
}

std::string make_script_name(std::string_view prefix) {
  return std::string(prefix) + random_hex(8);
}

// Values go in as JSON string literals with their quotes, so the script must use the placeholders
// bare, not inside quotes of its own.
std::string fill_script_placeholders(std::string_view script, std::string_view registry_name,
                                     std::string_view dispatch_name, std::string_view invoke_key) {
  const std::pair<std::string_view, std::string> replacements[] = {
      {"__DESKTOP_LISTENERS_NAME__", script_json(std::string(registry_name))},
      {"__DESKTOP_DISPATCH_NAME__", script_json(std::string(dispatch_name))},
      {"__DESKTOP_INVOKE_KEY_VALUE__", script_json(std::string(invoke_key))},
  };
  std::string out;
  out.reserve(script.size() + 64);
  // A single pass from left to right: inserted values are not scanned again, so a value that
  // happens to contain a placeholder's text stays as it is.
  std::size_t i = 0;
  while (i < script.size()) {
    bool replaced = false;
    for (const auto& [token, value] : replacements) {
      if (script.substr(i, token.size()) == token) {
        out += value;
        i += token.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out.push_back(script[i++]);
  }
  return out;
}

std::optional<std::uint32_t> channel_reference(const nlohmann::json& value) {
  constexpr std::string_view prefix = "__CHANNEL__:";
  if (!value.is_string()) return std::nullopt;
  const auto& text = value.get_ref<const std::string&>();
  // The prefix alone is refused and the rest must be a 32-bit decimal id: "__CHANNEL__:7" gives 7,
  // "__CHANNEL__:7x" gives nullopt.
  if (text.size() <= prefix.size() || text.compare(0, prefix.size(), prefix) != 0)
    return std::nullopt;
  return parse_id(std::string_view(text).substr(prefix.size()));
}

}  // namespace quarvel::shell
