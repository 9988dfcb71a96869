// The context generated at build time from the fixture web folder: every file is in the table
// byte for byte, the index finds exactly the files, and the records carry the fixed values.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "app_context.h"
#include "asset_server.h"

namespace fs = std::filesystem;
using namespace quarvel::shell;

namespace {

// Binary mode keeps line ends as they are, so the result can be compared byte for byte. A file
// that cannot be opened reads as an empty string and raises no error here; only the caller's
// comparison can show it.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

AppContext build() {
  return quarvel_desktop_lib::run_inner(quarvel_desktop_lib::embedded_asset_table());
}

}  // namespace

// Compares in both directions: the walk looks up each file of the folder in the table, and the
// equal counts after it rule out table entries that have no file behind them.
TEST(GeneratedAssetTable, HoldsEveryFileOfTheWebBuildByteForByte) {
  auto table = quarvel_desktop_lib::embedded_asset_table();
  ASSERT_TRUE(table);
  EXPECT_TRUE(table->is_valid());
  std::set<std::string> on_disk;
  for (const auto& e : fs::recursive_directory_iterator(QUARVEL_FIXTURE_DIST)) {
    if (!e.is_regular_file()) continue;
    // Table keys start at the web folder and use forward slashes, so assets/signer-1a2b3c.wasm
    // inside the fixture folder is looked up as /assets/signer-1a2b3c.wasm.
    std::string path = "/" + fs::relative(e.path(), QUARVEL_FIXTURE_DIST).generic_string();
    on_disk.insert(path);
    const EmbeddedAsset* a = table->find(path);
    // Fatal, because the next step dereferences the pointer; the message names the file that has
    // no entry.
    ASSERT_NE(a, nullptr) << path;
    auto bytes = EmbeddedAssetTable::decompress(*a);
    ASSERT_TRUE(bytes) << path;
    EXPECT_EQ(*bytes, read_file(e.path())) << path;
  }
  EXPECT_EQ(table->size(), on_disk.size());
  // An empty folder and an empty table would satisfy both the loop and the equal counts, so this
  // floor shows that files were really compared.
  EXPECT_GE(on_disk.size(), 20u);
  EXPECT_TRUE(on_disk.count("/.well-known/apple-app-site-association"));
  EXPECT_TRUE(on_disk.count("/downtime-page-bg.webm"));
}

TEST(GeneratedAssetTable, ScriptHashesOnePerScriptFile) {
  auto table = quarvel_desktop_lib::embedded_asset_table();
  std::size_t scripts = 0;
  for (const EmbeddedAsset& a : table->entries()) scripts += a.path.ends_with(".js") ? 1 : 0;
  EXPECT_EQ(table->script_hashes().size(), scripts);
  for (const ScriptHash& h : table->script_hashes()) {
    EXPECT_EQ(h.kind, "script");
    // 53 is 8 characters for the opening quote and sha256-, 44 for the base64 form of a 32-byte
    // digest, and 1 for the closing quote.
    EXPECT_EQ(h.source.size(), 53u) << h.source;
    EXPECT_TRUE(h.source.starts_with("'sha256-")) << h.source;
    EXPECT_TRUE(h.source.ends_with("'")) << h.source;
  }
}

TEST(GeneratedAssetTable, ServesTheFixtureLikeTheServer) {
  auto table = quarvel_desktop_lib::embedded_asset_table();
  // A page route such as /trade/ETH is answered with index.html and status 200, not with a 404, so
  // the page can be loaded at any such address.
  AssetResponse index = serve_asset(*table, "/trade/ETH");
  EXPECT_EQ(index.status, 200);
  EXPECT_EQ(index.content_type, "text/html");
  EXPECT_EQ(index.body, read_file(fs::path(QUARVEL_FIXTURE_DIST) / "index.html"));
  EXPECT_EQ(serve_asset(*table, "/downtime-page-bg.webm").content_type, "video/webm");
  EXPECT_EQ(serve_asset(*table, "/assets/signer-1a2b3c.wasm").content_type, "application/wasm");
}

TEST(GeneratedContext, ConfigurationValues) {
  AppContext ctx = build();
  const DesktopShellConfig& c = ctx.config;
  EXPECT_EQ(c.product_name, "Quarvel");
  EXPECT_EQ(c.version, "6.0.75");
  // The identifier is checked by its shape, 19 characters with two dots, and printed when the
  // length is wrong.
  EXPECT_EQ(c.identifier.size(), 19u) << c.identifier;
  EXPECT_EQ(std::count(c.identifier.begin(), c.identifier.end(), '.'), 2);
  EXPECT_EQ(c.dev_url, "http://localhost:3000/");
  EXPECT_EQ(c.frontend_dist, "../build");
  EXPECT_EQ(c.bundle_icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                      "icons/128x128@2x.png", "icons/icon.icns",
                                                      "icons/icon.ico"}));
  EXPECT_TRUE(c.windows.empty());
  EXPECT_FALSE(c.csp.has_value());
  EXPECT_FALSE(c.freeze_prototype);
  EXPECT_FALSE(c.with_global_api);
  EXPECT_FALSE(c.enable_gtk_app_id);
  EXPECT_EQ(c.plugins.size(), 2u);
  EXPECT_EQ(c.deep_link_schemes(), std::vector<std::string>{"quarvel"});
  // the build's endpoint setting, none by default (no updates: nothing leaves the machine)
  const std::string endpoint = QUARVEL_TEST_UPDATER_ENDPOINT;
  if (endpoint.empty()) {
    EXPECT_TRUE(c.updater_endpoints().empty());
  } else {
    // Fatal, since the next line reads element 0.
    ASSERT_EQ(c.updater_endpoints().size(), 1u);
    EXPECT_EQ(c.updater_endpoints()[0], endpoint);
  }
  EXPECT_EQ(c.updater_pubkey().size(), 152u);
}

TEST(GeneratedContext, PackageInformationIconAndAssets) {
  AppContext ctx = build();
  EXPECT_EQ(ctx.package_info.name, "Quarvel");
  EXPECT_EQ(ctx.package_info.version, *::quarvel::updater::parse_semver("6.0.75"));
  EXPECT_EQ(ctx.package_info.authors, "Quarvel");
  EXPECT_EQ(ctx.package_info.description, "Quarvel Perps Desktop");
  EXPECT_EQ(ctx.package_info.crate_name, "quarvel-desktop");
  ASSERT_TRUE(ctx.default_window_icon.has_value());
  EXPECT_EQ(ctx.default_window_icon->width, 32u);
  EXPECT_EQ(ctx.default_window_icon->height, 32u);
  // 32 x 32 pixels of 4 bytes each make 4096. This has to hold before the loop below, which
  // indexes up to 4095 without a bounds check.
  ASSERT_EQ(ctx.default_window_icon->rgba.size(), 4096u);
  // Not blank: the product's icon has opaque and transparent pixels.
  int opaque = 0, clear = 0;
  // Alpha is the fourth byte of an RGBA pixel, so i takes 3, 7 and so on up to 4095, visiting 1024
  // pixels. Each comparison adds 0 or 1 to its count.
  for (std::size_t i = 3; i < 4096; i += 4) {
    opaque += ctx.default_window_icon->rgba[i] == 255;
    clear += ctx.default_window_icon->rgba[i] == 0;
  }
  EXPECT_GT(opaque, 500);
  EXPECT_GT(clear, 0);
  EXPECT_FALSE(ctx.app_icon.has_value());
  EXPECT_FALSE(ctx.tray_icon.has_value());
  ASSERT_TRUE(ctx.assets);
  EXPECT_NE(ctx.assets->find("/index.html"), nullptr);
}

TEST(GeneratedContext, PermissionTableOfAReleaseBuild) {
  AppContext ctx = build();
  ASSERT_NE(ctx.permissions, nullptr);
  EXPECT_EQ(ctx.permissions->size(), 120u);
  // Both origins are on localhost with the same flag and differ in port and path. The two checks
  // below ask for the same command with the same other arguments, so the origin alone decides the
  // different answers.
  const CallOrigin app{false, "http://localhost:1430/trade"};
  const CallOrigin development{false, "http://localhost:3000/"};
  EXPECT_TRUE(ctx.permissions->check("plugin:updater|check", "main", "main", app).allowed);
  // The build option is off by default: the development server's origin gets nothing.
  EXPECT_FALSE(ctx.permissions->check("plugin:updater|check", "main", "main", development).allowed);
}
