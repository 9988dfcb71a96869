#include <regex>
#include <string>
#include <vector>

#include "check.h"
#include "deep_link.h"
#include "harnesses.h"
#include "opener.h"

namespace quarvel::fuzz {

// The whole input is an address: a deep link given on the command line, or an address the page
// asks the shell to open outside.
int deep_link(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  if (const auto url = shell::parse_absolute_url(text)) {
    for (char c : *url) FUZZ_CHECK(c > 0x20 && c < 0x7F);
    FUZZ_CHECK(shell::parse_absolute_url(*url) == url);  // a parsed address reads back as itself
  }
  const auto link = shell::deep_link_from_args({"quarvel-desktop", text}, {"quarvel"});
  if (link) {
    FUZZ_CHECK(link->substr(0, 8) == "quarvel:");
    FUZZ_CHECK(shell::parse_absolute_url(text) == link);
  }
  shell::DeepLinkService service;
  service.start({"quarvel-desktop", text});
  const nlohmann::json current = service.get_current();
  FUZZ_CHECK(link ? current == nlohmann::json::array({*link}) : current.is_null());

  // The opener's address check agrees with its pattern as a regular expression (on addresses
  // short enough for the regex engine), and refuses every control character.
  const bool allowed = shell::address_allowed(text);
  bool control = false;
  for (char c : text) control = control || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
  if (control) FUZZ_CHECK(!allowed);
  if (!control && text.size() <= 256) {
    static const std::regex pattern{std::string(shell::kOpenerAddressPattern)};
    FUZZ_CHECK(allowed == std::regex_match(text, pattern));
  }
  if (allowed) {
    static_cast<void>(shell::mailto_requests_attachment(text));
    for (bool wsl : {false, true}) {
      for (const shell::OpenerCommand& opener : shell::default_openers(text, wsl)) {
        FUZZ_CHECK(!opener.program.empty() && !opener.args.empty());
        // The address reaches the program whole, as its last argument, and can never be taken
        // for an option.
        FUZZ_CHECK(opener.args.back() == text && text.front() != '-');
      }
    }
  }
  return 0;
}

}  // namespace quarvel::fuzz
