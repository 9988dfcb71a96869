// Replacing the application image with a verified update package.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace quarvel::updater {

// What the installer reads from the process; tests build their own.
struct InstallEnvironment {
  std::optional<std::string> appimage;             // $APPIMAGE
  std::optional<std::string> appdir;               // $APPDIR
  std::filesystem::path executable;                // the running executable (/proc/self/exe)
  std::filesystem::path temp_dir;                  // $TMPDIR or /tmp
  std::optional<std::filesystem::path> cache_dir;  // $XDG_CACHE_HOME or $HOME/.cache

  static InstallEnvironment from_process();
};

// $APPIMAGE when the running executable lies inside $APPDIR, else the running executable;
// canonical. Throws UpdaterError when the path cannot be resolved.
std::filesystem::path resolve_image_path(const InstallEnvironment& env);

enum class PackageKind { GzipArchive, BareImage };

// Throws UpdaterError("the update is neither an AppImage nor a compressed AppImage").
PackageKind classify_package(std::span<const std::uint8_t> package);

// The largest application image an update may write (the download is capped alike).
inline constexpr std::uint64_t kMaxImageBytes = std::uint64_t{1} << 30;

// Streams the data of the first regular "*.AppImage" entry of a gzip-compressed tar to `write`.
// Links and other non-regular entries are skipped; the entry's name is only matched, never used as
// a path. Sparse entries (whose holes would be written out as zeros) and entries larger than
// `max_bytes`, declared or as read, are refused before or as soon as they pass it. Throws
// UpdaterError.
void unpack_image(std::span<const std::uint8_t> archive,
                  const std::function<void(const char* data, std::size_t length)>& write,
                  std::uint64_t max_bytes = kMaxImageBytes);

// Filled in by install_package for callers that want to know where the backup went.
struct InstallTrace {
  std::filesystem::path image;
  std::filesystem::path backup_dir;
  // Test seam: runs after the image was moved aside, before the new file (its argument) is
  // renamed into place.
  std::function<void(const std::filesystem::path& new_file)> before_placing;
};

// Installs a verified package over the application image. The new image is first written to a
// temporary file beside the image with the image's permission bits; then the image is moved into
// a private backup directory on the same device and the new file renamed into its place. On any
// failure the image is left (or put back) in place. Throws UpdaterError.
// `max_bytes` caps the bytes written for the new image.
void install_package(std::span<const std::uint8_t> package, const InstallEnvironment& env,
                     InstallTrace* trace = nullptr, std::uint64_t max_bytes = kMaxImageBytes);

}  // namespace quarvel::updater
