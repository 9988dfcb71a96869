// The page scripts the shell injects into the top frame of every page load, at document start and
// before any page script, in this order: the bridge core, the sender, then the page scripts (link
// clicks, alert and confirm, notifications, window dragging). Compiled in from shell/scripts.
#pragma once

#include <span>
#include <string_view>

namespace quarvel::shell::platform {

struct InjectedScript {
  std::string_view name;  // file name under shell/scripts
  std::string_view text;  // with its placeholders (see fill_script_placeholders)
};

std::span<const InjectedScript> injected_scripts();

}  // namespace quarvel::shell::platform
