/*
 * Checks how a link given on the command line becomes the application's current deep link.
 * deep_link_from_args picks the link out of the arguments, and DeepLinkService keeps it, reports
 * it through get_current and announces it through the callback given to start. The same table of
 * arguments is run through both, so the two must agree. The remaining tests cover a second start,
 * reads from several threads, the process's own arguments and the list of accepted schemes.
 */
#include "deep_link.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quarvel::shell {
namespace {

using Args = std::vector<std::string>;

// One row of the table: expected is the link as it must come out, or nullopt when the arguments
// must give no link and no event.
struct ArgsCase {
  const char* name;
  Args args;  // after the program name
  std::optional<std::string> expected;
};

TEST(DeepLink, CurrentListFromTheArguments) {
  const std::vector<ArgsCase> cases = {
      {"sign-in link", {"quarvel://desktop-login?d=abc"}, "quarvel://desktop-login?d=abc"},
      {"encoded token kept as given",
       {"quarvel://desktop-login?d=eyJhIjoxfQ%3D%3D%2Bx"},
       "quarvel://desktop-login?d=eyJhIjoxfQ%3D%3D%2Bx"},
      {"scheme case folded", {"QuarVel://desktop-login?d=A"}, "quarvel://desktop-login?d=A"},
      {"no authority", {"quarvel:desktop-login"}, "quarvel:desktop-login"},
      {"port and fragment", {"quarvel://h:8080/p#f"}, "quarvel://h:8080/p#f"},
      {"no argument", {}, std::nullopt},
      {"two arguments", {"quarvel://desktop-login?d=abc", "--verbose"}, std::nullopt},
      {"same link twice", {"quarvel://a?d=1", "quarvel://a?d=1"}, std::nullopt},
      {"web address", {"https://quarvel.example/desktop-login?d=abc"}, std::nullopt},
      {"not a url", {"not a url"}, std::nullopt},
      {"bare word", {"quarvel"}, std::nullopt},
      {"empty", {""}, std::nullopt},
      {"scheme with a bad character", {"quar_vel://x"}, std::nullopt},
      {"scheme prefix only", {"quarvelx://desktop-login"}, std::nullopt},
      {"option-looking argument", {"--quarvel://x"}, std::nullopt},
      {"space inside", {"quarvel://desktop-login?d=a b"}, std::nullopt},
      {"line break inside", {"quarvel://desktop-login?d=a\nb"}, std::nullopt},
      {"port out of range", {"quarvel://h:65536/"}, std::nullopt},
      {"port not numeric", {"quarvel://h:80a/"}, std::nullopt},
      {"forbidden host character", {"quarvel://a<b/"}, std::nullopt},
      {"unclosed bracket host", {"quarvel://[::1/x"}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The program name takes the first place, as in a real command line, so a row with no
    // arguments still passes a list of one.
    Args args{"/usr/bin/quarvel-desktop"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(deep_link_from_args(args, {"quarvel"}), c.expected);

    // A new service for each row, because a service keeps the link of its first start.
    DeepLinkService service;
    std::vector<std::pair<std::string, nlohmann::json>> emitted;
    // The events are examined right after start returns, with no waiting, so start has to call
    // this before it returns.
    service.start(args, [&](std::string_view event, const nlohmann::json& payload) {
      emitted.emplace_back(std::string(event), payload);
    });
    if (c.expected) {
      EXPECT_EQ(service.get_current(), nlohmann::json::array({*c.expected}));
      ASSERT_EQ(emitted.size(), 1u);
      EXPECT_EQ(emitted[0].first, "deep-link://new-url");
      EXPECT_EQ(emitted[0].second, nlohmann::json::array({*c.expected}));
    } else {
      // No link is reported as JSON null, not as an empty array.
      EXPECT_TRUE(service.get_current().is_null());
      EXPECT_TRUE(emitted.empty());
    }
  }
}

TEST(DeepLink, SetOnlyOnceAndReadableFromOtherThreads) {
  DeepLinkService service;
  EXPECT_TRUE(service.get_current().is_null());  // before start
  service.start({"prog", "quarvel://desktop-login?d=first"});
  int emits = 0;
  // This link is valid too, so the missing event comes from the earlier start and not from the
  // arguments.
  service.start({"prog", "quarvel://desktop-login?d=second"},
                [&](std::string_view, const nlohmann::json&) { ++emits; });
  EXPECT_EQ(emits, 0);

  std::vector<std::thread> readers;
  std::vector<nlohmann::json> seen(4);
  // i is captured by value because the loop goes on changing it. Each thread writes only its own
  // element of a vector already at full size, so no lock is needed, and the joins come before the
  // results are read.
  for (int i = 0; i < 4; ++i) readers.emplace_back([&, i] { seen[i] = service.get_current(); });
  for (auto& t : readers) t.join();
  for (const auto& s : seen)
    EXPECT_EQ(s, nlohmann::json::array({"quarvel://desktop-login?d=first"}));
}

TEST(DeepLink, ProcessArguments) {
  // Empty arguments survive (they count: "prog ''" is not "prog").
  EXPECT_EQ(current_process_args(), testing::internal::GetArgvs());
}

TEST(DeepLink, SchemeListComesFromTheConfiguration) {
  EXPECT_EQ(deep_link_from_args({"p", "other://x"}, {"quarvel", "other"}), "other://x");
  // An empty scheme list accepts nothing, not even quarvel: no scheme is built in.
  EXPECT_EQ(deep_link_from_args({"p", "quarvel://x"}, {}), std::nullopt);
}

}  // namespace
}  // namespace quarvel::shell
