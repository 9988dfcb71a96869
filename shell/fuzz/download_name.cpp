#include <set>
#include <string>

#include "check.h"
#include "download_target.h"
#include "harnesses.h"

namespace quarvel::fuzz {
namespace {

bool valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const std::size_t n = b < 0x80                 ? 1
                          : b >= 0xC2 && b <= 0xDF ? 2
                          : b >= 0xE0 && b <= 0xEF ? 3
                          : b >= 0xF0 && b <= 0xF4 ? 4
                                                   : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// What every name the shell saves under must be.
void check_name(const std::string& name) {
  FUZZ_CHECK(!name.empty() && name.size() <= 255);
  FUZZ_CHECK(name != "." && name != "..");
  FUZZ_CHECK(name.front() != '.' && name.front() != ' ');  // never hidden
  FUZZ_CHECK(name.find_first_of("/\\") == std::string::npos);
  for (char c : name) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
  FUZZ_CHECK(valid_utf8(name));
}

}  // namespace

// The whole input is the name the page suggests.
int download_name(const std::uint8_t* data, std::size_t size) {
  const std::string_view suggested(reinterpret_cast<const char*>(data), size);
  const std::string name = shell::safe_download_name(suggested);
  check_name(name);
  // A safe name stays as it is.
  FUZZ_CHECK(shell::safe_download_name(name) == name);

  // With the name and its first numbered forms taken, the next free one is still a safe name in
  // the same folder.
  std::set<std::string> taken = {"/d/" + name};
  const auto exists = [&](const std::string& p) { return taken.count(p) > 0; };
  for (int i = 0; i < 3; ++i) {
    const auto path = shell::free_download_path("/d", name, exists);
    FUZZ_CHECK(path && path->substr(0, 3) == "/d/");
    check_name(path->substr(3));
    FUZZ_CHECK(taken.insert(*path).second);
  }
  return 0;
}

}  // namespace quarvel::fuzz
