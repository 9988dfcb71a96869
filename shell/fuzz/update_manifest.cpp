#include <string>

#include "check.h"
#include "harnesses.h"
#include "untrusted_json.h"
#include "updater_error.h"
#include "updater_manifest.h"
#include "updater_semver.h"

namespace quarvel::fuzz {

int update_manifest(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The pieces of the manifest that are read as text on their own.
  static_cast<void>(updater::normalize_rfc3339(text));
  if (const auto version = updater::parse_semver(text)) {
    const auto again = updater::parse_semver(version->to_string());
    FUZZ_CHECK(again && !(*again < *version) && !(*version < *again));
  }

  const nlohmann::json document = shell::parse_untrusted_json(text);
  if (document.is_discarded()) return 0;
  try {
    const updater::UpdateManifest manifest = updater::parse_manifest(document);
    // What the check answers the page with.
    const nlohmann::json metadata = {{"version", manifest.version.to_string()},
                                     {"date", manifest.pub_date ? *manifest.pub_date : ""},
                                     {"body", manifest.notes ? *manifest.notes : ""},
                                     {"rawJson", manifest.raw}};
    static_cast<void>(metadata.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    if (manifest.pub_date) {
      // A re-formatted date reads back as itself.
      FUZZ_CHECK(updater::normalize_rfc3339(*manifest.pub_date) == manifest.pub_date);
    }
    const auto [key, package] =
        updater::select_package(manifest, updater::target_keys(updater::TargetInfo{}));
    static_cast<void>(key);
    static_cast<void>(package);
  } catch (const updater::UpdaterError&) {
    // An invalid manifest: refused with a message, as it should be.
  }
  return 0;
}

}  // namespace quarvel::fuzz
