#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "check.h"
#include "harnesses.h"
#include "updater_error.h"
#include "updater_install.h"

namespace quarvel::fuzz {
namespace {

// Small enough that a fuzz run never writes much; the checks are the same at 1 GiB.
constexpr std::uint64_t kCap = 1 << 20;

std::vector<std::uint8_t> gzip(const std::uint8_t* data, std::size_t size) {
  z_stream z{};
  FUZZ_CHECK(deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) == Z_OK);
  std::vector<std::uint8_t> out(deflateBound(&z, size) + 32);
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(size);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  FUZZ_CHECK(deflate(&z, Z_FINISH) == Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace

int update_package(const std::uint8_t* data, std::size_t size) {
  // Mutating compressed bytes rarely gets past the gzip check: let the fuzzer shape the tar
  // stream itself, and keep gzip inputs (seeds made by real tools) as they are.
  const bool gzipped = size >= 3 && data[0] == 0x1F && data[1] == 0x8B && data[2] == 0x08;
  const std::vector<std::uint8_t> package =
      gzipped ? std::vector<std::uint8_t>(data, data + size) : gzip(data, size);
  FUZZ_CHECK(updater::classify_package(package) == updater::PackageKind::GzipArchive);

  std::uint64_t written = 0;
  try {
    updater::unpack_image(
        package,
        [&written](const char* bytes, std::size_t length) {
          FUZZ_CHECK(length > 0 && bytes != nullptr);
          written += length;
          FUZZ_CHECK(written <= kCap);
        },
        kCap);
  } catch (const updater::UpdaterError& e) {
    FUZZ_CHECK(std::strlen(e.what()) > 0);
  }
  return 0;
}

}  // namespace quarvel::fuzz
