// Start-up pieces that need no GUI toolkit: constants, the service order, the context thread with
// its 8 MiB stack and its one-line failures, the application context's records.
#include <pthread.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "app_context.h"
#include "command_router.h"
#include "loopback_asset_server.h"
#include "shell_constants.h"
#include "startup.h"

namespace quarvel::shell {
namespace {

TEST(StartupConstants, OnePortForServerAndWindow) {
  EXPECT_EQ(kLoopbackPort, 1430);
  EXPECT_EQ(kLoopbackHost, "localhost");
  // The address is written out in full, so a change to the host or port that does not reach the
  // window is noticed.
  EXPECT_EQ(window_address(), "http://localhost:1430");
  EXPECT_EQ(kMainWindowLabel, "main");
  EXPECT_EQ(kMainWindowTitle, "Quarvel");
  EXPECT_EQ(kMainWindowWidth, 1440.0);
  EXPECT_EQ(kMainWindowHeight, 900.0);
  EXPECT_EQ(kMainWindowMinWidth, 1024.0);
  EXPECT_EQ(kMainWindowMinHeight, 640.0);
  EXPECT_EQ(kContextThreadStackBytes, 8388608u);
  EXPECT_EQ(kFatalExitStatus, 101);
  // Only a lower bound: the grace period may grow without breaking this test.
  EXPECT_GE(kStorageGraceMilliseconds, 700u);
}

// A service that logs its name together with the product name it reads through the host. One log
// therefore proves both the order of the calls and that each service was given a usable context.
class Named final : public NativeService {
 public:
  Named(std::string_view name, std::vector<std::string>& log) : name_(name), log_(log) {}
  std::string_view name() const override { return name_; }
  void initialize(ServiceHost& host) override {
    log_.push_back(std::string(name_) + ":" + host.context().config.product_name);
  }

 private:
  // A view, not a copy, so the text has to outlive the service; the names used here are string
  // literals.
  std::string_view name_;
  std::vector<std::string>& log_;
};

// Drops whatever it is given, so a handler scheduled through it would never run.
class NoScheduler final : public CommandScheduler {
 public:
  void schedule(RunOn, std::function<void()>) override {}
  void evaluate(std::string) override {}
};

// Refuses to exit and ignores the hooks. A server passed to serve is destroyed at once, as the
// unnamed parameter owns it.
class NoControl final : public AppControl {
 public:
  bool request_exit() override { return false; }
  void serve(std::unique_ptr<LoopbackAssetServer>) override {}
  void close_loopback_server() override {}
  void set_exit_hook(std::function<int()>) override {}
};

class Host final : public ServiceHost {
 public:
  Host() { context_.config.product_name = "Quarvel"; }
  const AppContext& context() const override { return context_; }
  CommandRouter& commands() override { return router_; }
  AppControl& app() override { return control_; }

 private:
  AppContext context_;
  NoScheduler scheduler_;
  // Members are constructed in the order of their declaration, so scheduler_ must stay above
  // router_, which is given a reference to it here.
  CommandRouter router_{
      std::make_shared<const CommandPermissionTable>(CommandPermissionTable::build(false)),
      scheduler_};
  NoControl control_;
};

TEST(ServiceRegistry, InitialisesInRegistrationOrder) {
  std::vector<std::string> log;
  ServiceRegistry registry;
  for (std::string_view name : {"opener", "dialog", "updater", "localhost"})
    registry.add(std::make_unique<Named>(name, log));
  Host host;
  registry.initialize_all(host);
  EXPECT_EQ(log, (std::vector<std::string>{"opener:Quarvel", "dialog:Quarvel", "updater:Quarvel",
                                           "localhost:Quarvel"}));
  EXPECT_EQ(registry.names(),
            (std::vector<std::string_view>{"opener", "dialog", "updater", "localhost"}));
  EXPECT_NE(registry.find("updater"), nullptr);
  // An unknown name gives a null pointer, not an exception.
  EXPECT_EQ(registry.find("tray"), nullptr);
}

TEST(ContextThread, RunsOnAThreadWithTheRequestedStackAndJoins) {
  std::size_t stack = 0;
  bool on_other_thread = false;
  const pthread_t caller = pthread_self();
  // The body writes to local variables of this test by reference. That works only because the call
  // joins the thread before it returns, so the checks below see finished values.
  StackThreadResult r = run_on_thread_with_stack(kContextThreadStackBytes, "context-create", [&] {
    pthread_attr_t attr;
    // Reads the attributes of the running thread, so the size is the one it really has and not the
    // one requested.
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    on_other_thread = !pthread_equal(caller, pthread_self());
    // Linux allows 15 characters and the closing zero for a thread name; `context-create` has 14.
    char name[16] = {0};
    pthread_getname_np(pthread_self(), name, sizeof name);
    EXPECT_STREQ(name, "context-create");
    // Uses most of the 8 MiB: would overflow a default-sized thread of a smaller limit.
    volatile char big[6 << 20];
    // Writing to the first and last byte touches both ends of the 6,291,456 bytes, and volatile
    // keeps the compiler from dropping the writes.
    big[0] = 1;
    big[sizeof big - 1] = 2;
  });
  EXPECT_EQ(r.outcome, StackThreadResult::Outcome::kOk);
  EXPECT_TRUE(on_other_thread);
  // At least, not equal, because the system may round the size up.
  EXPECT_GE(stack, kContextThreadStackBytes);
}

TEST(ContextThread, AThreadThatCannotStartGivesTheFixedMessage) {
  // 1 << 46 bytes are 64 TiB, a stack the system is expected to refuse, so the thread is never
  // created and the empty body does not run.
  StackThreadResult r = run_on_thread_with_stack(std::size_t(1) << 46, "context-create", [] {});
  EXPECT_EQ(r.outcome, StackThreadResult::Outcome::kCannotStart);
  std::string line = fatal_context_thread_message(r);
  // The text says 8MiB although 64 TiB were requested: it is fixed and not built from the size.
  EXPECT_NE(line.find("unable to create thread with 8MiB stack"), std::string::npos) << line;
  EXPECT_EQ(line.find('\n'), std::string::npos);
}

TEST(ContextThread, AFailingContextGivesOneLine) {
  // An exception that leaves a thread's function ends the whole process, so it has to be caught on
  // that thread and carried back as kFailed.
  StackThreadResult r = run_on_thread_with_stack(kContextThreadStackBytes, "context-create",
                                                 [] { throw std::bad_alloc(); });
  EXPECT_EQ(r.outcome, StackThreadResult::Outcome::kFailed);
  std::string line = fatal_context_thread_message(r);
  EXPECT_NE(line.find("generated context failed during its creation"), std::string::npos) << line;
  EXPECT_EQ(line.find('\n'), std::string::npos);
  // A default-constructed result yields an empty text, so there is no line to print without a
  // failure.
  EXPECT_TRUE(fatal_context_thread_message(StackThreadResult{}).empty());
}

TEST(SemanticVersion, ParsesAndPrints) {
  auto v = ::quarvel::updater::parse_semver("6.0.75");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->major, 6u);
  EXPECT_EQ(v->minor, 0u);
  EXPECT_EQ(v->patch, 75u);
  EXPECT_EQ(v->to_string(), "6.0.75");
  // The part after `-` and the part after `+` are each split at their dots, and the numeric `1`
  // and `5` stay strings.
  auto pre = ::quarvel::updater::parse_semver("1.2.3-rc.1+build.5");
  ASSERT_TRUE(pre);
  EXPECT_EQ(pre->pre, (std::vector<std::string>{"rc", "1"}));
  EXPECT_EQ(pre->build, (std::vector<std::string>{"build", "5"}));
  EXPECT_EQ(pre->to_string(), "1.2.3-rc.1+build.5");
  // Refused are a missing number, a `v` in front, empty parts, letters in place of numbers, and
  // leading zeros, both in `075` and in the numeric pre-release part `01`.
  for (const char* bad : {"6.0", "v6.0.75", "6.0.075", "6..1", "6.0.75-", "6.0.75-01", "a.b.c", ""})
    EXPECT_FALSE(::quarvel::updater::parse_semver(bad)) << bad;
}

TEST(DesktopShellConfig, PluginSettingsReaders) {
  DesktopShellConfig c;
  // Without any plugin settings the readers answer with empty values instead of throwing.
  EXPECT_TRUE(c.updater_endpoints().empty());
  EXPECT_EQ(c.updater_pubkey(), "");
  EXPECT_TRUE(c.deep_link_schemes().empty());
  // The inner braces around the single address make a JSON array of one string, which is the list
  // form the reader expects.
  c.plugins["updater"] = {{"endpoints", {"https://h/updates/latest.json"}}, {"pubkey", "KEY"}};
  c.plugins["deep-link"] = {{"desktop", {{"schemes", {"quarvel"}}}}};
  EXPECT_EQ(c.updater_endpoints(), std::vector<std::string>{"https://h/updates/latest.json"});
  EXPECT_EQ(c.updater_pubkey(), "KEY");
  EXPECT_EQ(c.deep_link_schemes(), std::vector<std::string>{"quarvel"});
}

TEST(CommandLine, ArgumentsWithoutTheProgramName) {
  // The function takes no arguments, so it finds the command line of the running process by
  // itself.
  std::vector<std::string> args = command_line_arguments();
  // The test runner may be given filters; the program name itself is never included.
  for (const auto& a : args) EXPECT_EQ(a.find("shell_core_tests"), std::string::npos);
}

}  // namespace
}  // namespace quarvel::shell
