// Seams through which an executable other than the product (the end-to-end variants) drives the
// shell from its fixture page. The product's entry passes none; the test executables link their
// extension from a test-only library.
#pragma once

#include <functional>

#include "bridge_protocol.h"
#include "updater.h"

typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;
typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace quarvel::shell::platform {

class CommandBridge;

struct ShellExtension {
  // After the bridge has set up its scheme, message handler and scripts, before the web view
  // exists: further handlers on the content manager.
  std::function<void(CommandBridge&, WebKitUserContentManager*)> attach;
  // Sees each custom-scheme request, read whole, before it is parsed; returns true when it has
  // finished the request itself.
  std::function<bool(WebKitURISchemeRequest*, const IpcHttpRequest&)> scheme_request;
  // Adjusts the updater's settings before the updater is made.
  std::function<void(updater::UpdaterConfig&)> updater_config;
};

}  // namespace quarvel::shell::platform
