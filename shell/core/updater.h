// The updater commands "check", "download", "install" and "download_and_install", without the
// bridge: arguments arrive as the JSON object of the call (camelCase keys), results leave as
// JSON or as an error text, and download progress goes to a callback that the bridge ties to the
// call's channel.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "updater_http.h"
#include "updater_install.h"
#include "updater_manifest.h"

namespace quarvel::updater {

struct UpdaterConfig {
  std::vector<std::string> endpoints;  // HTTPS addresses, placeholders allowed
  std::string pubkey;                  // Base64 of a minisign public-key file
  std::string current_version;         // the running build's version (its package information)
  TargetInfo target;
  // Trust anchors for the update host; empty means the system's store. Only tests set it.
  std::string ca_file;
  long connect_timeout_ms = 30'000;
  long low_speed_time_s = 60;      // abandon a transfer slower than 1 KiB/s for this long
  long check_timeout_ms = 60'000;  // a whole manifest request, unless the call gives a timeout
  std::uint64_t max_download_bytes = std::uint64_t{1} << 30;
};

// Reads the "updater" plug-in settings {"endpoints": [text...], "pubkey": text}. Throws
// UpdaterError when they do not have that form.
UpdaterConfig updater_config_from_settings(const nlohmann::json& settings,
                                           const std::string& current_version);

struct CommandResult {
  bool ok = true;
  nlohmann::json value;  // the result when ok (may be null)
  std::string error;     // the error text when not ok

  static CommandResult success(nlohmann::json value) { return {true, std::move(value), {}}; }
  static CommandResult failure(std::string text) { return {false, nullptr, std::move(text)}; }
};

struct DownloadEvent {
  enum class Kind { Started, Progress, Finished } kind;
  std::optional<std::uint64_t> content_length;  // Started
  std::uint64_t chunk_length = 0;               // Progress
};

// {"event": "Started", "data": {"contentLength": n|null}}, {"event": "Progress", "data":
// {"chunkLength": n}}, {"event": "Finished"}: the channel message of an event.
nlohmann::json to_json(const DownloadEvent& event);

using ProgressSink = std::function<void(const DownloadEvent&)>;

// Holds the update and package resources of one run. All methods may be called concurrently.
class Updater {
 public:
  using ResourceIdSource = std::function<std::uint64_t()>;

  // `next_id` supplies resource ids (the bridge's shared resource table); by default the
  // updater numbers its own from 1.
  explicit Updater(UpdaterConfig config,
                   InstallEnvironment env = InstallEnvironment::from_process(),
                   ResourceIdSource next_id = {});

  // {headers?, timeout? (ms), proxy?, target?} -> null or {rid, currentVersion, version, date,
  // body, rawJson}.
  CommandResult check(const nlohmann::json& args);
  // {rid, headers?, timeout?} -> the resource id of the verified package bytes. Only the newest
  // verified package is kept: older package resources are released.
  CommandResult download(const nlohmann::json& args, const ProgressSink& on_event);
  // {updateRid, bytesRid} -> null once the new image is in place. Consumes both resources.
  CommandResult install(const nlohmann::json& args);
  // {rid, headers?, timeout?} -> null.
  CommandResult download_and_install(const nlohmann::json& args, const ProgressSink& on_event);

  // Releases an update or package resource; false when the id is not one of this updater's.
  bool close(std::uint64_t rid);

 private:
  struct UpdateResource {
    std::string version;
    PackageRef package;
  };
  using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

  HttpSettings http_settings() const;
  std::shared_ptr<const UpdateResource> find_update(std::uint64_t rid) const;
  std::vector<std::uint8_t> fetch_package(const UpdateResource& update,
                                          const RequestOptions& options,
                                          const ProgressSink& on_event) const;
  std::uint64_t new_id();

  const UpdaterConfig config_;
  const InstallEnvironment env_;
  ResourceIdSource next_id_;
  std::atomic<std::uint64_t> counter_{0};
  mutable std::mutex mutex_;
  std::map<std::uint64_t, std::shared_ptr<const UpdateResource>> updates_;
  std::map<std::uint64_t, Bytes> packages_;
};

}  // namespace quarvel::updater
