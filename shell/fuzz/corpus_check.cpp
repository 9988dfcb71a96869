// Runs every file of the fuzz corpora once through its harness:
//   shell_fuzz_corpus_check <corpus root>
// The root holds one directory per harness (named as in kHarnesses). A broken invariant or a
// memory fault ends the run; a missing or empty corpus, or a corpus without a harness, fails it.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "harnesses.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus root>\n", argv[0]);
    return 2;
  }
  int failures = 0;
  for (const quarvel::fuzz::Harness& harness : quarvel::fuzz::kHarnesses) {
    const fs::path dir = fs::path(argv[1]) / std::string(harness.name);
    std::error_code ec;
    std::vector<fs::path> files;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->is_regular_file()) files.push_back(it->path());
    }
    if (ec || files.empty()) {
      std::fprintf(stderr, "%s: no corpus files in %s\n", std::string(harness.name).c_str(),
                   dir.c_str());
      ++failures;
      continue;
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
      std::ifstream in(file, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
      if (!in.good() && !in.eof()) {
        std::fprintf(stderr, "%s: cannot read\n", file.c_str());
        ++failures;
        continue;
      }
      std::fprintf(stderr, "%s\n",
                   file.c_str());  // the last name printed is the culprit of a crash
      harness.run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    std::printf("%s: %zu corpus files passed\n", std::string(harness.name).c_str(), files.size());
  }
  // A corpus whose harness is gone (or was never listed) would otherwise be skipped unnoticed.
  std::error_code ec;
  for (fs::directory_iterator it(argv[1], ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_directory()) continue;
    const std::string name = it->path().filename().string();
    if (std::none_of(std::begin(quarvel::fuzz::kHarnesses), std::end(quarvel::fuzz::kHarnesses),
                     [&](const quarvel::fuzz::Harness& h) { return h.name == name; })) {
      std::fprintf(stderr, "%s: a corpus without a harness\n", name.c_str());
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
