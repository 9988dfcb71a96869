/*
 * Checks the JSON arguments of the open and save dialogs and turns them into a FileDialogRequest,
 * then shapes the chosen paths into the answer. Wrong types end in a FileDialogError, so a request
 * that is returned has passed its checks.
 */
#include "file_dialog.h"

namespace quarvel::shell {

using nlohmann::json;

namespace {

[[noreturn]] void bad(const std::string& field, const std::string& what) {
  throw FileDialogError("invalid arguments: `options." + field + "` must be " + what);
}

}  // namespace

FileDialogRequest parse_file_dialog_request(const json& args, bool save) {
  FileDialogRequest r;
  r.save = save;
  if (!args.is_object() && !args.is_null())
    throw FileDialogError("invalid arguments: expected an object");
  // Null arguments, a missing `options` and a null `options` all lead to the defaults.
  json options = args.is_object() ? args.value("options", json(nullptr)) : json(nullptr);
  if (options.is_null()) return r;
  if (!options.is_object()) throw FileDialogError("invalid arguments: `options` must be an object");
  // Both helpers treat a null field like a missing one and throw only for a value of another type.
  auto text = [&](const char* key) -> std::optional<std::string> {
    if (!options.contains(key) || options[key].is_null()) return std::nullopt;
    if (!options[key].is_string()) bad(key, "a text");
    return options[key].get<std::string>();
  };
  auto flag = [&](const char* key, bool fallback) {
    if (!options.contains(key) || options[key].is_null()) return fallback;
    if (!options[key].is_boolean()) bad(key, "true or false");
    return options[key].get<bool>();
  };
  r.title = text("title").value_or("");
  r.default_path = text("defaultPath");
  if (options.contains("filters") && !options["filters"].is_null()) {
    if (!options["filters"].is_array()) bad("filters", "a list of {name, extensions}");
    for (const auto& f : options["filters"]) {
      if (!f.is_object() || !f.contains("name") || !f["name"].is_string() ||
          !f.contains("extensions") || !f["extensions"].is_array())
        bad("filters", "a list of {name, extensions}");
      FileFilter filter{f["name"].get<std::string>(), {}};
      for (const auto& e : f["extensions"]) {
        // One bad extension refuses the whole request rather than being skipped.
        if (!e.is_string() || e.get<std::string>().empty())
          bad("filters", "a list of {name, extensions}");
        filter.extensions.push_back(e.get<std::string>());
      }
      r.filters.push_back(std::move(filter));
    }
  }
  // For a save these two fields are not read at all, so even a wrongly typed `multiple` raises no
  // error.
  if (!save) {
    r.multiple = flag("multiple", false);
    r.directory = flag("directory", false);
  }
  r.can_create_directories = flag("canCreateDirectories", true);
  return r;
}

json file_dialog_answer(const FileDialogRequest& request, const std::vector<std::string>& paths) {
  if (paths.empty()) return nullptr;
  // With `multiple` a single choice is still a list: one path gives ["/a"], not "/a".
  if (!request.save && request.multiple) return paths;
  return paths.front();
}

}  // namespace quarvel::shell
