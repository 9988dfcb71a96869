// The deep-link receiver: a `quarvel` link given as the only command-line argument becomes the
// current link list, which the page reads with "plugin:deep-link|get_current" and which is also
// sent as the event "deep-link://new-url".
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel::shell {

inline constexpr std::string_view kDeepLinkNewUrlEvent = "deep-link://new-url";

// The process's arguments as it received them (program name first), from /proc/self/cmdline;
// empty when that cannot be read.
std::vector<std::string> current_process_args();

// Parses `text` as an absolute URL and returns its serialised form (the scheme in lower case, the
// rest as given), or nullopt when it is not one. Accepted: a scheme (a letter, then letters,
// digits, "+", "-" or "."), ":", then printable ASCII only; an authority after "//" must have a
// well-formed host and a port of at most 65535.
std::optional<std::string> parse_absolute_url(std::string_view text);

// Start-up rule: `args` are the process arguments including the program name. Exactly one further
// argument, an absolute URL whose scheme is in `schemes`, gives that URL; anything else nullopt.
std::optional<std::string> deep_link_from_args(const std::vector<std::string>& args,
                                               const std::vector<std::string>& schemes);

class DeepLinkService {
 public:
  using Emitter = std::function<void(std::string_view event, const nlohmann::json& payload)>;

  // `schemes` comes from the "deep-link" settings of the compiled-in configuration.
  explicit DeepLinkService(std::vector<std::string> schemes = {"quarvel"});

  // Runs once when the services are initialised: sets the current link list from the arguments
  // (program name included) and, when a link was taken, emits kDeepLinkNewUrlEvent with the list
  // through `emit` (which may be empty). Later calls change nothing.
  void start(const std::vector<std::string>& args, const Emitter& emit = {});

  // "plugin:deep-link|get_current": the current link list as an array of texts, or null.
  nlohmann::json get_current(const nlohmann::json& args = nullptr) const;

 private:
  std::vector<std::string> schemes_;
  mutable std::mutex mutex_;
  bool started_ = false;
  std::vector<std::string> current_;
};

}  // namespace quarvel::shell
