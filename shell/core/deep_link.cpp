/*
 * Turns the process's command line into at most one accepted link, which is sent once through an
 * emitter and kept for later reads. deep_link_from_args takes the argument, parse_absolute_url
 * checks its syntax and lowers its scheme, and the result is compared with the configured schemes.
 * DeepLinkService keeps the list and the started flag under one mutex, so start and get_current
 * may run on different threads.
 */
#include "deep_link.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace quarvel::shell {

namespace {

bool is_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_hex(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
char to_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// An empty port passes with value 0, so "host:" is accepted like "host". "00080" passes as 80,
// while "65536" fails the range check.
bool valid_port(std::string_view port) {
  if (port.size() > 5) return false;  // also keeps the value below overflow
  unsigned value = 0;
  for (char c : port) {
    if (!is_digit(c)) return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value <= 65535;
}

bool valid_authority(std::string_view authority) {
  // Cutting at the last "@" drops the user information unchecked: "a:b@host:80" leaves "host:80".
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority;
  std::string_view port;
  if (!authority.empty() && authority.front() == '[') {
    auto close = authority.find(']');
    if (close == std::string_view::npos || close == 1) return false;
    for (char c : authority.substr(1, close - 1)) {
      if (!is_hex(c) && c != ':' && c != '.') return false;
    }
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return false;
      port = after.substr(1);
    }
  } else {
    if (auto colon = authority.find(':'); colon != std::string_view::npos) {
      host = authority.substr(0, colon);
      port = authority.substr(colon + 1);
    }
    constexpr std::string_view forbidden = "#/:<>?@[\\]^|";
    if (host.find_first_of(forbidden) != std::string_view::npos) return false;
  }
  return valid_port(port);
}

}  // namespace

std::vector<std::string> current_process_args() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  if (!in) return {};
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    // Empty arguments are kept, because the caller's rule depends on the argument count.
    args.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

std::optional<std::string> parse_absolute_url(std::string_view text) {
  if (text.empty() || !is_alpha(text.front())) return std::nullopt;
  for (unsigned char c : text) {
    if (c <= 0x20 || c >= 0x7f) return std::nullopt;  // blanks, control characters, non-ASCII
  }
  std::size_t colon = 1;
  while (colon < text.size() && text[colon] != ':') {
    char c = text[colon];
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    ++colon;
  }
  if (colon == text.size()) return std::nullopt;

  std::string_view rest = text.substr(colon + 1);
  if (rest.substr(0, 2) == "//") {
    std::string_view authority = rest.substr(2);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (!valid_authority(authority)) return std::nullopt;
  }

  std::string url;
  url.reserve(text.size());
  for (std::size_t i = 0; i < colon; ++i) url.push_back(to_lower(text[i]));
  url.append(text.substr(colon));
  return url;
}

std::optional<std::string> deep_link_from_args(const std::vector<std::string>& args,
                                               const std::vector<std::string>& schemes) {
  if (args.size() != 2) return std::nullopt;
  auto url = parse_absolute_url(args[1]);
  if (!url) return std::nullopt;
  // The scheme is already in lower case here, so an entry of `schemes` containing capitals can't
  // match.
  std::string_view scheme = std::string_view(*url).substr(0, url->find(':'));
  if (std::find(schemes.begin(), schemes.end(), scheme) == schemes.end()) return std::nullopt;
  return url;
}

DeepLinkService::DeepLinkService(std::vector<std::string> schemes) : schemes_(std::move(schemes)) {}

void DeepLinkService::start(const std::vector<std::string>& args, const Emitter& emit) {
  nlohmann::json payload;
  {
    std::lock_guard lock(mutex_);
    if (started_) return;
    // Set before the arguments are examined, so a start without a link also uses up the single
    // run.
    started_ = true;
    auto url = deep_link_from_args(args, schemes_);
    if (!url) return;
    current_ = {*url};
    payload = current_;
  }
  // Called after the lock is released, on a copy of the list: an emitter that calls get_current
  // would otherwise block on the mutex its own thread holds.
  if (emit) emit(kDeepLinkNewUrlEvent, payload);
}

nlohmann::json DeepLinkService::get_current(const nlohmann::json&) const {
  std::lock_guard lock(mutex_);
  if (current_.empty()) return nullptr;
  return current_;
}

}  // namespace quarvel::shell
