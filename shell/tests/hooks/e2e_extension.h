// The extension the end-to-end variants of the executable run with (test executables only).
#pragma once

#include "shell_extension.h"

namespace quarvel::shell::platform {

ShellExtension e2e_extension();

}  // namespace quarvel::shell::platform
