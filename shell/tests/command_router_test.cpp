// The bridge's router without a toolkit: refusals and their texts, the thread each command runs
// on, the event commands' argument checks, the list-driven unavailable answers and the check that
// every granted command is answered.
#include "command_router.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include "command_catalog.h"

namespace quarvel::shell {
namespace {

using nlohmann::json;

// Stands in for the threads and the page. Jobs are only recorded, together with the thread they
// asked for, and wait until a test calls run_all(), which runs them on the test's own thread.
// Scripts are kept in the order they were handed over and never evaluated.
class FakeScheduler final : public CommandScheduler {
 public:
  struct Job {
    RunOn where;
    std::function<void()> run;
  };
  void schedule(RunOn where, std::function<void()> job) override {
    jobs.push_back({where, std::move(job)});
  }
  void evaluate(std::string script) override { scripts.push_back(std::move(script)); }
  void run_all() {
    // The list is taken out before anything runs, because a job may schedule another one. That one
    // lands in the emptied list and waits for the next run_all() instead of growing the vector
    // being looped over.
    auto pending = std::move(jobs);
    jobs.clear();
    for (auto& j : pending) j.run();
  }

  std::vector<Job> jobs;
  std::vector<std::string> scripts;
};

// What a test sees of one call. The slot is shared with the responder, so an answer that arrives
// after call() has returned still shows up here.
struct Routed {
  std::shared_ptr<std::optional<IpcAnswer>> answer = std::make_shared<std::optional<IpcAnswer>>();
  bool answered() const { return answer->has_value(); }
  // Both ok() and body() read the optional without a check, so a test must know that the call was
  // answered, through answered() or by having run the job, before it uses them.
  bool ok() const { return (*answer)->ok; }
  std::string body() const { return (*answer)->body; }
};

// Each test gets its own router, scheduler and release permission table, so commands registered in
// one test are unknown in the next.
class RouterTest : public ::testing::Test {
 protected:
  RouterTest()
      : router(std::make_shared<const CommandPermissionTable>(CommandPermissionTable::build(false)),
               scheduler) {}

  // Dispatches without running anything, so a command with a handler stays unanswered until the
  // scheduler runs. The defaults describe a page and window that the table accepts; a test
  // overrides only what it is about.
  Routed call(std::string command, json args = json::object(),
              std::string origin = "http://localhost:1430/trade", std::string window = "main",
              std::map<std::string, std::string> headers = {}) {
    IpcCall c;
    c.command = std::move(command);
    c.origin = std::move(origin);
    c.payload = std::move(args);
    c.headers = std::move(headers);
    Routed routed;
    // The lambda holds its own copy of the shared pointer, since it may be called long after this
    // function's local variable is gone.
    auto slot = routed.answer;
    router.dispatch(std::move(c),
                    std::make_shared<Responder>([slot](IpcAnswer a) { *slot = std::move(a); }),
                    window);
    return routed;
  }

  // Dispatches and runs whatever was scheduled.
  Routed run(std::string command, json args = json::object()) {
    Routed r = call(std::move(command), std::move(args));
    scheduler.run_all();
    return r;
  }

  // Must stay above the router, which is constructed with it: members are built in the order they
  // are declared and destroyed in reverse.
  FakeScheduler scheduler;
  CommandRouter router;
};

TEST_F(RouterTest, RefusedCallsAreAnsweredAtOnceWithTheirText) {
  // With this handler the updater service exists, so the refusals of updater|check below can only
  // come from the window or the origin. It also makes updater|install fail for its missing command
  // and not for a missing service.
  router.add_command("updater", "check",
                     {RunOn::Worker, [](const CommandContext& c) { c.resolve(nullptr); }});
  // The cases follow the order of the checks. The permission table comes first, also for a name
  // without the plugin prefix; then the service is looked up, as for tray and dialog, which are
  // granted but not registered here; the command itself comes last.
  struct Case {
    const char* command;
    const char* window;
    const char* origin;
    const char* text;
  } cases[] = {
      {"plugin:window|close", "main", "http://localhost:1430/",
       "Command plugin:window|close not allowed by ACL"},
      {"plugin:process|exit", "main", "http://localhost:1430/",
       "Command plugin:process|exit not allowed by ACL"},
      {"plugin:updater|check", "other", "http://localhost:1430/",
       "Command plugin:updater|check not allowed by ACL"},
      {"plugin:updater|check", "main", "http://127.0.0.1:1430/",
       "Command plugin:updater|check not allowed by ACL"},
      {"plugin:updater|check", "main", "http://localhost:3000/",
       "Command plugin:updater|check not allowed by ACL"},
      {"updater|check", "main", "http://localhost:1430/",
       "Command updater|check not allowed by ACL"},
      {"plugin:tray|new", "main", "http://localhost:1430/", "plugin tray not found"},
      {"plugin:dialog|message", "main", "http://localhost:1430/", "plugin dialog not found"},
      {"plugin:updater|install", "main", "http://localhost:1430/",
       "command install is not available in plugin updater"},
  };
  for (const auto& c : cases) {
    Routed r = call(c.command, json::object(), c.origin, c.window);
    ASSERT_TRUE(r.answered()) << c.command;
    EXPECT_FALSE(r.ok()) << c.command;
    EXPECT_EQ(r.body(), c.text);
    EXPECT_EQ((*r.answer)->kind, IpcAnswer::Kind::Text);
  }
  // None of these calls reached the scheduler, so a refusal is answered inside dispatch() and
  // costs no job.
  EXPECT_TRUE(scheduler.jobs.empty());
}

TEST_F(RouterTest, CommandsRunOnTheThreadTheyAskForWithTheirArgumentsAndScopes) {
  std::vector<std::string> scopes;
  json seen;
  // The handlers capture local variables by reference, so the jobs have to run before this test
  // returns.
  router.add_command("updater", "check", {RunOn::Worker, [&](const CommandContext& c) {
                                            seen = c.args;
                                            c.resolve({{"version", "6.0.76"}});
                                          }});
  router.add_command("window", "title",
                     {RunOn::Main, [](const CommandContext& c) { c.resolve("Quarvel"); }});
  router.add_command("shell", "open", {RunOn::Worker, [&](const CommandContext& c) {
                                         scopes = c.scopes;
                                         c.resolve(nullptr);
                                       }});

  Routed check = call("plugin:updater|check", {{"timeout", 5}});
  Routed title = call("plugin:window|title");
  // Built by hand because call() takes only JSON arguments, and this one shows that a call with a
  // raw byte payload is routed as well.
  IpcCall raw;
  raw.command = "plugin:shell|open";
  raw.origin = "http://localhost:1430/";
  raw.payload = Bytes{1, 2, 3};
  Routed open;
  auto slot = open.answer;
  router.dispatch(raw, std::make_shared<Responder>([slot](IpcAnswer a) { *slot = a; }), "main");

  ASSERT_EQ(scheduler.jobs.size(), 3u);
  EXPECT_EQ(scheduler.jobs[0].where, RunOn::Worker);
  EXPECT_EQ(scheduler.jobs[1].where, RunOn::Main);
  EXPECT_EQ(scheduler.jobs[2].where, RunOn::Worker);
  EXPECT_FALSE(check.answered());  // nothing runs until the scheduler runs it
  scheduler.run_all();
  EXPECT_EQ(seen, json({{"timeout", 5}}));
  EXPECT_EQ(check.body(), R"({"version":"6.0.76"})");
  EXPECT_EQ(title.body(), R"("Quarvel")");
  // The scope comes from the grant that let the call through, not from the page's arguments.
  EXPECT_EQ(scopes, std::vector<std::string>{"OpenUrlScope"});
  ASSERT_TRUE(open.answered());
  EXPECT_TRUE(open.ok());
}

TEST_F(RouterTest, AFailingCommandAnswersItsErrorOnce) {
  // The first answer wins: the later resolve() neither replaces the text nor turns the error into
  // a success.
  router.add_command("updater", "check", {RunOn::Worker, [](const CommandContext& c) {
                                            c.reject("first");
                                            c.resolve("second");
                                          }});
  // An exception that leaves a handler becomes the call's error answer, so the page is not left
  // waiting. A standard exception gives its what() text, and anything else, such as the int below,
  // gives a fixed text.
  router.add_command("updater", "install", {RunOn::Worker, [](const CommandContext&) {
                                              throw std::runtime_error("boom");
                                            }});
  router.add_command("updater", "download",
                     {RunOn::Worker, [](const CommandContext&) { throw 42; }});
  Routed twice = run("plugin:updater|check");
  Routed thrown = run("plugin:updater|install");
  Routed odd = run("plugin:updater|download");
  EXPECT_FALSE(twice.ok());
  EXPECT_EQ(twice.body(), "first");
  EXPECT_EQ(thrown.body(), "boom");
  EXPECT_EQ(odd.body(), "the command failed");
}

TEST_F(RouterTest, EventNameRule) {
  for (const char* good : {"deep-link://new-url", "desktop://close-requested", "a_B-9:/"})
    EXPECT_TRUE(valid_event_name(good)) << good;
  // The refused names include the empty one, a dot, a space, a newline and é, whose two UTF-8
  // bytes are not ASCII letters.
  for (const char* bad : {"", "close requested", "a.b", "x;alert(1)", "caf\xc3\xa9", "a\nb"})
    EXPECT_FALSE(valid_event_name(bad)) << bad;
}

TEST_F(RouterTest, EventCommandsCheckTheirArguments) {
  const std::string bad_name =
      "invalid arguments: the event name may hold only letters, digits, -, /, : and _";
  // The arguments are checked one by one and the first problem is the one reported. A missing
  // value and one of the wrong type share a text, as with the absent event and the number 7, and a
  // handler of -1 is refused because callback ids are unsigned. A target that is present but
  // incomplete is an error too, not a listener for everything.
  struct Case {
    const char* command;
    json args;
    std::string text;
  } cases[] = {
      {"plugin:event|listen", {{"event", "a b"}, {"handler", 1}}, bad_name},
      {"plugin:event|listen", {{"handler", 1}}, "invalid arguments: `event` must be a text"},
      {"plugin:event|listen",
       {{"event", 7}, {"handler", 1}},
       "invalid arguments: `event` must be a text"},
      {"plugin:event|listen",
       {{"event", "e"}},
       "invalid arguments: `handler` must be a callback id"},
      {"plugin:event|listen",
       {{"event", "e"}, {"handler", -1}},
       "invalid arguments: `handler` must be a callback id"},
      {"plugin:event|listen",
       {{"event", "e"}, {"handler", 1}, {"target", {{"kind", "Window"}}}},
       "invalid arguments: `target` is not an event target"},
      {"plugin:event|unlisten",
       {{"event", "e"}},
       "invalid arguments: `eventId` must be a listener id"},
      {"plugin:event|unlisten", {{"event", "e e"}, {"eventId", 1}}, bad_name},
      {"plugin:event|emit", {{"event", "</script>"}}, bad_name},
      {"plugin:event|emit_to",
       {{"event", "e"}},
       "invalid arguments: `target` is not an event target"},
  };
  for (const auto& c : cases) {
    Routed r = run(c.command, c.args);
    ASSERT_TRUE(r.answered()) << c.command << " " << c.args;
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.body(), c.text) << c.command << " " << c.args;
  }
  // Neither a refused listen nor a refused emit may leave a script behind for the page, even
  // though each call was answered.
  EXPECT_TRUE(scheduler.scripts.empty());
}

TEST_F(RouterTest, ListenersBelongToOnePageLoad) {
  Routed id = run("plugin:event|listen", {{"event", "desktop://close-requested"},
                                          {"target", {{"kind", "Window"}, {"label", "main"}}},
                                          {"handler", 77u}});
  ASSERT_TRUE(id.ok()) << id.body();
  // run() has already emptied the list, so this shows that listening left no follow-up job
  // waiting.
  EXPECT_EQ(scheduler.jobs.size(), 0u);
  ASSERT_EQ(scheduler.scripts.size(), 1u);  // the page's registry learns the listener
  EXPECT_NE(scheduler.scripts[0].find("77"), std::string::npos);
  EXPECT_TRUE(router.has_listener("desktop://close-requested", "main"));
  EXPECT_FALSE(router.has_listener("desktop://close-requested", "other"));

  // Aimed at the window that listens, so one dispatch script joins the registration script from
  // above.
  router.emit("desktop://close-requested", nullptr, "main");
  EXPECT_EQ(scheduler.scripts.size(), 2u);
  router.emit("nobody-listens", nullptr);
  EXPECT_EQ(scheduler.scripts.size(), 2u);  // nothing to evaluate

  // A newly loaded page has none of the old page's callbacks, so the listeners are dropped with
  // the page that registered them.
  router.page_committed();
  EXPECT_FALSE(router.has_listener("desktop://close-requested", "main"));
}

TEST_F(RouterTest, ChannelFetchIsExemptFromTheTable) {
  // Queues a message in the router's own outbox, the one the fetch command reads from. As JSON the
  // text is 10002 bytes.
  std::string push = router.outbox().send(5, std::string(10000, 'x'));  // too large to push
  EXPECT_NE(push.find("plugin:__DESKTOP_CHANNEL__|fetch"), std::string::npos);
  // The fetch calls use call() and never run the scheduler, so their answers are given during
  // dispatch. The channel id comes from the lower-case header, and a missing or non-numeric one
  // gets the same text.
  Routed none = call("plugin:__DESKTOP_CHANNEL__|fetch");
  Routed bad = call("plugin:__DESKTOP_CHANNEL__|fetch", json::object(), "http://localhost:1430/",
                    "main", {{"desktop-channel-id", "x"}});
  Routed queued = call("plugin:__DESKTOP_CHANNEL__|fetch", json::object(), "http://localhost:1430/",
                       "main", {{"desktop-channel-id", "5"}});
  // The previous fetch took the only message, so the same request now fails and names the channel.
  Routed empty = call("plugin:__DESKTOP_CHANNEL__|fetch", json::object(), "http://localhost:1430/",
                      "main", {{"desktop-channel-id", "5"}});
  EXPECT_EQ(none.body(), "missing or invalid Desktop-Channel-Id header");
  EXPECT_EQ(bad.body(), "missing or invalid Desktop-Channel-Id header");
  ASSERT_TRUE(queued.ok());
  EXPECT_EQ(queued.body(), json(std::string(10000, 'x')).dump());
  EXPECT_EQ(empty.body(), "no queued message for channel 5");
}

TEST_F(RouterTest, UnavailableCommandsAnswerTheTextOfTheList) {
  // Registers the texts that the command list holds for each service. This also makes the service
  // known, which is why window|title at the end complains about the command and not about a
  // missing plugin.
  for (const char* service : {"menu", "image", "window", "webview", "notification"})
    router.add_unavailable_commands(service);
  struct Case {
    const char* command;
    const char* text;
  } cases[] = {
      {"plugin:menu|popup", "menus are not available in this application"},
      {"plugin:image|from_bytes", "images are not available in this application"},
      {"plugin:window|scene_identifier", "this window property does not exist on this platform"},
      {"plugin:webview|internal_toggle_devtools",
       "the developer tools are not available in this build"},
      {"plugin:notification|show", "notification show is not available on this platform"},
      // A command the list gives a handler gets none from these registrations.
      {"plugin:window|title", "command title is not available in plugin window"},
  };
  for (const auto& c : cases) {
    Routed r = run(c.command);
    ASSERT_TRUE(r.answered()) << c.command;
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.body(), c.text);
  }
}

TEST_F(RouterTest, ReportsGrantedCommandsThatNothingAnswers) {
  // Asks the router again each time, because the registrations made between the checks change the
  // result.
  auto unanswered = [this] { return router.unanswered_commands(); };
  auto contains = [](const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
  };
  // The router itself answers the event service; tray is meant to have no service.
  EXPECT_FALSE(contains(unanswered(), "plugin:event|listen"));
  EXPECT_FALSE(contains(unanswered(), "plugin:tray|new"));
  EXPECT_TRUE(contains(unanswered(), "plugin:window|title"));
  EXPECT_TRUE(contains(unanswered(), "plugin:menu|popup"));

  router.add_service("window");  // a declared service with no handler answers nothing
  EXPECT_TRUE(contains(unanswered(), "plugin:window|title"));
  // An empty handler is enough: the report looks at what is registered and does not run anything.
  router.add_command("window", "title", {RunOn::Main, [](const CommandContext&) {}});
  router.add_unavailable_commands("menu");
  EXPECT_FALSE(contains(unanswered(), "plugin:window|title"));
  EXPECT_FALSE(contains(unanswered(), "plugin:menu|popup"));

  // The rule is reversed for tray: its commands count as settled while the service is absent, and
  // declaring it makes them show up.
  router.add_service("tray");  // a tray service would contradict the list
  EXPECT_TRUE(contains(unanswered(), "plugin:tray|new"));
}

TEST(WireNames, SplitIntoServiceAndCommand) {
  auto wire = split_wire_name("plugin:deep-link|get_current");
  ASSERT_TRUE(wire);
  EXPECT_EQ(wire->service, "deep-link");
  EXPECT_EQ(wire->command, "get_current");
  // An empty command still splits, and it is left to later lookups to find nothing under it. An
  // empty service, a missing prefix or a missing bar gives no result.
  auto empty_command = split_wire_name("plugin:app|");
  ASSERT_TRUE(empty_command);
  EXPECT_EQ(empty_command->command, "");
  for (const char* bad : {"plugin:|x", "updater|check", "plugin:updater", ""})
    EXPECT_FALSE(split_wire_name(bad)) << bad;
}

TEST(CommandList, EveryUnavailableCommandHasItsTextAndOnlyOpenHasAScope) {
  std::set<std::string> names;
  for (const GrantedCommand& g : granted_commands()) {
    // insert() reports false for a name already in the set, which is how a command listed twice is
    // caught.
    EXPECT_TRUE(names.insert(g.wire_name()).second) << "listed twice: " << g.wire_name();
    // Comparing the two conditions checks both directions: an unavailable command without a text
    // fails, and so does a text on a command that is available. The scope check below works the
    // same way for shell|open.
    EXPECT_EQ(g.provision == Provision::kUnavailable, !g.unavailable_text.empty()) << g.wire_name();
    EXPECT_EQ(!g.scope.empty(), g.wire_name() == "plugin:shell|open") << g.wire_name();
  }
}

}  // namespace
}  // namespace quarvel::shell
