// AppContext: everything the shell knows, compiled in and gathered once, on the
// context thread, by the generated routine quarvel_desktop_lib::run_inner (shell/context).
// Read-only afterwards and shared without locks.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "command_permissions.h"
#include "embedded_assets.h"
#include "updater_semver.h"

namespace quarvel::shell {

// The package version: a semantic version, ordered as the updater compares versions.
using SemanticVersion = ::quarvel::updater::SemVer;

struct DesktopShellConfig {
  std::string product_name;
  std::string version;        // MAJOR.MINOR.PATCH, from the root package.json
  std::string identifier;     // reverse-domain, 19 characters; names the data directories
  std::string dev_url;        // development builds only; the packaged shell never loads it
  std::string frontend_dist;  // build time only
  std::vector<std::string> bundle_icons;  // build time only
  std::vector<std::string> windows;       // empty: the window is created by the setup hook
  std::optional<std::string> csp;         // none: no policy header, no nonces
  bool freeze_prototype = false;
  bool with_global_api = false;    // no global scripting object besides the bridge's
  bool enable_gtk_app_id = false;  // no unique application: a second copy may run
  // Plug-in settings: "deep-link" -> {"desktop": {"schemes": ["quarvel"]}},
  // "updater" -> {"endpoints": [url], "pubkey": base64 text}.
  std::map<std::string, nlohmann::json> plugins;

  // Convenience readers of the plug-in settings (empty when absent).
  std::vector<std::string> updater_endpoints() const;
  std::string updater_pubkey() const;
  std::vector<std::string> deep_link_schemes() const;
};

struct AppPackageInfo {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string crate_name;  // the package name, "quarvel-desktop"
};

// A view of compiled-in RGBA bytes, row by row from the top.
struct WindowIcon {
  std::span<const std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct AppContext {
  DesktopShellConfig config;
  AppPackageInfo package_info;
  std::optional<WindowIcon> default_window_icon;
  std::optional<WindowIcon> app_icon;   // absent
  std::optional<WindowIcon> tray_icon;  // absent
  std::unique_ptr<EmbeddedAssetTable> assets;
  // The commands the page may call, resolved once by the generated routine and read by the command
  // bridge on every call.
  std::shared_ptr<const CommandPermissionTable> permissions;
};

}  // namespace quarvel::shell

namespace quarvel_desktop_lib {

// The generated context routine (shell/context writes its body into the build tree). Runs on a
// thread with at least 8 MiB of stack, exactly once; throws only on allocation failure.
quarvel::shell::AppContext run_inner(std::unique_ptr<quarvel::shell::EmbeddedAssetTable> assets);

// The generated asset table of the web build (views of compiled-in bytes).
std::unique_ptr<quarvel::shell::EmbeddedAssetTable> embedded_asset_table();

}  // namespace quarvel_desktop_lib
