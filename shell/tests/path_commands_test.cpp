/*
 * Checks the path functions, whose commands take a JSON object and throw PathCommandError on bad
 * input. The expected results follow from the text passed in: the paths need not exist, and
 * path_resolve receives its base directory as an argument.
 */
#include "path_commands.h"

#include <gtest/gtest.h>

namespace quarvel::shell {
namespace {

using nlohmann::json;

TEST(PathCommands, Normalize) {
  // `..` removes the part before it where there is one. At the root it is dropped, so `/../a`
  // gives `/a`; in a relative path it is kept, so `a/../../b` gives `../b`.
  const std::pair<const char*, const char*> cases[] = {
      {"", "."},         {"/", "/"},  {"a//b/./c/../d/", "a/b/d"}, {"/../a", "/a"},
      {"../a/..", ".."}, {"./", "."}, {"/a/b/../../..", "/"},      {"a/../../b", "../b"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(normalize_path(in), want) << in;
}

TEST(PathCommands, ComponentsAndJoin) {
  EXPECT_EQ(path_basename(json{{"path", "/a/b.tar.gz"}}), "b.tar.gz");
  EXPECT_EQ(path_basename(json{{"path", "/a/b.tar.gz"}, {"ext", ".gz"}}), "b.tar");
  EXPECT_EQ(path_basename(json{{"path", "/a/b/"}}), "b");
  EXPECT_EQ(path_dirname(json{{"path", "/a/b/"}}), "/a");
  EXPECT_EQ(path_dirname(json{{"path", "/a"}}), "/");
  EXPECT_EQ(path_extname(json{{"path", "/a/b.tar.gz"}}), "gz");
  EXPECT_EQ(path_is_absolute(json{{"path", "/x"}}), true);
  EXPECT_EQ(path_is_absolute(json{{"path", "x"}}), false);
  EXPECT_EQ(path_join(json{{"paths", {"/a", "b/../c", "", "d"}}}), "/a/c/d");
  EXPECT_EQ(path_join(json{{"paths", {"a", "/abs", "x"}}}),
            "/abs/x");  // an absolute part starts over
  // No part is absolute, so the base goes in front: `/home/u/x/../y` becomes `/home/u/y`.
  EXPECT_EQ(path_resolve(json{{"paths", {"x", "../y"}}}, "/home/u"), "/home/u/y");
}

TEST(PathCommands, ErrorsAreClearTexts) {
  for (const json& args : {json{{"path", "/"}}, json{{"path", ""}}, json{{"path", "a/.."}}})
    EXPECT_THROW(path_basename(args), PathCommandError) << args;
  EXPECT_THROW(path_dirname(json{{"path", "/"}}), PathCommandError);
  // A dot that begins the name starts no extension, and nothing after the last dot is an error
  // too.
  for (const char* p : {"/a/b", "/a/.hidden", "/a/b."})
    EXPECT_THROW(path_extname(json{{"path", p}}), PathCommandError) << p;
  EXPECT_THROW(path_join(json{{"paths", {"a", 1}}}), PathCommandError);
  try {
    path_normalize(json::object());
    FAIL();
  } catch (const PathCommandError& e) {
    EXPECT_STREQ(e.what(), "invalid arguments: `path` must be a text");
  }
}

}  // namespace
}  // namespace quarvel::shell
