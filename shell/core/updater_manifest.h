// The update manifest served by the update endpoint, the choice of the package for this build,
// RFC 3339 dates and endpoint placeholders.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "updater_semver.h"

namespace quarvel::updater {

// What this build is, as named in manifests and endpoint placeholders.
struct TargetInfo {
  std::string os = "linux";
  std::string arch = "x86_64";
  std::string bundle_type = "appimage";
};

struct PackageRef {
  std::string url;
  std::string signature;  // Base64 of the minisign signature file
};

struct UpdateManifest {
  SemVer version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;  // re-formatted RFC 3339
  // Present when the manifest has `platforms`: target key -> its entry as received.
  std::optional<std::map<std::string, nlohmann::json>> platforms;
  // The top-level `url` and `signature`, used when `platforms` is absent.
  std::optional<PackageRef> package;
  nlohmann::json raw;
};

// Throws UpdaterError when the document is not a valid manifest.
UpdateManifest parse_manifest(const nlohmann::json& document);

// "linux-x86_64-appimage", then "linux-x86_64".
std::vector<std::string> target_keys(const TargetInfo& target);

// The first listed key present in `platforms` (or the top-level package); throws UpdaterError
// naming the keys when none is present. Returns the key used ("" for the top-level package).
std::pair<std::string, PackageRef> select_package(const UpdateManifest& manifest,
                                                  const std::vector<std::string>& keys);

// Parses RFC 3339 date-time text and returns it re-formatted (upper-case 'T', 'Z' for a zero
// offset, fraction without trailing zeros); nullopt when the text is not a valid date-time.
std::optional<std::string> normalize_rfc3339(std::string_view text);

// Replaces {{current_version}}, {{target}}, {{arch}}, {{bundle_type}} and their
// percent-encoded forms.
std::string substitute_placeholders(std::string url, std::string_view current_version,
                                    const TargetInfo& target);

}  // namespace quarvel::updater
