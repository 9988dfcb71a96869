// The one error type of the updater's parts; its text is what the page receives.
#pragma once

#include <stdexcept>
#include <string>

namespace quarvel::updater {

class UpdaterError : public std::runtime_error {
 public:
  explicit UpdaterError(const std::string& text) : std::runtime_error(text) {}
};

}  // namespace quarvel::updater
