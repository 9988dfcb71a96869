/*
 * Turns the JSON answer of an update endpoint into a checked UpdateManifest and picks the package
 * to download from it. parse_manifest checks the top-level fields and stores either the
 * `platforms` entries or one top-level package, never both. select_package relies on that split
 * and walks a key list such as the one target_keys builds, most specific key first. Problems end
 * in an UpdaterError, except that normalize_rfc3339 returns nullopt and leaves the throwing to
 * parse_manifest. substitute_placeholders stands apart and only rewrites URL text.
 */
#include "updater_manifest.h"

#include <cstdio>

#include "updater_error.h"

namespace quarvel::updater {
namespace {

using nlohmann::json;

// The value of `key`, or nullptr when absent or null.
const json* field(const json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

// A null value counts as missing, because field() folds both cases into nullptr; only a present
// value of another type gets the second message.
std::string text_field(const json& object, const char* key, const std::string& where) {
  const json* value = field(object, key);
  if (value == nullptr) {
    throw UpdaterError("the `" + std::string(key) + "` field was not set on the updater response");
  }
  if (!value->is_string()) {
    throw UpdaterError("the `" + std::string(key) + "` field of " + where + " is not a text");
  }
  return value->get<std::string>();
}

// Reads exactly `n` ASCII digits, without sign or spaces. Text that is too short fails before any
// character is read, so callers may probe past the end. After a failure `out` may be untouched or
// partly filled and must not be used.
bool digits(std::string_view s, std::size_t pos, std::size_t n, int& out) {
  if (pos + n > s.size()) return false;
  out = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

// `month` must already be within 1 to 12, since it indexes the table. Century years are leap only
// when divisible by 400: February has 29 days in 2000 but 28 in 1900.
int days_in_month(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

void replace_all(std::string& s, std::string_view from, std::string_view to) {
  // The search resumes behind the inserted text, so a value containing `from` is not expanded
  // again and the loop ends.
  for (std::size_t pos = s.find(from); pos != std::string::npos;
       pos = s.find(from, pos + to.size())) {
    s.replace(pos, from.size(), to);
  }
}

}  // namespace

std::optional<std::string> normalize_rfc3339(std::string_view s) {
  // YYYY-MM-DDTHH:MM:SS[.frac](Z|+HH:MM|-HH:MM)
  int year, month, day, hour, minute, second;
  // The shortest valid text has 20 characters: 19 up to the seconds plus a one-letter offset. The
  // size test must stay ahead of s[4] and the other direct indexing, which depend on it.
  if (!digits(s, 0, 4, year) || s.size() < 20 || s[4] != '-' || !digits(s, 5, 2, month) ||
      s[7] != '-' || !digits(s, 8, 2, day) || (s[10] != 'T' && s[10] != 't' && s[10] != ' ') ||
      !digits(s, 11, 2, hour) || s[13] != ':' || !digits(s, 14, 2, minute) || s[16] != ':' ||
      !digits(s, 17, 2, second)) {
    return std::nullopt;
  }
  // The month range is tested before days_in_month is called, which keeps its table index valid.
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 ||
      minute > 59 || second > 59) {
    return std::nullopt;
  }
  std::size_t pos = 19;
  std::string fraction;
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    const std::size_t start = pos;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
    if (pos == start) return std::nullopt;
    // Trailing zeros carry no value: ".1200" keeps "12", while ".000" leaves an empty fraction,
    // and the output then omits the dot as well.
    fraction = std::string(s.substr(start, pos - start));
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  }
  std::string offset;
  if (pos < s.size() && (s[pos] == 'Z' || s[pos] == 'z')) {
    if (pos + 1 != s.size()) return std::nullopt;
    offset = "Z";
  } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
    int oh, om;
    // Requiring the exact length rejects text after the offset and also keeps s[pos + 3] in range.
    if (s.size() != pos + 6 || !digits(s, pos + 1, 2, oh) || s[pos + 3] != ':' ||
        !digits(s, pos + 4, 2, om) || oh > 23 || om > 59) {
      return std::nullopt;
    }
    // Both "+00:00" and "-00:00" become "Z". Other offsets are kept as written; the time is not
    // converted to UTC.
    offset = oh == 0 && om == 0 ? "Z" : std::string(s.substr(pos, 6));
  } else {
    return std::nullopt;
  }
  char head[80];
  std::snprintf(head, sizeof head, "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hour, minute,
                second);
  return std::string(head) + (fraction.empty() ? "" : "." + fraction) + offset;
}

UpdateManifest parse_manifest(const json& document) {
  const std::string where = "the update manifest";
  if (!document.is_object()) throw UpdaterError("the update manifest is not a JSON object");
  UpdateManifest m;
  m.raw = document;

  const json* version = field(document, "version");
  if (version == nullptr) version = field(document, "name");
  if (version == nullptr) throw UpdaterError("the update manifest has no `version`");
  if (!version->is_string())
    throw UpdaterError("the `version` field of the update manifest is not a text");
  const std::string text = version->get<std::string>();
  // Drops every leading 'v', so "v1.2.3" is parsed as "1.2.3". Text made only of 'v' yields an
  // empty view, which parse_semver refuses.
  const std::size_t start = text.find_first_not_of('v');
  const auto parsed = parse_semver(
      start == std::string::npos ? std::string_view() : std::string_view(text).substr(start));
  if (!parsed)
    throw UpdaterError("the version \"" + text +
                       "\" of the update manifest is not a semantic version");
  m.version = *parsed;

  if (const json* notes = field(document, "notes")) {
    if (!notes->is_string())
      throw UpdaterError("the `notes` field of the update manifest is not a text");
    m.notes = notes->get<std::string>();
  }
  if (const json* date = field(document, "pub_date")) {
    if (!date->is_string())
      throw UpdaterError("the `pub_date` field of the update manifest is not a text");
    m.pub_date = normalize_rfc3339(date->get<std::string>());
    if (!m.pub_date) {
      throw UpdaterError(
          "the `pub_date` field of the update manifest is not an RFC 3339 date-time: " +
          date->get<std::string>());
    }
  }
  if (const json* platforms = field(document, "platforms")) {
    if (!platforms->is_object())
      throw UpdaterError("the `platforms` field of the update manifest is not an object");
    m.platforms.emplace();
    // Entries are stored without checks, so a malformed entry for another platform does not make
    // the whole manifest fail; select_package checks the one it uses.
    for (const auto& [key, entry] : platforms->items()) m.platforms->emplace(key, entry);
  } else {
    m.package =
        PackageRef{text_field(document, "url", where), text_field(document, "signature", where)};
  }
  return m;
}

std::vector<std::string> target_keys(const TargetInfo& target) {
  const std::string base = target.os + "-" + target.arch;
  return {base + "-" + target.bundle_type, base};
}

std::pair<std::string, PackageRef> select_package(const UpdateManifest& manifest,
                                                  const std::vector<std::string>& keys) {
  // The dereference holds for manifests from parse_manifest, which fills `package` whenever
  // `platforms` is absent.
  if (!manifest.platforms) return {"", *manifest.package};
  for (const std::string& key : keys) {
    const auto it = manifest.platforms->find(key);
    if (it == manifest.platforms->end()) continue;
    const std::string where = "the `platforms` entry `" + key + "`";
    // The first key found decides: a broken entry throws here instead of falling back to the next
    // key.
    if (!it->second.is_object())
      throw UpdaterError(where + " of the update manifest is not an object");
    return {key, PackageRef{text_field(it->second, "url", where),
                            text_field(it->second, "signature", where)}};
  }
  std::string names;
  for (std::size_t i = 0; i < keys.size(); ++i) names += (i ? " or `" : "`") + keys[i] + "`";
  throw UpdaterError("the platform " + names +
                     " was not found in the `platforms` object of the update manifest");
}

std::string substitute_placeholders(std::string url, std::string_view current_version,
                                    const TargetInfo& target) {
  const std::pair<const char*, std::string_view> values[] = {
      {"current_version", current_version},
      {"target", target.os},
      {"arch", target.arch},
      {"bundle_type", target.bundle_type},
  };
  for (const auto& [name, value] : values) {
    const std::string n(name);
    // The search is case-sensitive, so the percent-encoded braces are looked for with upper-case
    // and with lower-case hex digits.
    replace_all(url, "{{" + n + "}}", value);
    replace_all(url, "%7B%7B" + n + "%7D%7D", value);
    replace_all(url, "%7b%7b" + n + "%7d%7d", value);
  }
  return url;
}

}  // namespace quarvel::updater
