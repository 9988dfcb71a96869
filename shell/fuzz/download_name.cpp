#include <set>
#include <string>

#include "check.h"
#include "download_target.h"
#include "harnesses.h"

namespace quarvel::fuzz {
namespace {

// What every name the shell saves under must be.
void check_name(const std::string& name) {
  FUZZ_CHECK(!name.empty() && name.size() <= 255);
  FUZZ_CHECK(name != "." && name != "..");
  FUZZ_CHECK(name.front() != '.' && name.front() != ' ');  // never hidden
  FUZZ_CHECK(name.find_first_of("/\\") == std::string::npos);
  for (char c : name) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
  FUZZ_CHECK(strictly_utf8(name));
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
