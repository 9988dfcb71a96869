// The requests of "plugin:dialog|open" and "plugin:dialog|save" read from their JSON arguments,
// without any GUI toolkit; the platform layer shows the native file chooser.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarvel::shell {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot; "*" for any
  bool operator==(const FileFilter&) const = default;
};

struct FileDialogRequest {
  bool save = false;
  std::string title;                        // empty: the toolkit's default
  std::optional<std::string> default_path;  // a folder to start in, or a file to preselect/name
  std::vector<FileFilter> filters;
  bool multiple = false;   // open only
  bool directory = false;  // open only: choose folders
  bool can_create_directories = true;
};

class FileDialogError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// {options: {title?, defaultPath?, filters?: [{name, extensions}], multiple?, directory?,
// canCreateDirectories?}}; a missing `options` means all defaults. Throws FileDialogError with a
// clear text for a field of the wrong type.
FileDialogRequest parse_file_dialog_request(const nlohmann::json& args, bool save);

// The command's answer for the chosen paths: null when nothing was chosen, the path, or (open
// with `multiple`) the list of paths.
nlohmann::json file_dialog_answer(const FileDialogRequest& request,
                                  const std::vector<std::string>& paths);

}  // namespace quarvel::shell
