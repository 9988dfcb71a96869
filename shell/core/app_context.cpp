#include "app_context.h"

namespace quarvel::shell {
namespace {

bool parse_number(std::string_view s, std::uint64_t& out) {
  if (s.empty() || (s.size() > 1 && s[0] == '0') || s.size() > 19) return false;
  out = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return true;
}

bool valid_identifiers(std::string_view s, bool numeric_no_leading_zero) {
  if (s.empty()) return false;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == '.') {
      std::string_view part = s.substr(start, i - start);
      if (part.empty()) return false;
      bool numeric = true;
      for (char c : part) {
        bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
        if (!alnum) return false;
        if (c < '0' || c > '9') numeric = false;
      }
      if (numeric_no_leading_zero && numeric && part.size() > 1 && part[0] == '0') return false;
      start = i + 1;
    }
  }
  return true;
}

}  // namespace

std::optional<SemanticVersion> SemanticVersion::parse(std::string_view text) {
  SemanticVersion v;
  std::size_t plus = text.find('+');
  if (plus != std::string_view::npos) {
    v.build = std::string(text.substr(plus + 1));
    if (!valid_identifiers(v.build, false)) return std::nullopt;
    text = text.substr(0, plus);
  }
  std::size_t dash = text.find('-');
  if (dash != std::string_view::npos) {
    v.pre = std::string(text.substr(dash + 1));
    if (!valid_identifiers(v.pre, true)) return std::nullopt;
    text = text.substr(0, dash);
  }
  std::size_t d1 = text.find('.');
  if (d1 == std::string_view::npos) return std::nullopt;
  std::size_t d2 = text.find('.', d1 + 1);
  if (d2 == std::string_view::npos) return std::nullopt;
  if (!parse_number(text.substr(0, d1), v.major) || !parse_number(text.substr(d1 + 1, d2 - d1 - 1), v.minor) ||
      !parse_number(text.substr(d2 + 1), v.patch))
    return std::nullopt;
  return v;
}

std::string SemanticVersion::to_string() const {
  std::string s = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre.empty()) s += "-" + pre;
  if (!build.empty()) s += "+" + build;
  return s;
}

std::vector<std::string> DesktopShellConfig::updater_endpoints() const {
  std::vector<std::string> out;
  auto it = plugins.find("updater");
  if (it == plugins.end() || !it->second.is_object()) return out;
  auto e = it->second.find("endpoints");
  if (e == it->second.end() || !e->is_array()) return out;
  for (const auto& v : *e)
    if (v.is_string()) out.push_back(v.get<std::string>());
  return out;
}

std::string DesktopShellConfig::updater_pubkey() const {
  auto it = plugins.find("updater");
  if (it == plugins.end() || !it->second.is_object()) return {};
  auto k = it->second.find("pubkey");
  return (k != it->second.end() && k->is_string()) ? k->get<std::string>() : std::string();
}

std::vector<std::string> DesktopShellConfig::deep_link_schemes() const {
  std::vector<std::string> out;
  auto it = plugins.find("deep-link");
  if (it == plugins.end() || !it->second.is_object()) return out;
  auto d = it->second.find("desktop");
  if (d == it->second.end() || !d->is_object()) return out;
  auto s = d->find("schemes");
  if (s == d->end() || !s->is_array()) return out;
  for (const auto& v : *s)
    if (v.is_string()) out.push_back(v.get<std::string>());
  return out;
}

}  // namespace quarvel::shell
