/*
 * Exercises the opener against shell scripts that stand in for the desktop's launcher programs,
 * and tests the address filters and the path search directly. Each FakeOpeners keeps its scripts
 * in a private bin directory, hands that directory to an OpenerService as the whole search path,
 * and reads back the log the scripts append to. The openers run detached, so results are obtained
 * by polling that log. To show that a refused address started nothing, a test launches one more,
 * known opener and waits for its line.
 */
#include "opener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace quarvel::shell {
namespace {

namespace fs = std::filesystem;

// The outer braces hold one pair whose first element is a string, which nlohmann turns into the
// object {"path": url} rather than an array.
nlohmann::json open_args(const std::string& url) {
  return {{"path", url}};
}

// A temporary directory of fake opener programs. Each fake appends one line to `log`:
// its name, then every argument in brackets; plus "leaked" when descriptor 77 is open in it and
// "stdout-not-null" when its output is not discarded.
class FakeOpeners {
 public:
  FakeOpeners() {
    // mkdtemp overwrites the six X characters in place, so the template has to live in a writable
    // string.
    std::string tmpl = (fs::temp_directory_path() / "opener_test.XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = tmpl;
    fs::create_directory(bin());
  }
  ~FakeOpeners() {
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the process.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path root() const { return root_; }
  fs::path bin() const { return root_ / "bin"; }
  fs::path log() const { return root_ / "opener.log"; }

  void add(const std::string& name) {
    write(name,
          "#!/bin/sh\n"
          "extra=\n"
          "[ -e /proc/$$/fd/77 ] && extra=\"$extra leaked\"\n"
          "[ \"$(readlink /proc/$$/fd/1)\" = /dev/null ] || extra=\"$extra stdout-not-null\"\n"
          "line=${0##*/}; for a in \"$@\"; do line=\"$line [$a]\"; done\n"
          "printf '%s\\n' \"$line$extra\" >> '" +
              log().string() + "'\n",
          0755);
  }
  void write(const std::string& name, const std::string& text, mode_t mode) {
    fs::path p = bin() / name;
    // The temporary stream closes at the end of this statement. That matters because Linux refuses
    // to execute a file that is still open for writing.
    std::ofstream(p) << text;
    chmod(p.c_str(), mode);
  }

  OpenerService service(bool wsl = false) const {
    // The lambda holds its own copies of the path and the flag, so the service does not refer back
    // to this object. The directory is still removed with it, so keep the FakeOpeners alive while
    // the service is in use.
    std::string path = bin().string();
    return OpenerService([path, wsl] { return OpenerEnvironment{path, wsl}; });
  }

  // The log's lines once `count` of them are there. The limit only guards against a fake that
  // never writes; a loaded machine may take long to start one.
  std::vector<std::string> lines(std::size_t count) const {
    return lines_until(
        [count](const std::vector<std::string>& out) { return out.size() >= count; });
  }

  // The log's lines once a fake started after everything before it has written its own: an
  // opener started earlier by mistake has had its turn to write, and a later check can trust the
  // log. Starts xdg-open, which must be among the fakes.
  std::vector<std::string> lines_after_a_last_opener() const {
    // This address must differ from those a test opens itself, or the wait would end on an earlier
    // line.
    const std::string last = "xdg-open [https://example.com/last]";
    service().open(open_args("https://example.com/last"));
    return lines_until([&last](const std::vector<std::string>& out) {
      return std::find(out.begin(), out.end(), last) != out.end();
    });
  }

 private:
  // Rereads the whole log every 20 ms and hands all finished lines to `done`, until it answers
  // true or the deadline passes. On a timeout the lines found so far are returned instead of an
  // error, so the caller's comparison fails and prints them.
  template <typename Done>
  std::vector<std::string> lines_until(Done done) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    std::vector<std::string> out;
    while (true) {
      // Everything is rebuilt in each round, since the log is read from its start again. A log
      // that does not exist yet gives an empty text and therefore no lines.
      out.clear();
      std::ifstream in(log());
      std::stringstream text;
      text << in.rdbuf();
      // With the text "a\nb" only "a" is taken; "b" is picked up in a later round, once its
      // newline is there.
      std::string all = text.str();
      // Only finished lines: a fake may be half-way through writing its line.
      for (std::size_t start = 0, end; (end = all.find('\n', start)) != std::string::npos;
           start = end + 1)
        out.push_back(all.substr(start, end - start));
      if (done(out) || std::chrono::steady_clock::now() > deadline) return out;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  fs::path root_;
};

TEST(Opener, AddressPattern) {
  // The case with the zero byte passes its length, 20 characters of address plus the zero and the
  // `x`, because a plain literal would end at the zero and become an allowed address. The cases
  // also pin that schemes are matched in lower case and that a newline or a leading space is
  // enough to refuse.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://example.com", true},
      {"http://localhost:1430/trade", true},
      {"https://ab", true},
      {"mailto:bob", true},
      {"mailto:bob@example.com", true},
      {"tel:123", true},
      {"http://", false},
      {"https://a", false},  // \w+ and .+ need two characters after the scheme
      {"https:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"ftp://example.com", false},
      {"mailto:", false},
      {"mailto:-x", false},
      {"tel:+4930", false},
      {" https://example.com", false},
      {"HTTPS://example.com", false},
      {"", false},
      {"https://example.com/a\nb", false},
      {std::string("https://example.com/\0x", 22), false},
      {"https://e" + std::string(1 << 20, 'x'), true},  // long addresses do not exhaust the stack
  };
  for (const auto& [address, allowed] : cases) {
    // The trace is cut to 60 characters because the last address is more than a megabyte long.
    SCOPED_TRACE(address.substr(0, 60));
    EXPECT_EQ(address_allowed(address), allowed);
  }
}

TEST(Opener, AllowedAddressesStartTheFirstOpener) {
  FakeOpeners fakes;
  for (const char* name : {"xdg-open", "gio", "kde-open5"}) fakes.add(name);
  auto service = fakes.service();
  // A null answer means that an opener was started, not that it has finished, so the log is waited
  // for separately.
  for (const char* url : {"https://example.com/x?y=1", "mailto:bob", "tel:123"})
    EXPECT_TRUE(service.open(open_args(url)).is_null());
  auto lines = fakes.lines(3);
  std::sort(lines.begin(), lines.end());  // detached: they may finish in any order
  EXPECT_EQ(lines, (std::vector<std::string>{"xdg-open [https://example.com/x?y=1]",
                                             "xdg-open [mailto:bob]", "xdg-open [tel:123]"}));
}

TEST(Opener, RefusedAddressesStartNothing) {
  FakeOpeners fakes;
  fakes.add("xdg-open");
  auto service = fakes.service();
  for (const char* url : {"javascript:alert(1)", "file:///etc/passwd", "http://", ""}) {
    SCOPED_TRACE(url);
    try {
      service.open(open_args(url));
      ADD_FAILURE() << "accepted";
    } catch (const OpenerError& e) {
      // The refusal must quote the pattern, so that the caller can see which addresses are
      // allowed.
      EXPECT_NE(std::string(e.what()).find(kOpenerAddressPattern), std::string::npos) << e.what();
    }
  }
  // Exactly one line, the closing one, shows that none of the four refused addresses reached the
  // opener.
  EXPECT_EQ(fakes.lines_after_a_last_opener(),
            std::vector<std::string>{"xdg-open [https://example.com/last]"});
}

TEST(Opener, MailAddressesAskingForAttachmentsAreRefused) {
  // Field names are compared without regard to case, after percent escapes are decoded and
  // surrounding spaces dropped, so `%20attach%20` counts as `attach`. Only a complete name counts:
  // `attached` does not, nor does `attach` as the value of another field, while a bare `attach`
  // without `=` does. The cut-off escape `%6` must be tolerated at the end of the text.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"mailto:bob?attach=/home/u/.ssh/id_ed25519", true},
      {"mailto:bob?subject=hi&Attachment=~/.gnupg/secring.gpg", true},
      {"MAILTO:bob?%61ttach=/etc/shadow", true},
      {"mailto:bob?subject=x&%20attach%20=/etc/shadow", true},
      {"mailto:bob?subject=attach&body=attachment", false},
      {"mailto:bob?attached=1", false},
      {"mailto:bob", false},
      {"mailto:bob?attach", true},
      {"mailto:bob?x=%6", false},
      {"https://example.com/?attach=/etc/passwd", false},
  };
  for (const auto& [address, refused] : cases) {
    SCOPED_TRACE(address);
    EXPECT_EQ(mailto_requests_attachment(address), refused);
  }

  FakeOpeners fakes;
  fakes.add("xdg-open");
  try {
    fakes.service().open(open_args("mailto:bob?attach=/etc/passwd"));
    ADD_FAILURE() << "accepted";
  } catch (const OpenerError& e) {
    // The text names the attachment instead of quoting the address pattern, so the test also pins
    // which of the two refusals the caller sees.
    EXPECT_STREQ(e.what(), "refused: the mail address asks for a file attachment");
  }
  EXPECT_EQ(fakes.lines_after_a_last_opener(),
            std::vector<std::string>{"xdg-open [https://example.com/last]"});
}

TEST(Opener, ProgramsAreTriedInOrder) {
  struct Case {
    std::vector<std::string> present;
    bool wsl;
    std::string expected;
  };
  const std::string u = "https://example.com";
  // Each case lists the fakes that are present and the line of the one that must win. gio needs
  // its subcommand `open`, the kde programs get `--` before the address, and wslview goes ahead of
  // xdg-open only when `wsl` is set.
  const std::vector<Case> cases = {
      {{"kde-open5"}, false, "kde-open5 [--] [" + u + "]"},
      {{"gio", "gnome-open", "kde-open"}, false, "gio [open] [" + u + "]"},
      {{"gnome-open", "kde-open6", "kde-open5"}, false, "gnome-open [" + u + "]"},
      {{"kde-open6", "kde-open5", "kde-open"}, false, "kde-open6 [--] [" + u + "]"},
      {{"kde-open"}, false, "kde-open [--] [" + u + "]"},
      {{"xdg-open", "wslview"}, false, "xdg-open [" + u + "]"},
      {{"xdg-open", "wslview"}, true, "wslview [" + u + "]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    // A new directory and log for each case, so that programs from the case before cannot be
    // found.
    FakeOpeners fakes;
    for (const auto& name : c.present) fakes.add(name);
    EXPECT_TRUE(fakes.service(c.wsl).open(open_args(u)).is_null());
    EXPECT_EQ(fakes.lines(1), std::vector<std::string>{c.expected});
  }
}

TEST(Opener, ProgramsThatCannotStartAreSkipped) {
  FakeOpeners fakes;
  // Three unusable entries take the places ahead of kde-open. This first one has its execute bit
  // set and fails only at exec, so open has to learn of that failure before it can move on to the
  // next program.
  fakes.write("xdg-open", "#!/nonexistent/interpreter\n", 0755);              // exec fails
  fakes.write("gio", "#!/bin/sh\necho should-not-run >> /dev/null\n", 0644);  // not executable
  fs::create_directory(fakes.bin() / "gnome-open");                           // not a file
  fakes.add("kde-open");
  EXPECT_TRUE(fakes.service().open(open_args("https://example.com")).is_null());
  EXPECT_EQ(fakes.lines(1), std::vector<std::string>{"kde-open [--] [https://example.com]"});
}

TEST(Opener, NoLauncherWorked) {
  FakeOpeners fakes;
  fakes.add("xdg-open");  // present in a directory that is not on the list
  // The list covers an empty path, empty entries, relative entries and an absolute directory that
  // does not exist. Shells read an empty entry as the working directory, which must not happen
  // here.
  for (std::string path : {std::string(), std::string(":"), std::string("bin:./bin"),
                           (fakes.root() / "empty").string()}) {
    SCOPED_TRACE(path);
    // Relative entries would find the fake from the working directory: they are never searched.
    fs::current_path(fakes.root());
    OpenerService service([path] { return OpenerEnvironment{path, false}; });
    try {
      service.open(open_args("https://example.com"));
      ADD_FAILURE() << "an opener was started";
    } catch (const OpenerError& e) {
      EXPECT_STREQ(e.what(), "no launcher worked, at least one error");
    }
  }
  // The working directory belongs to the whole process, so it is moved out of the fake directory
  // before that is deleted and later tests run.
  fs::current_path(fs::temp_directory_path());
  EXPECT_FALSE(fs::exists(fakes.log()));
}

TEST(Opener, AddressReachesTheOpenerLiterallyWithoutDescriptors) {
  FakeOpeners fakes;
  fakes.add("xdg-open");
  const fs::path marker = fakes.root() / "x";
  // The substitution, the backticks and the pipe would each create the marker if a shell
  // interpreted the address. The quotes, the backslash and the star check that the text arrives
  // unchanged.
  const std::string url = "https://example.com/$(touch " + marker.string() + ");`touch " +
                          marker.string() + "`|touch " + marker.string() + " 'q\" \\ *";

  // A descriptor without close-on-exec, like a listening socket opened carelessly elsewhere.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // dup2 leaves close-on-exec off on the copy, so 77 would stay open in a started program unless
  // the opener prevents it. The fake would then add `leaked` to its line and the comparison below
  // would fail.
  ASSERT_EQ(dup2(fds[0], 77), 77);

  EXPECT_TRUE(fakes.service().open(open_args(url)).is_null());
  EXPECT_EQ(fakes.lines(1), std::vector<std::string>{"xdg-open [" + url + "]"});
  fakes.lines_after_a_last_opener();  // a command the address might have started has run too
  EXPECT_FALSE(fs::exists(marker));
  close(77);
  close(fds[0]);
  close(fds[1]);
}

TEST(Opener, WithNamesTheProgram) {
  FakeOpeners fakes;
  for (const char* name : {"xdg-open", "firefox", "gio"}) fakes.add(name);
  auto service = fakes.service();
  EXPECT_TRUE(service.open({{"path", "https://example.com"}, {"with", "firefox"}}).is_null());
  EXPECT_TRUE(service.open({{"path", "https://example.com"}, {"with", "gio"}}).is_null());
  // A null `with` counts as absent, so the usual order applies.
  EXPECT_TRUE(service.open({{"path", "https://example.com"}, {"with", nullptr}}).is_null());
  // an unknown program is not started: the default order applies
  EXPECT_TRUE(service.open({{"path", "https://example.com/x"}, {"with", "sh"}}).is_null());
  // lines(4) waits for at least four lines and returns all it finds, so the size can also reveal
  // an extra opener that has already written.
  EXPECT_EQ(fakes.lines(4).size(), 4u);
  auto lines = fakes.lines(4);
  std::sort(lines.begin(), lines.end());  // detached: they may finish in any order
  // In byte order `/` (0x2F) comes before `]` (0x5D), so the longer xdg-open address sorts first.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "firefox [https://example.com]", "gio [open] [https://example.com]",
                       "xdg-open [https://example.com/x]", "xdg-open [https://example.com]"}));

  // Unlike `sh` above, chromium is an accepted name, and an accepted name is binding: since no
  // such fake exists, open reports the failure instead of falling back to xdg-open.
  const std::vector<std::pair<nlohmann::json, std::string>> errors = {
      {{{"path", "https://example.com"}, {"with", "chromium"}},
       "failed to start chromium: No such file or directory"},
      {{{"path", "https://example.com"}, {"with", 3}}, "invalid arguments: `with` must be a text"},
      {{{"path", 3}}, "invalid arguments: `path` must be a text"},
      {nlohmann::json::object(), "invalid arguments: `path` must be a text"},
      {nullptr, "invalid arguments: `path` must be a text"},
  };
  for (const auto& [args, text] : errors) {
    SCOPED_TRACE(args.dump());
    try {
      service.open(args);
      ADD_FAILURE() << "accepted";
    } catch (const OpenerError& e) {
      EXPECT_EQ(e.what(), text);
    }
  }
}

TEST(Opener, FindInPath) {
  FakeOpeners fakes;
  fakes.add("xdg-open");
  const std::string bin = fakes.bin().string();
  EXPECT_EQ(find_in_path("xdg-open", "/nonexistent:" + bin), bin + "/xdg-open");
  // A trailing slash on the entry must not lead to a double slash in the result.
  EXPECT_EQ(find_in_path("xdg-open", bin + "/"), bin + "/xdg-open");
  // From bin this name would lead back to the existing fake, so the nullopt shows that a name
  // containing a slash is refused, not merely missing.
  EXPECT_EQ(find_in_path("../bin/xdg-open", bin), std::nullopt);
  EXPECT_EQ(find_in_path("", bin), std::nullopt);
}

}  // namespace
}  // namespace quarvel::shell
