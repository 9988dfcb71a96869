/*
 * Runs install_package and resolve_image_path against a small directory tree with update packages
 * built in memory. Packages come from two sources: make_tar_gz lets libarchive write ordinary
 * entries, while tar_block, padded, base256 and gzip put together streams block by block for the
 * sizes and sparse maps a test wants to state itself. The fixture writes the old image and fills
 * env_; a test then adjusts env_ or an InstallTrace, and install_error turns the outcome into text
 * to compare. Afterwards the image, its mode and the surrounding directories are read back from
 * disk. A derived fixture repeats the replacement with a second device.
 */
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include "updater_error.h"
#include "updater_install.h"
#include "updater_test_support.h"

namespace quarvel::updater {
namespace {

using namespace testing;

// One member for make_tar_gz. The tests fill it by aggregate initialisation, so the field order
// matters: {File, name, data, 0755, {{0, 4096}}} sets all five fields, and a shorter list leaves
// mode at 0600 and the regions empty.
struct TarEntry {
  enum Type { File, Symlink, Hardlink, Directory, Fifo } type;
  std::string name;
  std::string data;  // file contents or link target
  int mode = 0600;
  // For a sparse file, data still holds the full apparent content; the regions only say which
  // ranges of it are stored.
  std::vector<std::pair<la_int64_t, la_int64_t>> data_regions = {};  // offset, length: sparse
};

// Write callback for libarchive; out is the client pointer handed to archive_write_open, here a
// std::string. Returning the full length reports the whole block as consumed.
la_ssize_t append_to_string(archive*, void* out, const void* data, size_t length) {
  static_cast<std::string*>(out)->append(static_cast<const char*>(data), length);
  return static_cast<la_ssize_t>(length);
}

// Writes the members in the order given, since the tests depend on which entry comes first. Throws
// std::runtime_error when libarchive refuses a step, so a package that could not be built fails
// the test instead of counting as a refused one.
std::string make_tar_gz(const std::vector<TarEntry>& entries) {
  std::string out;
  archive* a = archive_write_new();
  // The restricted pax format writes plain ustar headers and adds extension records only for
  // entries that need them, such as one with a sparse map.
  if (archive_write_add_filter_gzip(a) != ARCHIVE_OK ||
      archive_write_set_format_pax_restricted(a) != ARCHIVE_OK ||
      archive_write_open(a, &out, nullptr, append_to_string, nullptr) != ARCHIVE_OK) {
    throw std::runtime_error("cannot start a tar.gz");
  }
  for (const TarEntry& t : entries) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, t.name.c_str());
    archive_entry_set_perm(e, t.mode);
    switch (t.type) {
      case TarEntry::File:
        archive_entry_set_filetype(e, AE_IFREG);
        // Tar stores the size ahead of the contents, so it has to be known before the header is
        // written. For a sparse entry this is the apparent size.
        archive_entry_set_size(e, static_cast<la_int64_t>(t.data.size()));
        // What no region covers is a hole: {0, 4096} in a file of 65536 bytes leaves 4096 to 65535
        // out of the archive.
        for (const auto& [offset, length] : t.data_regions)
          archive_entry_sparse_add_entry(e, offset, length);
        break;
      case TarEntry::Symlink:
        archive_entry_set_filetype(e, AE_IFLNK);
        archive_entry_set_symlink(e, t.data.c_str());
        break;
      case TarEntry::Hardlink:
        // A hard link has no file type of its own. It is a regular-file entry with a link target
        // and no data, so a reader that looks at the file type alone would take it for a file.
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_hardlink(e, t.data.c_str());
        archive_entry_set_size(e, 0);
        break;
      case TarEntry::Directory:
        archive_entry_set_filetype(e, AE_IFDIR);
        break;
      case TarEntry::Fifo:
        archive_entry_set_filetype(e, AE_IFIFO);
        break;
    }
    if (archive_write_header(a, e) != ARCHIVE_OK) throw std::runtime_error(archive_error_string(a));
    // For links, data is the target and has already gone into the header; only File entries are
    // followed by contents.
    if (t.type == TarEntry::File && archive_write_data(a, t.data.data(), t.data.size()) < 0) {
      throw std::runtime_error(archive_error_string(a));
    }
    archive_entry_free(e);
  }
  // Closing writes the end-of-archive blocks and the gzip trailer, so `out` is complete only after
  // this.
  if (archive_write_close(a) != ARCHIVE_OK) throw std::runtime_error("cannot finish a tar.gz");
  archive_write_free(a);
  return out;
}

// Compresses `data` as it is (no tar framing): for tar streams written by hand.
std::string gzip(const std::string& data) {
  std::string out;
  archive* a = archive_write_new();
  archive_entry* e = archive_entry_new();
  // The raw format takes one regular-file entry and writes nothing but its contents. The entry is
  // needed because libarchive wants a header before data; its name does not reach the output.
  archive_entry_set_pathname(e, "raw");
  archive_entry_set_filetype(e, AE_IFREG);
  // A last block of one byte turns off the padding of the final output block. With padding, the
  // package in the sparse test would be far above the 400 bytes it allows.
  if (archive_write_add_filter_gzip(a) != ARCHIVE_OK ||
      archive_write_set_format_raw(a) != ARCHIVE_OK ||
      archive_write_set_bytes_in_last_block(a, 1) != ARCHIVE_OK ||
      archive_write_open(a, &out, nullptr, append_to_string, nullptr) != ARCHIVE_OK ||
      archive_write_header(a, e) != ARCHIVE_OK ||
      archive_write_data(a, data.data(), data.size()) < 0 || archive_write_close(a) != ARCHIVE_OK) {
    throw std::runtime_error(archive_error_string(a));
  }
  archive_entry_free(e);
  archive_write_free(a);
  return out;
}

// One 512-byte tar header block; `edit` fills in what the type needs before the checksum.
std::string tar_block(const std::string& name, char type, std::uint64_t size,
                      const std::function<void(std::string&)>& edit = {}) {
  // The block starts as zeros, so a field not written below reads as empty.
  std::string b(512, '\0');
  // Writes width - 1 octal digits with leading zeros, and snprintf adds the NUL that fills the
  // field. A size of 512 in a field of 12 becomes 00000001000.
  auto octal = [&b](std::size_t at, std::size_t width, std::uint64_t value) {
    std::snprintf(b.data() + at, width, "%0*llo", static_cast<int>(width - 1),
                  static_cast<unsigned long long>(value));
  };
  // Replaces as many bytes as it inserts, which keeps the block at 512. The name field has 100
  // bytes; a longer name would run into the mode.
  b.replace(0, name.size(), name);
  // Fixed ustar positions: mode, user id, group id, then size and modification time in the two
  // wider fields.
  octal(100, 8, 0755);
  octal(108, 8, 0);
  octal(116, 8, 0);
  octal(124, 12, size);
  octal(136, 12, 0);
  b[156] = type;
  // The length of 8 is explicit because the text contains a NUL, where the constructor would
  // otherwise stop. The literal is in two pieces so that the zeros of the version are not read as
  // part of the octal escape.
  b.replace(257, 8,
            std::string("ustar\0"
                        "00",
                        8));
  if (edit) edit(b);
  // The tar checksum is the sum of all header bytes with its own field counted as eight spaces, so
  // the field is blanked first. Summing as unsigned char keeps a byte such as the 0x80 set by
  // base256 from counting as negative.
  b.replace(148, 8, "        ");
  unsigned sum = 0;
  for (unsigned char c : b) sum += c;
  // Six digits always suffice, as 512 * 255 = 130560 is below octal 1000000. The NUL lands at 154
  // and the space goes after it at 155.
  std::snprintf(b.data() + 148, 8, "%06o", sum);
  b[155] = ' ';
  return b;
}

// Tar contents fill whole blocks: 1 byte grows to 512, while 512 bytes and an empty string stay as
// they are.
std::string padded(std::string data) {
  data.resize((data.size() + 511) / 512 * 512, '\0');
  return data;
}

// A tar number too large for octal digits: base-256, as GNU tar writes it.
void base256(std::string& b, std::size_t at, std::size_t width, std::uint64_t value) {
  // The set top bit tells a reader to take the field as binary instead of octal text. Eleven octal
  // digits end just below 8 GiB, short of the 100 GiB used in the sparse test.
  b[at] = static_cast<char>(0x80);
  for (std::size_t i = 0; i < width - 1; ++i)
    b[at + width - 1 - i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

// Sorted because directory_iterator gives no defined order. Comparing the complete list shows
// stray files as well as missing ones.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

fs::perms mode_of(const fs::path& p) {
  return fs::status(p).permissions();
}

// A mounted image's layout: the image app/Quarvel.AppImage (0755), the running executable inside
// APPDIR mnt/, and private temporary and cache directories.
class UpdaterInstall : public ::testing::Test {
 protected:
  // Sets up the case in which the image is replaced: APPIMAGE names it and the executable lies
  // below APPDIR. Tests that need another case change env_ before they install.
  void SetUp() override {
    fs::create_directories(root_.path() / "app");
    fs::create_directories(root_.path() / "mnt" / "usr" / "bin");
    fs::create_directories(root_.path() / "tmp");
    fs::create_directories(root_.path() / "cache");
    image_ = root_.path() / "app" / "Quarvel.AppImage";
    // Seed 1 belongs to the old image alone, so comparing contents tells it from the new packages.
    old_image_ = sample_bytes(4096, 1, true);
    write_file(image_, old_image_, fs::perms(0755));
    const fs::path exe = root_.path() / "mnt" / "usr" / "bin" / "quarvel-desktop";
    write_file(exe, "mounted", fs::perms(0755));
    env_.appimage = image_.string();
    env_.appdir = (root_.path() / "mnt").string();
    env_.executable = exe;
    env_.temp_dir = root_.path() / "tmp";
    env_.cache_dir = root_.path() / "cache";
  }

  // Installs with the current env_ and returns "" on success or the text of the UpdaterError.
  // Other exceptions pass through and fail the test, so they cannot be mistaken for a refusal. A
  // test passes trace to see the chosen paths or to set before_placing, and max_bytes to lower the
  // size limit.
  std::string install_error(const std::string& package, InstallTrace* trace = nullptr,
                            std::uint64_t max_bytes = kMaxImageBytes) {
    try {
      install_package(bytes_of(package), env_, trace, max_bytes);
      return "";
    } catch (const UpdaterError& e) {
      return e.what();
    }
  }

  // The image is still the old one and nothing else was left behind.
  void expect_untouched() {
    EXPECT_EQ(read_file(image_), old_image_);
    // This is the mode from SetUp, so the helper suits only tests that have not changed it.
    EXPECT_EQ(mode_of(image_), fs::perms(0755));
    expect_clean();
  }

  // Looks at the directories instead of trace.backup_dir, so leftovers from a place that was tried
  // and given up show as well. It expects the image to be alone in app/, which rules it out for
  // tests that put another file there.
  void expect_clean() {
    EXPECT_EQ(names_in(root_.path() / "app"), std::vector<std::string>{"Quarvel.AppImage"});
    EXPECT_TRUE(fs::is_empty(root_.path() / "tmp"));
    EXPECT_TRUE(fs::is_empty(root_.path() / "cache"));
  }

  // Removes the whole tree at the end, including a backup that a test leaves behind on purpose.
  TempDir root_;
  fs::path image_;
  std::string old_image_;
  InstallEnvironment env_;
};

TEST_F(UpdaterInstall, BareImageReplacesTheImageKeepingItsModeAndLeavesNoBackup) {
  const std::string fresh = sample_bytes(300'000, 2, true);
  InstallTrace trace;
  EXPECT_EQ(install_error(fresh, &trace), "");
  // The trace holds the resolved path, which differs from image_ when the temporary directory is
  // itself reached through a link.
  EXPECT_EQ(trace.image, fs::canonical(image_));
  // temp_dir is the first choice for the backup while it shares the image's device; the
  // UpdaterInstallDevices tests cover the other places.
  EXPECT_EQ(trace.backup_dir.parent_path(), root_.path() / "tmp");
  // rfind at position 0 is a prefix test; the rest of the directory name is left open.
  EXPECT_EQ(trace.backup_dir.filename().string().rfind("desktop_current_app", 0), 0u);
  EXPECT_FALSE(fs::exists(trace.backup_dir));
  EXPECT_EQ(read_file(image_), fresh);
  EXPECT_EQ(mode_of(image_), fs::perms(0755));
  expect_clean();
}

TEST_F(UpdaterInstall, ModeBitsOfTheImageAreRestoredWhateverTheyWere) {
  // Differs from the 0755 of the fixture, so a mode fixed in the installer would not pass.
  fs::permissions(image_, fs::perms(0750));
  EXPECT_EQ(install_error(sample_bytes(1000, 3, true)), "");
  EXPECT_EQ(mode_of(image_), fs::perms(0750));
}

TEST_F(UpdaterInstall, ArchiveInstallsTheFirstRegularAppImageEntryOnlyOntoTheImage) {
  const std::string fresh = sample_bytes(200'000, 4, true);
  // The first five entries have to be passed over: three have the extension but are not plain
  // files, and two are files without it. The sixth is the one to install, and only its contents
  // count, not its path or mode. The last one would show if the search did not stop at the first
  // match.
  const std::string package = make_tar_gz({
      {TarEntry::Directory, "dir.AppImage", ""},
      {TarEntry::Symlink, "link.AppImage", "/etc/passwd"},
      {TarEntry::Hardlink, "hard.AppImage", "README"},
      {TarEntry::File, "README", "read me"},
      {TarEntry::File, ".AppImage", "no stem, so no extension"},
      {TarEntry::File, "../../escape/Quarvel.AppImage", fresh, 0600},
      {TarEntry::File, "later.AppImage", "not the first"},
  });
  InstallTrace trace;
  EXPECT_EQ(install_error(package, &trace), "");
  EXPECT_EQ(read_file(image_), fresh);
  EXPECT_EQ(mode_of(image_), fs::perms(0755));  // the image's mode, not the entry's 0600
  EXPECT_FALSE(fs::exists(trace.backup_dir));
  // Seen from app/ or tmp/, ../../escape is a sibling of the test root, so a file unpacked under
  // its own name would land here.
  EXPECT_FALSE(fs::exists(root_.path().parent_path() / "escape"));
  expect_clean();
}

TEST_F(UpdaterInstall, ArchivesWhoseOnlyAppImagesAreLinksOrSpecialFilesInstallNothing) {
  // The archive itself is valid, so the result is a missing binary and the text lacks the "failed
  // to unpack" prefix. Quarvel.AppImage.sig is a regular file, but its extension is .sig.
  const std::string package = make_tar_gz({
      {TarEntry::Symlink, "link.AppImage", "/etc/passwd"},
      {TarEntry::Hardlink, "hard.AppImage", "README"},
      {TarEntry::Directory, "dir.AppImage", ""},
      {TarEntry::Fifo, "fifo.AppImage", ""},
      {TarEntry::File, "README", "read me"},
      {TarEntry::File, "Quarvel.AppImage.sig", "a file with another extension"},
  });
  EXPECT_EQ(install_error(package), "binary for the current target not found in the archive");
  expect_untouched();
}

TEST_F(UpdaterInstall, PackagesThatAreNeitherImageNorArchiveChangeNothing) {
  // The first bytes alone do not decide. The 52-byte row starts with the ELF magic and is still
  // refused, and so is a gzip magic with nothing behind it or with a third byte other than 8, the
  // number of the deflate method.
  const std::pair<const char*, std::string> rows[] = {
      {"text", "hello"},
      {"empty", ""},
      {"short ELF", sample_bytes(52, 5, true)},
      {"gzip magic only", "\x1f\x8b"},
      {"deflate-less gzip", std::string("\x1f\x8b\x07", 3) + sample_bytes(100, 6)},
  };
  for (const auto& [name, package] : rows) {
    SCOPED_TRACE(name);
    InstallTrace trace;
    EXPECT_EQ(install_error(package, &trace),
              "the update is neither an AppImage nor a compressed AppImage");
    EXPECT_TRUE(trace.backup_dir.empty());  // no backup directory was even made
    expect_untouched();
  }
}

TEST_F(UpdaterInstall, CorruptArchivesFailAndKeepTheImage) {
  std::string truncated =
      make_tar_gz({{TarEntry::File, "Quarvel.AppImage", sample_bytes(500'000, 8, true)}});
  // Pseudo-random bytes hardly compress, so half the package still holds an intact tar header and
  // then breaks off inside the contents.
  truncated.resize(truncated.size() / 2);
  // With 8 as the third byte this passes for gzip, so it is taken as an archive and fails during
  // unpacking, unlike the row with 7 in the previous test.
  const std::string garbage = std::string("\x1f\x8b\x08", 3) + sample_bytes(1000, 9);
  for (const std::string& package : {truncated, garbage}) {
    const std::string error = install_error(package);
    // Only the prefix is fixed, because the two packages may break in different ways.
    EXPECT_EQ(error.rfind("failed to unpack the update archive: ", 0), 0u) << error;
    expect_untouched();
  }
}

// A sparse entry declares an apparent size far beyond its stored bytes; unpacked naively, a few
// hundred bytes of archive write out holes until the disk is full.
TEST_F(UpdaterInstall, SparseAndOversizedImagesAreRefusedBeforeTheyAreWritten) {
  // 107374182400 bytes, a hundred times the default limit of 1073741824 that appears in the
  // messages below.
  constexpr std::uint64_t k100GiB = std::uint64_t{100} << 30;
  // Old GNU sparse member: 512 stored bytes at offset 0, apparent size 100 GiB.
  const std::string gnu_sparse =
      gzip(tar_block("Quarvel.AppImage", 'S', 512,
                     [&](std::string& b) {
                       // The fields from 386 on have their sparse meaning only in a GNU header, so
                       // the POSIX magic is replaced by the GNU one.
                       b.replace(257, 8, std::string("ustar  \0", 8));
                       std::snprintf(b.data() + 386, 12, "%011o", 0);    // first region: offset
                       std::snprintf(b.data() + 398, 12, "%011o", 512);  // and length
                       base256(b, 483, 12, k100GiB);                     // real size
                     }) +
           std::string(512, 'x') + std::string(1024, '\0'));
  EXPECT_LT(gnu_sparse.size(), 400u);
  // PAX sparse member (the map travels in the entry's data): 4 KiB of data, then a hole.
  const std::string pax_sparse = make_tar_gz(
      {{TarEntry::File, "Quarvel.AppImage", sample_bytes(65536, 21, true), 0755, {{0, 4096}}}});
  // A PAX size record of 100 GiB over a one-byte member.
  const std::string record = " size=" + std::to_string(k100GiB) + "\n";
  // A pax record starts with its own total length, those digits included. Here record has 6 + 12 +
  // 1 = 19 characters, so the length is 21 and the text begins "21 size=". Adding 2 is right only
  // while the total has two digits, which the next line checks.
  const std::string pax_record = std::to_string(record.size() + 2) + record;
  ASSERT_EQ(pax_record.size(), record.size() + 2);
  // A header of type x describes the member after it, so its size record overrides the size of 1
  // in that member's own header.
  const std::string pax_oversized =
      gzip(tar_block("PaxHeader/Quarvel.AppImage", 'x', pax_record.size()) + padded(pax_record) +
           tar_block("Quarvel.AppImage", '0', 1) + padded("x") + std::string(1024, '\0'));

  struct Row {
    const char* name;
    std::string package;
    std::uint64_t cap;
    std::string error;
  };
  // At 1000 bytes this is one too many for the cap of 999. The refusal carries the unpacking
  // prefix when the image comes in an archive and lacks it when it comes bare.
  const std::string image = sample_bytes(1000, 22, true);
  const Row rows[] = {
      {"GNU sparse", gnu_sparse, kMaxImageBytes,
       "failed to unpack the update archive: the application image Quarvel.AppImage is a sparse file"},
      {"PAX sparse", pax_sparse, kMaxImageBytes,
       "failed to unpack the update archive: the application image Quarvel.AppImage is a sparse file"},
      {"declared size over the cap", pax_oversized, kMaxImageBytes,
       "failed to unpack the update archive: the application image is larger than the limit of 1073741824 bytes"},
      {"one byte over a small cap", make_tar_gz({{TarEntry::File, "Quarvel.AppImage", image}}), 999,
       "failed to unpack the update archive: the application image is larger than the limit of 999 bytes"},
      {"bare image over a small cap", image, 999,
       "the application image is larger than the limit of 999 bytes"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(install_error(r.package, nullptr, r.cap), r.error);
    expect_untouched();
  }
  // Exactly at the cap is fine.
  EXPECT_EQ(
      install_error(make_tar_gz({{TarEntry::File, "Quarvel.AppImage", image}}), nullptr, 1000), "");
  // The limit is inclusive: the same 1000 bytes pass at a cap of 1000. This has to stay after the
  // loop, because expect_untouched needs the old image in place.
  EXPECT_EQ(read_file(image_), image);
}

TEST_F(UpdaterInstall, AFailedPlacementPutsThePreviousImageBack) {
  InstallTrace trace;
  // The hook gets the path of the new file at a point where the old image has already been moved
  // to the backup. Removing the file there makes the placement fail while there is something to
  // put back.
  trace.before_placing = [](const fs::path& new_file) { fs::remove(new_file); };
  EXPECT_EQ(install_error(sample_bytes(3000, 15, true), &trace),
            "failed to put the new application image in place: No such file or directory");
  EXPECT_FALSE(fs::exists(trace.backup_dir));
  expect_untouched();
}

TEST_F(UpdaterInstall, APreviousImageThatCannotBeMovedBackStaysInTheBackup) {
  InstallTrace trace;
  // Blocks both directions: the new file is gone, and a regular file cannot be renamed onto a
  // directory. Creating the directory works only because the old image has already left that path.
  trace.before_placing = [this](const fs::path& new_file) {
    fs::remove(new_file);
    fs::create_directories(image_ / "occupied");  // the path is taken by a non-empty directory
  };
  const std::string error = install_error(sample_bytes(3000, 16, true), &trace);
  const fs::path kept = trace.backup_dir / "current_app.AppImage";
  EXPECT_EQ(error.rfind("failed to put the new application image in place: ", 0), 0u) << error;
  EXPECT_NE(
      error.find("the previous image could not be moved back and remains at " + kept.string()),
      std::string::npos)
      << error;
  // The backup now holds the only copy of the old image, so here the directory must outlive the
  // failed installation. Mode 0700 limits it to its owner.
  EXPECT_EQ(read_file(kept), old_image_);
  EXPECT_EQ(fs::status(trace.backup_dir).permissions(), fs::perms(0700));
}

TEST_F(UpdaterInstall, ImageIsAppImageOnlyWhenTheExecutableRunsInsideAppDir) {
  const fs::path outside_exe = root_.path() / "quarvel-desktop";
  write_file(outside_exe, "plain build", fs::perms(0755));
  // The directory exists so that its row tests another mount and not a missing path.
  fs::create_directories(root_.path() / "mnt-other");
  struct Row {
    const char* name;
    std::optional<std::string> appimage, appdir;
    fs::path exe;
    fs::path expected;
  };
  const std::string mnt = (root_.path() / "mnt").string();
  // The image is the result only when both variables are set and the executable lies below APPDIR
  // by whole path components; otherwise it is the executable. The prefix row cuts one letter off,
  // and .../mn is a string prefix of .../mnt/usr/bin/quarvel-desktop but not a parent directory of
  // it.
  const Row rows[] = {
      {"inside APPDIR", image_.string(), mnt, env_.executable, image_},
      {"inside APPDIR given with a trailing slash", image_.string(), mnt + "/", env_.executable,
       image_},
      {"APPIMAGE inherited from another program", image_.string(), mnt, outside_exe, outside_exe},
      {"APPDIR only shares a name prefix", image_.string(), mnt.substr(0, mnt.size() - 1),
       env_.executable, env_.executable},
      {"APPDIR of another mount", image_.string(), (root_.path() / "mnt-other").string(),
       env_.executable, env_.executable},
      {"no APPDIR", image_.string(), std::nullopt, env_.executable, env_.executable},
      {"no APPIMAGE", std::nullopt, mnt, outside_exe, outside_exe},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    InstallEnvironment env = env_;
    env.appimage = r.appimage;
    env.appdir = r.appdir;
    env.executable = r.exe;
    EXPECT_EQ(resolve_image_path(env), fs::canonical(r.expected));
  }
}

TEST_F(UpdaterInstall, WithoutTrustedAppImageTheRunningExecutableIsReplaced) {
  const fs::path exe = root_.path() / "app" / "quarvel-desktop";
  write_file(exe, sample_bytes(2000, 10, true), fs::perms(0755));
  env_.executable = exe;  // not inside APPDIR, so APPIMAGE is not trusted
  const std::string fresh = sample_bytes(3000, 11, true);
  EXPECT_EQ(install_error(fresh), "");
  EXPECT_EQ(read_file(exe), fresh);
  // APPIMAGE still names this file, so its old content shows that the variable was not followed.
  EXPECT_EQ(read_file(image_), old_image_);
}

// A second device: /dev/shm is a tmpfs on these machines. The test is skipped where it is not.
class UpdaterInstallDevices : public UpdaterInstall {
 protected:
  void SetUp() override {
    UpdaterInstall::SetUp();
    // st_dev identifies the file system. A rename cannot cross from one to another, so the
    // fallback can be exercised only with two real devices.
    struct stat shm, here;
    if (stat("/dev/shm", &shm) != 0 || stat(root_.path().c_str(), &here) != 0 ||
        shm.st_dev == here.st_dev) {
      // GTEST_SKIP returns from SetUp and googletest then leaves out the test body, so the tests
      // can use other_device_ without a null check.
      GTEST_SKIP() << "/dev/shm is not a separate device here";
    }
    other_device_ = std::make_unique<TempDir>("/dev/shm");
  }
  std::unique_ptr<TempDir> other_device_;
};

TEST_F(UpdaterInstallDevices, TempDirOnAnotherDeviceFallsBackToTheCacheDir) {
  // cache_dir stays on the image's device and is the next place tried.
  env_.temp_dir = other_device_->path();
  InstallTrace trace;
  const std::string fresh = sample_bytes(5000, 12, true);
  EXPECT_EQ(install_error(fresh, &trace), "");
  EXPECT_EQ(trace.backup_dir.parent_path(), root_.path() / "cache");
  EXPECT_EQ(read_file(image_), fresh);
  EXPECT_TRUE(fs::is_empty(other_device_->path()));  // the refused place was cleaned up
  expect_clean();
}

TEST_F(UpdaterInstallDevices, TempAndCacheDirsOnAnotherDeviceFallBackBesideTheImage) {
  env_.temp_dir = other_device_->path();
  env_.cache_dir = other_device_->path();
  InstallTrace trace;
  const std::string fresh = sample_bytes(5000, 13, true);
  EXPECT_EQ(install_error(fresh, &trace), "");
  // This place derives from the resolved image path, hence canonical; the temp and cache places
  // are compared as env_ gives them.
  EXPECT_EQ(trace.backup_dir.parent_path(), fs::canonical(root_.path() / "app"));
  EXPECT_EQ(read_file(image_), fresh);
  EXPECT_TRUE(fs::is_empty(other_device_->path()));
  expect_clean();
}

TEST_F(UpdaterInstallDevices, TheDeviceComparedIsTheImagesOwn) {
  // The image on the second device: temp and cache (first device) are refused and its own
  // directory holds the backup.
  const fs::path image = other_device_->path() / "Quarvel.AppImage";
  write_file(image, old_image_, fs::perms(0755));
  // The executable stays below APPDIR on the first device. Comparing with its device instead of
  // the image's would accept tmp/ and fail the check of the backup's parent.
  env_.appimage = image.string();
  InstallTrace trace;
  const std::string fresh = sample_bytes(5000, 14, true);
  EXPECT_EQ(install_error(fresh, &trace), "");
  EXPECT_EQ(trace.backup_dir.parent_path(), other_device_->path());
  EXPECT_EQ(read_file(image), fresh);
  EXPECT_EQ(names_in(other_device_->path()), std::vector<std::string>{"Quarvel.AppImage"});
  EXPECT_TRUE(fs::is_empty(root_.path() / "tmp"));
  EXPECT_TRUE(fs::is_empty(root_.path() / "cache"));
}

}  // namespace
}  // namespace quarvel::updater
