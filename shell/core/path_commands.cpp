/*
 * Implements the path commands by text alone, without asking the file system. Each command first
 * extracts its typed argument through text_arg() or texts_arg(), which throw PathCommandError on a
 * wrong shape. join and resolve share join_parts(), which ends in normalize_path(), while basename
 * and extname share file_name().
 */
#include "path_commands.h"

#include <vector>

namespace quarvel::shell {
namespace {

using nlohmann::json;

std::string text_arg(const json& args, const char* name) {
  if (!args.is_object() || !args.contains(name) || !args[name].is_string())
    throw PathCommandError(std::string("invalid arguments: `") + name + "` must be a text");
  return args[name].get<std::string>();
}

std::vector<std::string> texts_arg(const json& args, const char* name) {
  if (!args.is_object() || !args.contains(name) || !args[name].is_array())
    throw PathCommandError(std::string("invalid arguments: `") + name +
                           "` must be a list of texts");
  std::vector<std::string> out;
  for (const auto& v : args[name]) {
    if (!v.is_string())
      throw PathCommandError(std::string("invalid arguments: `") + name +
                             "` must be a list of texts");
    out.push_back(v.get<std::string>());
  }
  return out;
}

// The last component of a path, ignoring trailing slashes; empty for "", "/" and names "." or "..".
std::string_view file_name(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  // "/a/b//" has become "/a/b" here and gives "b".
  auto slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name == "." || name == ".." || name == "/") return {};
  return name;
}

std::string join_parts(const std::vector<std::string>& parts, std::string start = {}) {
  std::string joined = std::move(start);
  for (const auto& p : parts) {
    // front() needs a non-empty string, so empty parts are skipped. {"a", "/b", "c"} gives "/b/c",
    // since an absolute part discards what came before.
    if (p.empty()) continue;
    if (p.front() == '/')
      joined = p;
    else if (joined.empty() || joined.back() == '/')
      joined += p;
    else
      joined += "/" + p;
  }
  // With no usable part and no start the text is still empty and comes back as ".".
  return normalize_path(joined);
}

}  // namespace

std::string normalize_path(std::string_view path) {
  if (path.empty()) return ".";
  const bool absolute = path.front() == '/';
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i <= path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view part = path.substr(i, j - i);
    if (part.empty() || part == ".") {
    } else if (part == "..") {
      // "a/.." removes "a" and ends as "."; in "../../a" the second ".." finds another ".." on top
      // and is pushed; in "/../a" there is nothing to remove, so ".." is dropped and the result is
      // "/a".
      if (!parts.empty() && parts.back() != "..")
        parts.pop_back();
      else if (!absolute)
        parts.push_back(part);
    } else {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k) out += "/";
    out += parts[k];
  }
  if (out.empty()) out = ".";
  return out;
}

json path_basename(const json& args) {
  std::string path = text_arg(args, "path");
  std::string name(file_name(path));
  if (name.empty()) throw PathCommandError("Couldn't get the base name of " + path);
  if (args.contains("ext") && args["ext"].is_string()) {
    std::string ext = args["ext"].get<std::string>();
    // The size test keeps a name that equals ext whole: ".txt" with ext ".txt" stays ".txt". The
    // suffix is compared literally, so ext "txt" turns "a.txt" into "a.".
    if (!ext.empty() && name.size() > ext.size() && name.ends_with(ext))
      name.resize(name.size() - ext.size());
  }
  return name;
}

json path_dirname(const json& args) {
  std::string path = text_arg(args, "path");
  std::string_view p = path;
  while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
  auto slash = p.rfind('/');
  if (p.empty() || p == "/" || slash == std::string_view::npos) {
    // A bare name such as "a" has an empty parent, while "" and "/" have none and throw.
    if (!p.empty() && p != "/" && slash == std::string_view::npos) return "";
    throw PathCommandError("Couldn't get the parent directory of " + path);
  }
  std::string_view parent = p.substr(0, slash);
  while (parent.size() > 1 && parent.back() == '/') parent.remove_suffix(1);
  // "/a" leaves nothing before its slash, so the root is returned; "a//b" leaves "a/", trimmed to
  // "a".
  return std::string(parent.empty() ? "/" : parent);
}

json path_extname(const json& args) {
  std::string path = text_arg(args, "path");
  std::string_view name = file_name(path);
  auto dot = name.rfind('.');
  // A leading dot marks no extension, so ".profile" throws, as does "a."; "a.tar.gz" gives "gz".
  if (name.empty() || dot == std::string_view::npos || dot == 0 || dot + 1 == name.size())
    throw PathCommandError("Couldn't get the extension of " + path);
  return std::string(name.substr(dot + 1));
}

json path_is_absolute(const json& args) {
  std::string path = text_arg(args, "path");
  return !path.empty() && path.front() == '/';
}

json path_join(const json& args) {
  return join_parts(texts_arg(args, "paths"));
}

json path_normalize(const json& args) {
  return normalize_path(text_arg(args, "path"));
}

json path_resolve(const json& args, std::string_view working_directory) {
  // The working directory is the starting text, so an absolute part replaces it.
  return join_parts(texts_arg(args, "paths"), std::string(working_directory));
}

}  // namespace quarvel::shell
