/*
 * Implements the update commands: check() finds a newer release, download() fetches and verifies
 * its package, install() applies it, and download_and_install() does the last two in one call. The
 * steps are linked by numeric resource ids: check() stores the chosen package under one, and
 * download() stores the verified bytes under another. The two maps behind these ids are shared
 * state guarded by a mutex, which is not held during network transfers or installation. Inside,
 * errors travel as exceptions, and each command turns them into a failure result at its edge.
 */
#include "updater.h"

#include <algorithm>

#include "untrusted_json.h"
#include "updater_error.h"
#include "updater_minisign.h"

namespace quarvel::updater {
namespace {

using nlohmann::json;

// Null counts as "no arguments". The function returns a reference, so the empty object is static
// and outlives the call.
const json& args_object(const json& args, const char* command) {
  static const json empty = json::object();
  if (args.is_null()) return empty;
  if (!args.is_object())
    throw UpdaterError(std::string("invalid args for command `") + command +
                       "`: expected an object");
  return args;
}

// A missing key and an explicit null mean the same to callers. The pointer leads into `args` and
// is valid only while that value lives unchanged.
const json* optional_arg(const json& args, const char* key) {
  const auto it = args.find(key);
  if (it == args.end() || it->is_null()) return nullptr;
  return &*it;
}

// A non-negative integer (JSON keeps small literals signed).
bool is_count(const json& value) {
  return value.is_number_unsigned() ||
         (value.is_number_integer() && value.get<std::int64_t>() >= 0);
}

[[noreturn]] void bad_arg(const char* command, const char* key, const char* expected) {
  throw UpdaterError(std::string("invalid args `") + key + "` for command `" + command +
                     "`: expected " + expected);
}

std::uint64_t rid_arg(const json& args, const char* command, const char* key) {
  const json* value = optional_arg(args, key);
  if (value == nullptr)
    throw UpdaterError(std::string("command `") + command + "` missing required key `" + key + "`");
  // The check precedes the conversion because get() would turn -1 into a huge id and cut 1.5 down
  // to 1.
  if (!is_count(*value)) bad_arg(command, key, "a resource id");
  return value->get<std::uint64_t>();
}

// Absence is allowed and gives nullopt, but an empty text is an error: {"proxy": ""} is refused,
// {"proxy": null} is not.
std::optional<std::string> text_arg(const json& args, const char* command, const char* key) {
  const json* value = optional_arg(args, key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_string() || value->get_ref<const std::string&>().empty())
    bad_arg(command, key, "a non-empty text");
  return value->get<std::string>();
}

RequestOptions request_options(const json& args, const char* command) {
  RequestOptions options;
  if (const json* headers = optional_arg(args, "headers")) {
    if (!headers->is_object()) bad_arg(command, "headers", "an object of header names and texts");
    for (const auto& [name, value] : headers->items()) {
      if (!value.is_string()) bad_arg(command, "headers", "an object of header names and texts");
      options.headers.emplace_back(name, value.get<std::string>());
    }
  }
  if (const json* timeout = optional_arg(args, "timeout")) {
    // The limit is 24 hours (24 * 60 * 60 * 1000 ms). It is tested on the unsigned 64-bit value,
    // before the conversion to long, so a huge number cannot wrap into an accepted one.
    if (!is_count(*timeout) || timeout->get<std::uint64_t>() > 86'400'000) {
      bad_arg(command, "timeout", "a number of milliseconds");
    }
    // libcurl reads 0 as "no limit"; a zero timeout means the smallest one instead.
    options.timeout_ms = std::max<long>(1, timeout->get<long>());
  }
  options.proxy = text_arg(args, command, "proxy");
  return options;
}

// Only 200 to 299 count, so a redirect status such as 302 that reaches this test is a failure.
bool is_success(long status) {
  return status >= 200 && status < 300;
}

}  // namespace

UpdaterConfig updater_config_from_settings(const json& settings,
                                           const std::string& current_version) {
  UpdaterConfig config;
  config.current_version = current_version;
  const auto endpoints = settings.find("endpoints");
  // find() on a value that is not an object returns end(), so the lookup may come before the
  // is_object() test. An empty list is accepted here; check() later reports it as updates not
  // being configured.
  if (!settings.is_object() || endpoints == settings.end() || !endpoints->is_array()) {
    throw UpdaterError("the updater settings have no `endpoints` list");
  }
  for (const json& e : *endpoints) {
    if (!e.is_string()) throw UpdaterError("the updater settings' `endpoints` must be texts");
    config.endpoints.push_back(e.get<std::string>());
  }
  const auto pubkey = settings.find("pubkey");
  if (pubkey == settings.end() || !pubkey->is_string())
    throw UpdaterError("the updater settings have no `pubkey` text");
  config.pubkey = pubkey->get<std::string>();
  return config;
}

json to_json(const DownloadEvent& event) {
  switch (event.kind) {
    case DownloadEvent::Kind::Started:
      return {{"event", "Started"},
              {"data",
               {{"contentLength",
                 event.content_length ? json(*event.content_length) : json(nullptr)}}}};
    case DownloadEvent::Kind::Progress:
      return {{"event", "Progress"}, {"data", {{"chunkLength", event.chunk_length}}}};
    case DownloadEvent::Kind::Finished:
      break;
  }
  // Finished is the only event without a "data" member.
  return {{"event", "Finished"}};
}

Updater::Updater(UpdaterConfig config, InstallEnvironment env, ResourceIdSource next_id)
    : config_(std::move(config)), env_(std::move(env)), next_id_(std::move(next_id)) {}

// Updates and packages take their ids from this one source, which lets close() accept either kind
// by number alone.
std::uint64_t Updater::new_id() {
  return next_id_ ? next_id_() : ++counter_;
}

HttpSettings Updater::http_settings() const {
  HttpSettings s;
  s.user_agent = "desktop-updater/" + config_.current_version;
  s.ca_file = config_.ca_file;
  s.connect_timeout_ms = config_.connect_timeout_ms;
  s.low_speed_time_s = config_.low_speed_time_s;
  s.max_body_bytes = config_.max_download_bytes;
  return s;
}

// The caller gets shared ownership, so a transfer that uses the update can go on after close() or
// install() has removed the map entry.
std::shared_ptr<const Updater::UpdateResource> Updater::find_update(std::uint64_t rid) const {
  std::lock_guard lock(mutex_);
  const auto it = updates_.find(rid);
  if (it == updates_.end())
    throw UpdaterError("resource id " + std::to_string(rid) + " is invalid");
  return it->second;
}

// Asks the endpoints in order until one gives a usable manifest or answers 204. Success with null
// means that there is no newer version; success with an object carries the id that the later
// commands need.
CommandResult Updater::check(const json& raw_args) {
  try {
    const json& args = args_object(raw_args, "check");
    RequestOptions options = request_options(args, "check");
    if (!options.timeout_ms) options.timeout_ms = config_.check_timeout_ms;
    const std::optional<std::string> target = text_arg(args, "check", "target");
    const HttpSettings settings = http_settings();

    // A build without an update endpoint (the default) asks nothing of the network.
    if (config_.endpoints.empty()) throw UpdaterError("updates are not configured in this build");

    std::optional<std::string> last_error;
    std::optional<UpdateManifest> manifest;
    for (const std::string& endpoint : config_.endpoints) {
      const std::string url =
          substitute_placeholders(endpoint, config_.current_version, config_.target);
      if (!is_https_url(url)) {
        last_error = "the updater endpoint " + url + " does not use the `https` protocol";
        continue;
      }
      std::string body;
      // The first callback says yes only to statuses whose body is parsed below: 200 qualifies,
      // 204 and 404 do not.
      ResponseSink sink{
          [](long status, std::optional<std::uint64_t>) {
            return is_success(status) && status != 204;
          },
          [&body](const char* data, std::size_t length) { body.append(data, length); }};
      long status;
      try {
        status = https_get(url, "application/json", options, settings, sink);
      } catch (const UpdaterError& e) {
        last_error = e.what();
        continue;
      }
      // A 204 settles the whole check as "no update"; the remaining endpoints are not asked.
      if (status == 204) return CommandResult::success(nullptr);
      // Such a status leaves last_error alone. If endpoint one failed to connect and endpoint two
      // answers 404, the connection error is the one reported; if 404 is all there was, the
      // general text below is used.
      if (!is_success(status)) continue;
      const json document = shell::parse_untrusted_json(body);
      if (document.is_discarded()) {
        last_error = "the update manifest from " + url + " is not valid JSON";
        continue;
      }
      try {
        manifest = parse_manifest(document);
        // The first manifest that parses wins, even if its version is not newer; later endpoints
        // serve only as fallbacks for failures.
        break;
      } catch (const UpdaterError& e) {
        last_error = e.what();
      }
    }
    if (!manifest) {
      throw UpdaterError(
          last_error.value_or("Could not fetch a valid release JSON from the remote"));
    }

    const auto current = parse_semver(config_.current_version);
    if (!current)
      throw UpdaterError("the current version " + config_.current_version +
                         " is not a semantic version");
    // Strictly newer is required: with 1.2.0 running, a manifest for 1.2.0 or 1.1.9 gives null and
    // 1.3.0 goes on. Package selection comes after this test, so it is done only for a version
    // worth installing.
    if (!(*current < manifest->version)) return CommandResult::success(nullptr);

    // A target named by the caller is the only key tried; otherwise the keys derived from the
    // configured target are used.
    const auto [key, package] = select_package(
        *manifest, target ? std::vector<std::string>{*target} : target_keys(config_.target));
    // The URL and signature are kept here and later looked up by id, so download() takes them from
    // the manifest and not from its arguments.
    auto update =
        std::make_shared<UpdateResource>(UpdateResource{manifest->version.to_string(), package});
    const std::uint64_t rid = new_id();
    {
      std::lock_guard lock(mutex_);
      updates_[rid] = update;
    }
    return CommandResult::success({
        {"rid", rid},
        {"currentVersion", config_.current_version},
        {"version", update->version},
        {"date", manifest->pub_date ? json(*manifest->pub_date) : json(nullptr)},
        {"body", manifest->notes ? json(*manifest->notes) : json(nullptr)},
        {"rawJson", manifest->raw},
    });
  } catch (const UpdaterError& e) {
    // An UpdaterError's text reaches the caller unchanged, while other standard exceptions get a
    // prefix naming the step that failed. The other commands follow the same pattern.
    return CommandResult::failure(e.what());
  } catch (const std::exception& e) {
    return CommandResult::failure(std::string("update check failed: ") + e.what());
  }
}

// Collects the whole package in memory and returns it only after its signature has been verified.
// download() and download_and_install() both rely on this, as neither verifies the bytes again.
std::vector<std::uint8_t> Updater::fetch_package(const UpdateResource& update,
                                                 const RequestOptions& options,
                                                 const ProgressSink& on_event) const {
  const std::string& url = update.package.url;
  if (!is_https_url(url)) {
    throw UpdaterError("the update download URL " + url + " does not use the `https` protocol");
  }
  auto emit = [&](const DownloadEvent& event) {
    if (on_event) on_event(event);
  };
  std::vector<std::uint8_t> data;
  ResponseSink sink{[&](long status, std::optional<std::uint64_t> length) {
                      // Refusing here keeps an error page out of `data` and sends no Started event
                      // for it; the status test after the transfer then raises the error.
                      if (!is_success(status)) return false;
                      emit({DownloadEvent::Kind::Started, length, 0});
                      if (length) data.reserve(*length);
                      return true;
                    },
                    [&](const char* chunk, std::size_t length) {
                      data.insert(data.end(), chunk, chunk + length);
                      emit({DownloadEvent::Kind::Progress, std::nullopt, length});
                    }};
  const long status = https_get(url, "application/octet-stream", options, http_settings(), sink);
  if (!is_success(status))
    throw UpdaterError("Download request failed with status: " + std::to_string(status));
  // Finished marks the end of the transfer, not of the verification: the call can still fail after
  // this event when the signature does not match.
  emit({DownloadEvent::Kind::Finished, std::nullopt, 0});
  verify_minisign(data, config_.pubkey, update.package.signature);
  return data;
}

CommandResult Updater::download(const json& raw_args, const ProgressSink& on_event) {
  try {
    const json& args = args_object(raw_args, "download");
    const std::uint64_t update_rid = rid_arg(args, "download", "rid");
    const RequestOptions options = request_options(args, "download");
    const auto update = find_update(update_rid);
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(
        fetch_package(*update, options, on_event));
    const std::uint64_t rid = new_id();
    // At most one package is kept, since packages can be large: a new download drops the earlier
    // ones, and their ids become invalid. `released` is declared outside the locked block so that
    // the old buffers are freed after the mutex is unlocked.
    std::map<std::uint64_t, Bytes> released;
    {
      std::lock_guard lock(mutex_);
      released.swap(packages_);
      packages_[rid] = std::move(bytes);
    }
    return CommandResult::success(rid);
  } catch (const UpdaterError& e) {
    return CommandResult::failure(e.what());
  } catch (const std::exception& e) {
    return CommandResult::failure(std::string("update download failed: ") + e.what());
  }
}

CommandResult Updater::install(const json& raw_args) {
  try {
    const json& args = args_object(raw_args, "install");
    const std::uint64_t update_rid = rid_arg(args, "install", "updateRid");
    const std::uint64_t bytes_rid = rid_arg(args, "install", "bytesRid");
    Bytes bytes;
    {
      // Both ids are looked up before either entry is erased, so a wrong bytesRid leaves the
      // update registered. Once both are found they are used up, even if the installation then
      // fails; a retry needs a new check and download. Doing this under one lock means that two
      // concurrent calls cannot install the same entry.
      std::lock_guard lock(mutex_);
      const auto u = updates_.find(update_rid);
      if (u == updates_.end())
        throw UpdaterError("resource id " + std::to_string(update_rid) + " is invalid");
      const auto b = packages_.find(bytes_rid);
      if (b == packages_.end())
        throw UpdaterError("resource id " + std::to_string(bytes_rid) + " is invalid");
      bytes = b->second;
      updates_.erase(u);
      packages_.erase(b);
    }
    // `bytes` shares ownership of the package, which keeps the data alive although its map entry
    // is gone, and the mutex is free during the slow part.
    install_package(*bytes, env_, nullptr, config_.max_download_bytes);
    return CommandResult::success(nullptr);
  } catch (const UpdaterError& e) {
    return CommandResult::failure(e.what());
  } catch (const std::exception& e) {
    return CommandResult::failure(std::string("update install failed: ") + e.what());
  }
}

// The bytes stay local and never get an id. Unlike install(), this leaves the update registered,
// so the same rid can be used again after a failure.
CommandResult Updater::download_and_install(const json& raw_args, const ProgressSink& on_event) {
  try {
    const json& args = args_object(raw_args, "download_and_install");
    const std::uint64_t update_rid = rid_arg(args, "download_and_install", "rid");
    const RequestOptions options = request_options(args, "download_and_install");
    const auto update = find_update(update_rid);
    const std::vector<std::uint8_t> bytes = fetch_package(*update, options, on_event);
    install_package(bytes, env_, nullptr, config_.max_download_bytes);
    return CommandResult::success(nullptr);
  } catch (const UpdaterError& e) {
    return CommandResult::failure(e.what());
  } catch (const std::exception& e) {
    return CommandResult::failure(std::string("update download and install failed: ") + e.what());
  }
}

bool Updater::close(std::uint64_t rid) {
  // Declared before the lock, so it is destroyed after it: a large buffer is freed only once the
  // mutex is released.
  Bytes released;
  std::lock_guard lock(mutex_);
  if (updates_.erase(rid) > 0) return true;
  const auto it = packages_.find(rid);
  // An unknown id, or one already closed, gives false and not an exception.
  if (it == packages_.end()) return false;
  released = std::move(it->second);
  packages_.erase(it);
  return true;
}

}  // namespace quarvel::updater
