#include "shell_constants.h"

namespace quarvel::shell {

std::string window_address() {
  return "http://localhost:" + std::to_string(kLoopbackPort);
}

}  // namespace quarvel::shell
