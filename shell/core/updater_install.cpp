#include "updater_install.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "updater_error.h"

namespace quarvel::updater {
namespace fs = std::filesystem;
namespace {

const char kBackupPrefix[] = "desktop_current_app";
const char kBackupName[] = "current_app.AppImage";

std::string errno_text(int err) {
  return std::strerror(err);
}

std::optional<std::string> env_text(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// True when `inner` lies strictly below `outer` (both canonical).
bool is_inside(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator
    if (i == inner.end() || *i != *o) return false;
  }
  return i != inner.end();
}

// A private directory beside which the image can be renamed; removed with its contents unless
// kept (when it holds the only copy of the previous image).
class BackupDir {
 public:
  BackupDir(const std::vector<fs::path>& candidates, dev_t image_device) {
    for (const fs::path& place : candidates) {
      if (place.empty()) continue;
      std::string pattern = (place / (std::string(kBackupPrefix) + "XXXXXX")).string();
      if (mkdtemp(pattern.data()) == nullptr) continue;
      struct stat st;
      if (stat(pattern.c_str(), &st) != 0 || st.st_dev != image_device ||
          chmod(pattern.c_str(), 0700) != 0) {
        if (rmdir(pattern.c_str()) != 0) {
          // Nothing of ours is inside; an empty directory left in that place is harmless.
        }
        continue;
      }
      dir_ = pattern;
      return;
    }
    throw UpdaterError("temp directory is not on the same mount point as the app");
  }
  BackupDir(const BackupDir&) = delete;
  BackupDir& operator=(const BackupDir&) = delete;
  ~BackupDir() {
    if (keep_) return;
    // Best effort: a leftover old image in a private temporary directory is not a failure of
    // the install.
    if (unlink(file().c_str()) != 0 && errno != ENOENT) return;
    if (rmdir(dir_.c_str()) != 0) return;
  }
  const fs::path& dir() const { return dir_; }
  fs::path file() const { return dir_ / kBackupName; }
  void keep() { keep_ = true; }

 private:
  fs::path dir_;
  bool keep_ = false;
};

// The new image while it is being written: a temporary file beside the image, removed unless
// renamed into place.
class NewImageFile {
 public:
  explicit NewImageFile(const fs::path& image) {
    std::string pattern =
        (image.parent_path() / ("." + image.filename().string() + ".update-XXXXXX")).string();
    fd_ = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) {
      throw UpdaterError("failed to create the new application image beside " + image.string() +
                         ": " + errno_text(errno));
    }
    path_ = pattern;
  }
  NewImageFile(const NewImageFile&) = delete;
  NewImageFile& operator=(const NewImageFile&) = delete;
  ~NewImageFile() {
    if (fd_ >= 0 && close(fd_) != 0) {
      // The file is discarded below; a close error changes nothing.
    }
    if (!placed_ && unlink(path_.c_str()) != 0) {
      // Already gone or not removable: nothing more can be done here.
    }
  }

  void write_all(const void* data, std::size_t length) {
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
      const ssize_t n = ::write(fd_, p, length);
      if (n < 0) {
        if (errno == EINTR) continue;
        throw UpdaterError("failed to write the new application image: " + errno_text(errno));
      }
      p += n;
      length -= static_cast<std::size_t>(n);
    }
  }

  // Sets the permission bits, flushes to disk and closes.
  void finish(mode_t mode) {
    if (fchmod(fd_, mode) != 0) {
      throw UpdaterError("failed to set the permissions of the new application image: " +
                         errno_text(errno));
    }
    if (fsync(fd_) != 0)
      throw UpdaterError("failed to flush the new application image: " + errno_text(errno));
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0)
      throw UpdaterError("failed to write the new application image: " + errno_text(errno));
  }

  const fs::path& path() const { return path_; }
  void placed() { placed_ = true; }

 private:
  int fd_ = -1;
  fs::path path_;
  bool placed_ = false;
};

bool has_appimage_extension(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  const std::size_t dot = base.rfind('.');
  return dot != std::string_view::npos && dot != 0 && base.substr(dot + 1) == "AppImage";
}

struct ArchiveFree {
  void operator()(archive* a) const { archive_read_free(a); }
};

}  // namespace

InstallEnvironment InstallEnvironment::from_process() {
  InstallEnvironment env;
  env.appimage = env_text("APPIMAGE");
  env.appdir = env_text("APPDIR");
  std::error_code ec;
  env.executable = fs::read_symlink("/proc/self/exe", ec);
  if (ec) env.executable.clear();
  env.temp_dir = fs::temp_directory_path(ec);
  if (ec) env.temp_dir = "/tmp";
  if (const auto xdg = env_text("XDG_CACHE_HOME"); xdg && fs::path(*xdg).is_absolute()) {
    env.cache_dir = fs::path(*xdg);
  } else if (const auto home = env_text("HOME")) {
    env.cache_dir = fs::path(*home) / ".cache";
  }
  return env;
}

void unpack_image(std::span<const std::uint8_t> package,
                  const std::function<void(const char*, std::size_t)>& write,
                  std::uint64_t max_bytes) {
  std::unique_ptr<archive, ArchiveFree> a(archive_read_new());
  if (!a) throw UpdaterError("failed to unpack the update archive: out of memory");
  auto fail = [&](const char* what) {
    const char* detail = archive_error_string(a.get());
    throw UpdaterError(std::string("failed to unpack the update archive: ") +
                       (detail ? detail : what));
  };
  auto too_large = [max_bytes]() {
    throw UpdaterError(
        "failed to unpack the update archive: the application image is larger than the limit of " +
        std::to_string(max_bytes) + " bytes");
  };
  if (archive_read_support_filter_gzip(a.get()) != ARCHIVE_OK ||
      archive_read_support_format_tar(a.get()) != ARCHIVE_OK ||
      archive_read_open_memory(a.get(), package.data(), package.size()) != ARCHIVE_OK) {
    fail("not a gzip-compressed tar archive");
  }
  while (true) {
    archive_entry* entry = nullptr;
    const int r = archive_read_next_header(a.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) fail("unreadable entry");
    const char* name = archive_entry_pathname(entry);
    if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry) != nullptr ||
        archive_entry_symlink(entry) != nullptr || name == nullptr ||
        !has_appimage_extension(name)) {
      continue;  // the next header call skips the entry's data
    }
    // A sparse entry's apparent size can be any number of times its stored bytes: a few hundred
    // bytes of archive would write a file until the disk is full. An image is never sparse.
    const std::string entry_name = name;
    auto sparse = [&entry_name]() {
      throw UpdaterError("failed to unpack the update archive: the application image " +
                         entry_name + " is a sparse file");
    };
    if (archive_entry_sparse_count(entry) > 0) sparse();
    const bool size_set = archive_entry_size_is_set(entry) != 0;
    const la_int64_t declared = archive_entry_size(entry);
    if (size_set && (declared < 0 || static_cast<std::uint64_t>(declared) > max_bytes)) too_large();
    // Blocks as stored: a block that does not start where the previous one ended is a hole
    // (some sparse forms keep their map in the entry's data, so this is where they show).
    std::uint64_t written = 0;
    while (true) {
      const void* block = nullptr;
      std::size_t length = 0;
      la_int64_t offset = 0;
      const int rc = archive_read_data_block(a.get(), &block, &length, &offset);
      if (rc == ARCHIVE_EOF) break;
      if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) fail("unreadable entry data");
      if (offset < 0 || static_cast<std::uint64_t>(offset) != written) sparse();
      if (length > max_bytes - written) too_large();
      written += length;
      if (length > 0) write(static_cast<const char*>(block), length);
    }
    if (size_set && static_cast<std::uint64_t>(declared) != written) sparse();  // a trailing hole
    return;
  }
  throw UpdaterError("binary for the current target not found in the archive");
}

fs::path resolve_image_path(const InstallEnvironment& env) {
  if (env.executable.empty()) throw UpdaterError("the path of the running executable is unknown");
  std::error_code ec;
  const fs::path exe = fs::canonical(env.executable, ec);
  if (ec)
    throw UpdaterError("the running executable " + env.executable.string() +
                       " cannot be found: " + ec.message());
  if (env.appimage && env.appdir) {
    const fs::path appdir = fs::canonical(*env.appdir, ec);
    if (!ec && is_inside(exe, appdir)) {
      const fs::path image = fs::canonical(*env.appimage, ec);
      if (ec)
        throw UpdaterError("the application image " + *env.appimage +
                           " cannot be found: " + ec.message());
      return image;
    }
  }
  return exe;
}

PackageKind classify_package(std::span<const std::uint8_t> p) {
  if (p.size() >= 3 && p[0] == 0x1F && p[1] == 0x8B && p[2] == 0x08)
    return PackageKind::GzipArchive;
  if (p.size() >= 53 && p[0] == 0x7F && p[1] == 'E' && p[2] == 'L' && p[3] == 'F')
    return PackageKind::BareImage;
  throw UpdaterError("the update is neither an AppImage nor a compressed AppImage");
}

void install_package(std::span<const std::uint8_t> package, const InstallEnvironment& env,
                     InstallTrace* trace, std::uint64_t max_bytes) {
  const PackageKind kind = classify_package(package);
  const fs::path image = resolve_image_path(env);
  if (trace) trace->image = image;

  struct stat st;
  if (stat(image.c_str(), &st) != 0) {
    throw UpdaterError("the application image " + image.string() +
                       " cannot be read: " + errno_text(errno));
  }
  if (!S_ISREG(st.st_mode))
    throw UpdaterError("the application image " + image.string() + " is not a regular file");
  const mode_t mode = st.st_mode & 07777;

  std::vector<fs::path> places{env.temp_dir};
  if (env.cache_dir) places.push_back(*env.cache_dir);
  places.push_back(image.parent_path());
  BackupDir backup(places, st.st_dev);
  if (trace) trace->backup_dir = backup.dir();

  // Everything that can fail slowly happens before the image is touched.
  NewImageFile fresh(image);
  if (kind == PackageKind::BareImage) {
    if (package.size() > max_bytes) {
      throw UpdaterError("the application image is larger than the limit of " +
                         std::to_string(max_bytes) + " bytes");
    }
    fresh.write_all(package.data(), package.size());
  } else {
    unpack_image(
        package, [&fresh](const char* data, std::size_t length) { fresh.write_all(data, length); },
        max_bytes);
  }
  fresh.finish(mode);

  if (rename(image.c_str(), backup.file().c_str()) != 0) {
    throw UpdaterError("failed to move the application image aside: " + errno_text(errno));
  }
  if (trace && trace->before_placing) trace->before_placing(fresh.path());
  if (rename(fresh.path().c_str(), image.c_str()) != 0) {
    const int err = errno;
    if (rename(backup.file().c_str(), image.c_str()) != 0) {
      const int back_err = errno;
      backup.keep();
      throw UpdaterError("failed to put the new application image in place: " + errno_text(err) +
                         "; the previous image could not be moved back and remains at " +
                         backup.file().string() + ": " + errno_text(back_err));
    }
    throw UpdaterError("failed to put the new application image in place: " + errno_text(err));
  }
  fresh.placed();

  // Make the rename durable; a failure here does not undo a completed install.
  const int dir_fd = open(image.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    // The new image is in place; only the durability of the directory entry is at stake.
    const bool synced = fsync(dir_fd) == 0;
    const bool closed = close(dir_fd) == 0;
    static_cast<void>(synced && closed);
  }
}

}  // namespace quarvel::updater
