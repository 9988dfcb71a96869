// Files the page downloads (an export's CSV, a saved picture) go to the user's download folder.
#pragma once

#include <webkit2/webkit2.h>

namespace quarvel::shell::platform {

// Handles every download of `context`'s web views: written into the download folder (made when
// missing) under a safe form of the page's suggested name, never over an existing file; a failure
// is reported on standard error.
void attach_downloads(WebKitWebContext* context);

}  // namespace quarvel::shell::platform
