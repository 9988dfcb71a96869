/*
 * Compresses a handful of literal files with Brotli and hands them out as one asset table. The
 * first call to fixture_assets() does the work through build(); later calls reuse the same
 * function-local statics, whose initialization C++ makes thread-safe.
 */
#include "fixture_assets.h"

#include <brotli/encode.h>

#include <string>
#include <vector>

#include "check.h"

namespace quarvel::fuzz {
namespace {

struct Stored {
  std::string path;
  std::string compressed;
  // Set by hand for the corrupt entry, so it need not match what `compressed` decodes to.
  std::size_t plain_size;
};

std::vector<Stored> build() {
  const std::pair<std::string, std::string> files[] = {
      {"/assets/app.js", "export const answer = 42;\n"},
      {"/broken.css", ""},  // its stream is replaced below
      {"/docs/index.html", "<p>docs</p>"},
      {"/favicon.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"},
      {"/index.html", "<!DOCTYPE html><html><body>entry</body></html>"},
      {"/mobile-privacy-policy.html", "<!-- policy --><p>policy</p>"},
      {"/version.json", "{\"version\":\"v1.0.0\"}"},
  };
  std::vector<Stored> out;
  for (const auto& [path, plain] : files) {
    std::string compressed(BrotliEncoderMaxCompressedSize(plain.size()) + 16, '\0');
    // Passed in as the buffer's capacity and overwritten with the length written, which the resize
    // below trims to.
    std::size_t size = compressed.size();
    FUZZ_CHECK(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                                     reinterpret_cast<const std::uint8_t*>(plain.data()), &size,
                                     reinterpret_cast<std::uint8_t*>(compressed.data())));
    compressed.resize(size);
    if (path == "/broken.css") compressed = "not brotli";
    // The corrupt entry claims 12 plain bytes, where its empty source text would give 0.
    out.push_back({path, compressed, path == "/broken.css" ? 12 : plain.size()});
  }
  return out;
}

}  // namespace

const shell::EmbeddedAssetTable& fixture_assets() {
  // Must outlive `entries`, which hold raw pointers into these strings; changing or reallocating
  // the vector later would leave them dangling.
  static const std::vector<Stored> stored = build();
  static const std::vector<shell::EmbeddedAsset> entries = [] {
    std::vector<shell::EmbeddedAsset> e;
    for (const Stored& s : stored)
      e.push_back({s.path, reinterpret_cast<const unsigned char*>(s.compressed.data()),
                   s.compressed.size(), s.plain_size});
    return e;
  }();
  static const shell::EmbeddedAssetTable table(entries);
  FUZZ_CHECK(table.is_valid());
  return table;
}

}  // namespace quarvel::fuzz
