// The "path" service of the command bridge: lexical operations on POSIX paths. Each command takes
// the call's JSON arguments and returns its JSON result, or throws PathCommandError with the text
// the page receives.
#pragma once

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <string_view>

namespace quarvel::shell {

class PathCommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "a//b/./c/../d/" -> "a/b/d": no file system access; ".." above the root stays at the root, a
// leading ".." of a relative path is kept.
std::string normalize_path(std::string_view path);

// {path, ext?} -> the last component (without `ext` when it ends with it).
nlohmann::json path_basename(const nlohmann::json& args);
// {path} -> everything before the last component.
nlohmann::json path_dirname(const nlohmann::json& args);
// {path} -> the last component's extension, without the dot.
nlohmann::json path_extname(const nlohmann::json& args);
// {path} -> whether it starts with "/".
nlohmann::json path_is_absolute(const nlohmann::json& args);
// {paths: [text...]} -> the parts joined (an absolute part starts over), normalised.
nlohmann::json path_join(const nlohmann::json& args);
// {path} -> normalize_path(path).
nlohmann::json path_normalize(const nlohmann::json& args);
// {paths: [text...]} -> path_join of the working directory and the parts.
nlohmann::json path_resolve(const nlohmann::json& args, std::string_view working_directory);

}  // namespace quarvel::shell
