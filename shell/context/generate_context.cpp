// Build-time generator of the compiled-in AppContext and EmbeddedAssetTable. A host program run
// by CMake; its output lives in the build tree.
//
//   generate_context --dist DIR --out DIR --icon PNG --identifier ID --version MAJOR.MINOR.PATCH
//                    --updater-endpoint=URL --updater-pubkey BASE64 [--quality 0..11] [--jobs N]
//                    [--development-build 0|1]
//
// Writes into --out:
//   app_context.cpp      quarvel_desktop_lib::run_inner: one straight-line routine that builds the
//                        configuration, the package information and the icon view in place
//   embedded_assets.cpp  the asset index: entries sorted by path (exact match by binary search),
//                        each a view of the compressed bytes with its plain size; the script hashes
//   embedded_assets.S    .incbin of the two binary files below (no giant array literals)
//   embedded_assets.bin  every file of the web build, Brotli-compressed, one after another
//   window_icon.rgba     the 32 x 32 RGBA window icon (4,096 bytes)
// Text outputs are rewritten only when their content changes. A missing --dist directory gives
// an empty table, so native tests can build before the web build.
#include <brotli/encode.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

[[noreturn]] void die(const std::string& message) {
  std::cerr << "generate_context: " << message << "\n";
  std::exit(1);
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) die("cannot read " + p.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_if_changed(const fs::path& p, const std::string& content) {
  std::error_code ec;
  if (fs::exists(p, ec)) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    if (s.str() == content) return;
  }
  fs::path tmp = p;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) die("cannot write " + tmp.string());
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) die("cannot write " + tmp.string());
  }
  fs::rename(tmp, p);
}

// A C++ string literal; every byte outside printable ASCII as a three-digit octal escape.
std::string literal(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F && c != '?') {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
  }
  out += '"';
  return out;
}

std::string view_literal(std::string_view s) {
  return "std::string_view(" + literal(s) + ", " + std::to_string(s.size()) + ")";
}

struct Options {
  fs::path dist, out, icon;
  std::string identifier, version, endpoint, pubkey;
  bool endpoint_given = false;                   // an empty endpoint: the build offers no updates
  std::array<std::uint64_t, 3> version_parts{};  // major, minor, patch of `version`
  int quality = 11;
  unsigned jobs = 0;
  bool development_build = false;
};

struct Asset {
  std::string path;  // "/..." relative to the dist directory
  fs::path file;
  std::string compressed;
  std::size_t plain_size = 0;
  std::string script_hash;  // for .js files
};

std::string sha256_source(const std::string& bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return std::string("'sha256-") + b64 + "'";
}

void compress_all(std::vector<Asset>& assets, int quality, unsigned jobs) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  auto work = [&] {
    for (;;) {
      std::size_t i = next.fetch_add(1);
      if (i >= assets.size()) return;
      Asset& a = assets[i];
      std::string plain = read_file(a.file);
      a.plain_size = plain.size();
      std::size_t cap = BrotliEncoderMaxCompressedSize(plain.size());
      if (cap == 0) cap = plain.size() + 1024;
      std::string out(cap, '\0');
      std::size_t out_size = cap;
      int window = BROTLI_DEFAULT_WINDOW;
      if (!BrotliEncoderCompress(quality, window, BROTLI_MODE_GENERIC, plain.size(),
                                 reinterpret_cast<const std::uint8_t*>(plain.data()), &out_size,
                                 reinterpret_cast<std::uint8_t*>(out.data()))) {
        failed = true;
        return;
      }
      out.resize(out_size);
      a.compressed = std::move(out);
      if (a.path.ends_with(".js")) a.script_hash = sha256_source(plain);
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < jobs; ++t) pool.emplace_back(work);
  for (auto& t : pool) t.join();
  if (failed) die("Brotli compression failed");
}

std::string load_icon_rgba(const fs::path& png) {
  GError* error = nullptr;
  GdkPixbuf* pb = gdk_pixbuf_new_from_file(png.c_str(), &error);
  if (!pb) die("cannot load icon " + png.string() + ": " + (error ? error->message : "?"));
  if (gdk_pixbuf_get_width(pb) != 32 || gdk_pixbuf_get_height(pb) != 32)
    die("the window icon must be 32 x 32");
  GdkPixbuf* rgba = gdk_pixbuf_add_alpha(pb, FALSE, 0, 0, 0);
  g_object_unref(pb);
  if (gdk_pixbuf_get_bits_per_sample(rgba) != 8 || gdk_pixbuf_get_n_channels(rgba) != 4)
    die("icon: not 8-bit RGBA");
  const guint8* px = gdk_pixbuf_read_pixels(rgba);
  int stride = gdk_pixbuf_get_rowstride(rgba);
  std::string out;
  for (int y = 0; y < 32; ++y) out.append(reinterpret_cast<const char*>(px + y * stride), 32 * 4);
  g_object_unref(rgba);
  return out;
}

// The generated source is written line by line; keep each written line on one source line.
// clang-format off
std::string generate_app_context(const Options& o) {
  std::ostringstream s;
  s << "// Generated by shell/context/generate_context.cpp. Do not edit; lives in the build tree.\n"
       "#include <cstdint>\n#include <memory>\n#include <string>\n\n#include \"app_context.h\"\n\n"
       "extern \"C\" const std::uint8_t quarvel_window_icon_rgba[4096];\n\n"
       "namespace quarvel_desktop_lib {\n\n"
       "quarvel::shell::AppContext run_inner(std::unique_ptr<quarvel::shell::EmbeddedAssetTable> assets) {\n"
       "  using namespace quarvel::shell;\n"
       "  // The configuration.\n"
       "  DesktopShellConfig config;\n";
  s << "  config.product_name = " << literal("Quarvel") << ";\n";
  s << "  config.version = " << literal(o.version) << ";\n";
  s << "  config.identifier = " << literal(o.identifier) << ";\n";
  s << "  config.dev_url = " << literal("http://localhost:3000/") << ";\n";
  s << "  config.frontend_dist = " << literal("../build") << ";\n";
  for (const char* icon : {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico"})
    s << "  config.bundle_icons.push_back(" << literal(icon) << ");\n";
  s << "  config.csp.reset();\n"
       "  config.freeze_prototype = false;\n"
       "  config.with_global_api = false;\n"
       "  config.enable_gtk_app_id = false;\n"
       "  {\n"
       "    nlohmann::json schemes = nlohmann::json::array();\n"
       "    schemes.push_back(" << literal("quarvel") << ");\n"
       "    nlohmann::json desktop = nlohmann::json::object();\n"
       "    desktop[" << literal("schemes") << "] = std::move(schemes);\n"
       "    nlohmann::json deep_link = nlohmann::json::object();\n"
       "    deep_link[" << literal("desktop") << "] = std::move(desktop);\n"
       "    config.plugins.emplace(" << literal("deep-link") << ", std::move(deep_link));\n"
       "  }\n"
       "  {\n"
       "    nlohmann::json endpoints = nlohmann::json::array();\n"
       << (o.endpoint.empty() ? std::string() : "    endpoints.push_back(" + literal(o.endpoint) + ");\n") <<
       "    nlohmann::json updater = nlohmann::json::object();\n"
       "    updater[" << literal("endpoints") << "] = std::move(endpoints);\n"
       "    updater[" << literal("pubkey") << "] = " << literal(o.pubkey) << ";\n"
       "    config.plugins.emplace(" << literal("updater") << ", std::move(updater));\n"
       "  }\n"
       "  // The package information (the version was parsed at build time).\n"
       "  AppPackageInfo package_info;\n"
       "  package_info.name = " << literal("Quarvel") << ";\n"
       "  package_info.version = SemanticVersion{" << o.version_parts[0] << ", " << o.version_parts[1] << ", "
    << o.version_parts[2] << ", {}, {}};\n"
       "  package_info.authors = " << literal("Quarvel") << ";\n"
       "  package_info.description = " << literal("Quarvel Perps Desktop") << ";\n"
       "  package_info.crate_name = " << literal("quarvel-desktop") << ";\n"
       "  // The command permission table, resolved once; the development origin only in a\n"
       "  // development build.\n"
       "  auto permissions = std::make_shared<const CommandPermissionTable>(CommandPermissionTable::build("
    << (o.development_build ? "true" : "false") << "));\n"
       "  // The record.\n"
       "  AppContext context;\n"
       "  context.permissions = std::move(permissions);\n"
       "  context.config = std::move(config);\n"
       "  context.package_info = std::move(package_info);\n"
       "  context.default_window_icon = WindowIcon{std::span<const std::uint8_t>(quarvel_window_icon_rgba, 4096), 32, 32};\n"
       "  context.assets = std::move(assets);\n"
       "  return context;\n"
       "}\n\n"
       "}  // namespace quarvel_desktop_lib\n";
  return s.str();
}

std::string generate_index(const std::vector<Asset>& assets, const std::vector<std::size_t>& offsets) {
  std::ostringstream s;
  s << "// Generated by shell/context/generate_context.cpp. Do not edit; lives in the build tree.\n"
       "// " << assets.size() << " entries, sorted by path for an exact-match binary search.\n"
       "#include <array>\n#include <cstdint>\n#include <memory>\n#include <string_view>\n\n"
       "#include \"app_context.h\"\n#include \"embedded_assets.h\"\n\n"
       "extern \"C\" const unsigned char quarvel_embedded_asset_blob[];\n\n"
       "namespace {\n\n"
       "using quarvel::shell::EmbeddedAsset;\nusing quarvel::shell::ScriptHash;\n\n";
  s << "const std::array<EmbeddedAsset, " << assets.size() << "> kEntries = {{\n";
  for (std::size_t i = 0; i < assets.size(); ++i) {
    const Asset& a = assets[i];
    s << "    {" << view_literal(a.path) << ", quarvel_embedded_asset_blob + " << offsets[i] << ", "
      << a.compressed.size() << ", " << a.plain_size << "},\n";
  }
  s << "}};\n\n";
  std::size_t nhash = 0;
  for (const Asset& a : assets) nhash += a.script_hash.empty() ? 0 : 1;
  s << "const std::array<ScriptHash, " << nhash << "> kScriptHashes = {{\n";
  for (const Asset& a : assets)
    if (!a.script_hash.empty())
      s << "    {std::string_view(\"script\", 6), " << view_literal(a.script_hash) << "},\n";
  s << "}};\n\n}  // namespace\n\n"
       "namespace quarvel_desktop_lib {\n\n"
       "std::unique_ptr<quarvel::shell::EmbeddedAssetTable> embedded_asset_table() {\n"
       "  return std::make_unique<quarvel::shell::EmbeddedAssetTable>(\n"
       "      std::span<const EmbeddedAsset>(kEntries.data(), kEntries.size()),\n"
       "      std::span<const ScriptHash>(kScriptHashes.data(), kScriptHashes.size()));\n"
       "}\n\n"
       "}  // namespace quarvel_desktop_lib\n";
  return s.str();
}

std::string generate_asm(const fs::path& blob, const fs::path& icon) {
  auto quoted = [](const fs::path& p) {
    std::string out = "\"";
    for (char c : p.string()) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    return out + "\"";
  };
  std::ostringstream s;
  s << "/* Generated by shell/context/generate_context.cpp. Do not edit. */\n"
       "    .section .rodata.quarvel_assets,\"a\",@progbits\n"
       "    .balign 64\n"
       "    .globl quarvel_embedded_asset_blob\n"
       "    .type quarvel_embedded_asset_blob, @object\n"
       "quarvel_embedded_asset_blob:\n"
       "    .incbin " << quoted(blob) << "\n"
       "    .byte 0\n"
       "    .size quarvel_embedded_asset_blob, . - quarvel_embedded_asset_blob\n"
       "    .balign 16\n"
       "    .globl quarvel_window_icon_rgba\n"
       "    .type quarvel_window_icon_rgba, @object\n"
       "quarvel_window_icon_rgba:\n"
       "    .incbin " << quoted(icon) << "\n"
       "    .size quarvel_window_icon_rgba, 4096\n"
       "    .section .note.GNU-stack,\"\",@progbits\n";
  return s.str();
}
// clang-format on

Options parse_args(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) die("missing value for " + a);
      return argv[++i];
    };
    if (a == "--dist")
      o.dist = value();
    else if (a == "--out")
      o.out = value();
    else if (a == "--icon")
      o.icon = value();
    else if (a == "--identifier")
      o.identifier = value();
    else if (a == "--version")
      o.version = value();
    else if (a == "--updater-endpoint") {
      o.endpoint = value();
      o.endpoint_given = true;
    } else if (a.starts_with("--updater-endpoint=")) {
      o.endpoint = a.substr(std::string_view("--updater-endpoint=").size());
      o.endpoint_given = true;
    } else if (a == "--updater-pubkey")
      o.pubkey = value();
    else if (a == "--quality")
      o.quality = std::stoi(value());
    else if (a == "--jobs")
      o.jobs = static_cast<unsigned>(std::stoul(value()));
    else if (a == "--development-build")
      o.development_build = value() == "1";
    else
      die("unknown argument " + a);
  }
  if (o.out.empty() || o.icon.empty() || o.identifier.empty() || o.version.empty() ||
      !o.endpoint_given || o.pubkey.empty())
    die("usage: generate_context --dist DIR --out DIR --icon PNG --identifier ID --version X.Y.Z "
        "--updater-endpoint=URL (empty: no updates) --updater-pubkey KEY");
  if (o.quality < 0 || o.quality > 11) die("--quality must be 0..11");
  if (o.jobs == 0) o.jobs = std::max(1u, std::thread::hardware_concurrency());
  // The fixed forms; the build guarantees the literals.
  if (o.identifier.find('.') == std::string::npos)
    die("the application identifier must be a reverse-domain name");
  {
    // MAJOR.MINOR.PATCH in decimal without leading zeros, as the package information holds it
    const char* p = o.version.data();
    const char* end = p + o.version.size();
    for (std::size_t i = 0; i < 3; ++i) {
      const char* start = p;
      auto [next, ec] = std::from_chars(p, end, o.version_parts[i]);
      bool leading_zero = next - start > 1 && *start == '0';
      if (ec != std::errc() || leading_zero || next == start)
        die("the version must be MAJOR.MINOR.PATCH, not " + o.version);
      p = next;
      if (i < 2 && (p == end || *p++ != '.'))
        die("the version must be MAJOR.MINOR.PATCH, not " + o.version);
    }
    if (p != end) die("the version must be MAJOR.MINOR.PATCH, not " + o.version);
  }
  if (!o.endpoint.empty() &&
      !(o.endpoint.starts_with("https://") || o.endpoint.starts_with("http://")))
    die("the updater endpoint must be an http(s) address or empty");
  {
    std::vector<unsigned char> bin(o.pubkey.size());
    std::size_t len = 0;
    if (sodium_base642bin(bin.data(), bin.size(), o.pubkey.data(), o.pubkey.size(), nullptr, &len,
                          nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
      die("the updater public key must be Base64 text");
    std::string text(bin.begin(), bin.begin() + static_cast<long>(len));
    if (text.find("minisign") == std::string::npos ||
        std::count(text.begin(), text.end(), '\n') < 1)
      die("the updater public key must be the Base64 of a minisign public-key file");
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  if (sodium_init() < 0) die("libsodium initialisation failed");
  Options o = parse_args(argc, argv);
  fs::create_directories(o.out);

  std::vector<Asset> assets;
  std::error_code ec;
  if (!o.dist.empty() && fs::is_directory(o.dist, ec)) {
    for (auto it = fs::recursive_directory_iterator(
             o.dist, fs::directory_options::follow_directory_symlink);
         it != fs::recursive_directory_iterator(); ++it) {
      if (!it->is_regular_file()) continue;
      Asset a;
      a.file = it->path();
      a.path = "/" + fs::relative(it->path(), o.dist).generic_string();
      assets.push_back(std::move(a));
    }
  } else {
    std::cerr << "generate_context: note: web build " << o.dist
              << " does not exist; embedding an empty table\n";
  }
  std::sort(assets.begin(), assets.end(),
            [](const Asset& x, const Asset& y) { return x.path < y.path; });
  compress_all(assets, o.quality, o.jobs);

  std::string blob;
  std::vector<std::size_t> offsets;
  std::size_t plain_total = 0;
  for (const Asset& a : assets) {
    offsets.push_back(blob.size());
    blob += a.compressed;
    plain_total += a.plain_size;
  }
  const fs::path blob_path = fs::absolute(o.out / "embedded_assets.bin");
  const fs::path icon_path = fs::absolute(o.out / "window_icon.rgba");
  write_if_changed(blob_path, blob);
  write_if_changed(icon_path, load_icon_rgba(o.icon));
  write_if_changed(o.out / "embedded_assets.S", generate_asm(blob_path, icon_path));
  write_if_changed(o.out / "embedded_assets.cpp", generate_index(assets, offsets));
  write_if_changed(o.out / "app_context.cpp", generate_app_context(o));
  std::cerr << "generate_context: " << assets.size() << " files, " << plain_total << " bytes -> "
            << blob.size() << " bytes Brotli (quality " << o.quality << ")\n";
  return 0;
}
