/*
 * Checks how the application starts itself again: the choice of program and arguments, the start
 * itself, and the order in which the old process winds down before the new one begins. FakeApp is
 * a shell script in the application's place, and its log shows whether it ran and with which
 * arguments. ProcessControl receives its two hooks as lambdas, so the order of calls can be
 * recorded without a real event loop.
 */
#include "relaunch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace quarvel::shell {
namespace {

namespace fs = std::filesystem;

// A fake application: it appends its arguments (each in brackets) to `log`, plus "leaked" when
// descriptor 77 was inherited.
class FakeApp {
 public:
  FakeApp() {
    std::string tmpl = (fs::temp_directory_path() / "relaunch_test.XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = tmpl;
    // The temporary stream closes at the end of this statement, so the script is complete and no
    // longer open for writing when it is started.
    std::ofstream(program()) << "#!/bin/sh\n"
                                "extra=\n"
                                "[ -e /proc/$$/fd/77 ] && extra=' leaked'\n"
                                "line=${0##*/}; for a in \"$@\"; do line=\"$line [$a]\"; done\n"
                                "printf '%s\\n' \"$line$extra\" >> '"
                             << log().string() << "'\n";
    chmod(program().c_str(), 0755);
  }
  ~FakeApp() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  std::string program() const { return (root_ / "quarvel.AppImage").string(); }
  fs::path log() const { return root_ / "app.log"; }
  // The fake's line once it is written; the limit only guards against a fake that never starts.
  std::string first_line() const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream in(log());
      // getline sets eof when it stops at the end of the file rather than at a newline, so an
      // unfinished line is dropped here and read again 20 ms later.
      std::string line;
      // Only a finished line: the fake may be half-way through writing it.
      if (std::getline(in, line) && !in.eof()) return line;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A readable text instead of an empty string, so the failing comparison names the cause.
    return "<nothing started>";
  }

 private:
  fs::path root_;
};

TEST(Relaunch, ProgramAndArguments) {
  const std::vector<std::string> args = {"/opt/q/quarvel-desktop", "quarvel://desktop-login?d=a",
                                         "--x"};
  const std::string exe = "/opt/q/quarvel-desktop";
  struct Case {
    const char* name;
    const char* appimage;
    std::optional<std::string> executable;
    std::optional<RelaunchTarget> expected;
  };
  // A set and non-empty image path wins over the executable, because the executable inside a
  // running AppImage lies in a temporary mount that disappears with the process. The chosen
  // program also replaces the first argument, and the others follow unchanged.
  const std::vector<Case> cases = {
      {"image wins", "/home/u/Quarvel.AppImage", exe,
       RelaunchTarget{"/home/u/Quarvel.AppImage",
                      {"/home/u/Quarvel.AppImage", "quarvel://desktop-login?d=a", "--x"}}},
      {"image without executable", "/home/u/Quarvel.AppImage", std::nullopt,
       RelaunchTarget{"/home/u/Quarvel.AppImage",
                      {"/home/u/Quarvel.AppImage", "quarvel://desktop-login?d=a", "--x"}}},
      {"no image", nullptr, exe, RelaunchTarget{exe, {exe, "quarvel://desktop-login?d=a", "--x"}}},
      {"empty image variable", "", exe,
       RelaunchTarget{exe, {exe, "quarvel://desktop-login?d=a", "--x"}}},
      {"nothing known", nullptr, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(choose_relaunch_target(args, c.appimage, c.executable), c.expected);
  }
  EXPECT_EQ(choose_relaunch_target({exe}, nullptr, exe), (RelaunchTarget{exe, {exe}}));
  // Even with no arguments at all the list must hold the program itself, since a started program
  // expects its own name in first place.
  EXPECT_EQ(choose_relaunch_target({}, nullptr, exe), (RelaunchTarget{exe, {exe}}));
}

TEST(Relaunch, CurrentExecutable) {
  auto path = current_executable_path();
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(fs::path(*path), fs::canonical("/proc/self/exe"));
}

TEST(Relaunch, StartsTheProgramWithTheSameArgumentsAndNoExtraDescriptors) {
  FakeApp app;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(dup2(fds[0], 77), 77);  // stands for the loopback listener
  // `old` gives way to the program path. The `$(touch y)` and the space in `two words` must arrive
  // as they are, which shows that no shell splits or expands the arguments.
  auto target = choose_relaunch_target({"old", "quarvel://x?d=$(touch y)", "two words"}, nullptr,
                                       app.program());
  EXPECT_EQ(relaunch(target), 0);
  EXPECT_EQ(app.first_line(), "quarvel.AppImage [quarvel://x?d=$(touch y)] [two words]");
  close(77);
  close(fds[0]);
  close(fds[1]);
}

TEST(Relaunch, FailureIsNotSuccess) {
  FakeApp app;
  const std::vector<std::optional<RelaunchTarget>> failing = {
      RelaunchTarget{"/nonexistent/Quarvel.AppImage", {"/nonexistent/Quarvel.AppImage"}},
      RelaunchTarget{app.log().string(), {app.log().string()}},  // not executable
      std::nullopt,
  };
  // Creates the log as an ordinary file without execute permission, so that the second target
  // exists but cannot be run.
  std::ofstream(app.log()) << "";
  for (const auto& target : failing) {
    SCOPED_TRACE(target ? target->program : "no target");
    testing::internal::CaptureStderr();
    EXPECT_EQ(relaunch(target), kRelaunchFailedStatus);
    std::string err = testing::internal::GetCapturedStderr();
    // One newline means exactly one line of output, and the rfind from position 0 below checks
    // that the line begins with the fixed prefix.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.rfind("quarvel: restart failed", 0), 0u) << err;
  }
}

TEST(ProcessControl, RestartWaitsForTheLoopAndClosesTheListenerFirst) {
  FakeApp app;
  std::vector<std::string> calls;
  // The first hook asks the loop to end, the second closes the listener. The second records a
  // different word if the fake has already written its log, which would betray a start that came
  // too early.
  ProcessControl control(
      {"old-name", "--flag"},
      {[&] {
         calls.push_back("exit-loop");
         // True says that the loop is going to end, so restart only notes the request and leaves
         // the start to finish. The death test below covers false.
         return true;
       },
       [&] { calls.push_back(fs::exists(app.log()) ? "close-after-start" : "close-listener"); }});
  EXPECT_EQ(control.finish(), 0);  // no restart asked: plain exit, nothing started
  EXPECT_TRUE(calls.empty());

  control.restart();
  EXPECT_TRUE(control.restart_requested());
  EXPECT_EQ(calls, std::vector<std::string>{"exit-loop"});
  EXPECT_FALSE(fs::exists(app.log()));  // nothing starts before the loop has ended

  // The variable is set only after restart was called, so this also shows that the program to
  // start is chosen in finish.
  ASSERT_EQ(setenv("APPIMAGE", app.program().c_str(), 1), 0);
  EXPECT_EQ(control.finish(), 0);
  unsetenv("APPIMAGE");
  EXPECT_EQ(calls, (std::vector<std::string>{"exit-loop", "close-listener"}));
  EXPECT_EQ(app.first_line(), "quarvel.AppImage [--flag]");
  EXPECT_EQ(control.finish(), 0);  // a second call starts nothing more
  EXPECT_EQ(calls.size(), 2u);
}

TEST(ProcessControlDeathTest, UnreachableLoopRelaunchesAtOnce) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child must see this FakeApp
  FakeApp app;
  auto restart_with = [](const std::string& appimage) {
    setenv("APPIMAGE", appimage.c_str(), 1);
    // With no loop to end, restart has to relaunch and leave the process itself, which is why it
    // runs in the child of a death test. The changed environment stays in that child as well.
    ProcessControl control({"old", "a"}, {[] { return false; }, [] {}});
    control.restart();
  };
  // The child leaves through an exit, which does not run the destructor of `app`, so the directory
  // and its log are still there for the parent to read.
  EXPECT_EXIT(restart_with(app.program()), testing::ExitedWithCode(0), "");
  EXPECT_EQ(app.first_line(), "quarvel.AppImage [a]");
  EXPECT_EXIT(restart_with("/nonexistent/Quarvel.AppImage"),
              testing::ExitedWithCode(kRelaunchFailedStatus), "quarvel: restart failed");
}

}  // namespace
}  // namespace quarvel::shell
