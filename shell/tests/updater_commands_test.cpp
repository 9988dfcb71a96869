// The updater commands against a local HTTPS server whose CA is made at test time.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>

#include "updater.h"
#include "updater_error.h"
#include "updater_test_support.h"

namespace quarvel::updater {
namespace {

using namespace testing;
using nlohmann::json;

// The search resumes after the inserted text, so a replacement that itself contains `from` is not
// expanded again. `from` must not be empty: an empty pattern matches at every position and the
// loop would not end.
std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (auto pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
    s.replace(pos, from.size(), to);
  return s;
}

// Each test gets its own image in a temporary directory, while the server and its document root
// come from the world object. Files put on the server therefore carry the test's name, so that
// tests using the same short name, such as m.json, do not overwrite each other's files.
class UpdaterCommands : public ::testing::Test {
 protected:
  // Builds the starting state that the failure tests compare against: a 4096-byte image with mode
  // 0755. Its bytes come from fixed arguments to `sample_bytes`, so a test can generate them again
  // instead of keeping a copy.
  void SetUp() override {
    prefix_ = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(image_root_.path() / "app");
    image_ = image_root_.path() / "app" / "Quarvel.AppImage";
    write_file(image_, sample_bytes(4096, 99, true), fs::perms(0755));
    env_.executable = image_;  // a plain build: the running executable is the image
    env_.temp_dir = image_root_.path();
  }

  // Serves `data` as www/<test>-<name>; returns its path on the server.
  std::string put(const std::string& name, const std::string& data) {
    // The file name and the returned path are built from the same prefix and name, so a second put
    // under one name within a test leads to the same path.
    write_file(world_.www() / (prefix_ + "-" + name), data);
    return "/files/" + prefix_ + "-" + name;
  }

  // Serves a package and returns the Base64 signature made for it.
  std::string publish(const std::string& name, const std::string& data, bool legacy = false,
                      const std::string& key = "sign") {
    // `sign` is handed a path rather than the bytes, so the file has to be in place first.
    // Changing the served file afterwards leaves the returned signature belonging to the old
    // content.
    put(name, data);
    return world_.sign(world_.www() / (prefix_ + "-" + name), legacy, key);
  }

  // The package is listed only under the key that includes the build kind. `url` and `signature`
  // go in verbatim, so a test can pass a dummy such as "s" when it never downloads.
  static json manifest(const std::string& version, const std::string& url,
                       const std::string& signature) {
    return {{"version", version},
            {"notes", "What changed"},
            {"pub_date", "2026-12-13T19:11:11Z"},
            {"platforms", {{"linux-x86_64-appimage", {{"url", url}, {"signature", signature}}}}}};
  }

  // Version 6.0.75 is the baseline for the version comparisons in these tests. `ca_file` names the
  // test CA, without which the local server's certificate would not be accepted. `manifest_path`
  // needs its leading slash, as returned by `put`.
  UpdaterConfig config_for(const std::string& manifest_path) {
    UpdaterConfig c;
    c.current_version = "6.0.75";
    c.endpoints = {server_.url(manifest_path)};
    c.pubkey = world_.public_key();
    c.ca_file = (world_.dir() / "ca.pem").string();
    return c;
  }

  // An updater whose resource ids are counted by the test.
  std::unique_ptr<Updater> updater_for(UpdaterConfig config) {
    // The counter is raised before it is returned, so the first id is 1, and it runs on across
    // several updaters in one test. The callback captures the fixture by pointer, so an updater
    // must not outlive the test object.
    return std::make_unique<Updater>(std::move(config), env_, [this] { return ++ids_issued_; });
  }

  // Checks against a manifest published for this test; expects an update and returns its rid.
  std::uint64_t check_update(Updater& updater) {
    // The EXPECT forms are used because gtest's ASSERT macros return without a value and do not
    // compile in a function that returns one. On failure the result is 0, which the counter in
    // `updater_for` never issues, so a later use of it cannot hit a real resource by accident.
    const CommandResult r = updater.check(json::object());
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.value.is_object()) << r.value;
    return r.value.is_object() ? r.value.at("rid").get<std::uint64_t>() : 0;
  }

  // Asks the server which requests it has seen, using the same HTTPS client code as the updater.
  // The answer can include requests that the calling test is not interested in, so callers select
  // entries by path.
  json journal() {
    HttpSettings s;
    s.user_agent = "journal";
    s.ca_file = (world_.dir() / "ca.pem").string();
    std::string body;
    // The first callback accepts whatever status and length it is given. The second may be called
    // several times with pieces of the body, so the text is parsed only after the transfer has
    // returned.
    https_get(server_.url("/__journal"), "application/json", {}, s,
              {[](long, std::optional<std::uint64_t>) { return true; },
               [&](const char* d, std::size_t n) { body.append(d, n); }});
    return json::parse(body);
  }

  // Members are initialised in declaration order, and `server_` is taken from `world_`, so these
  // two lines must stay in this order.
  UpdaterWorld& world_ = UpdaterWorld::get();
  FixtureServer& server_ = world_.server();
  std::string prefix_;
  TempDir image_root_;
  fs::path image_;
  InstallEnvironment env_;
  // Counts the ids handed out through `updater_for`. A test can note the value, run a command and
  // compare, which shows whether the command registered a new resource.
  std::uint64_t ids_issued_ = 0;
};

// Records download events in the order they arrive. The sink holds a pointer to this object, so
// the log must stay in place and alive for as long as the sink may be called.
struct EventLog {
  std::vector<DownloadEvent> events;
  ProgressSink sink() {
    return [this](const DownloadEvent& e) { events.push_back(e); };
  }
  // Adds up the Progress chunks alone. For a complete download the sum has to equal the package
  // size, which would reveal a chunk that was lost or reported twice.
  std::uint64_t progress_sum() const {
    std::uint64_t sum = 0;
    for (const auto& e : events)
      sum += e.kind == DownloadEvent::Kind::Progress ? e.chunk_length : 0;
    return sum;
  }
};

// Runs one manifest per row through `check` and expects one of three outcomes: an error with exact
// text, success with null for no update, or success with an object describing the update.
TEST_F(UpdaterCommands, ManifestTable) {
  const std::string sig = publish("p.bin", sample_bytes(1000, 1, true));
  // `publish` returns the signature but not the path, so the same bytes are put a second time to
  // get it. The content is identical, so the signature still matches the file.
  const std::string url = server_.url(put("p.bin", sample_bytes(1000, 1, true)));
  // The markers stay in the text until the loop fills them in, which keeps the rows readable and
  // lets one entry be reused under several platform keys.
  const std::string entry = R"({"url": "$URL", "signature": "$SIG"})";
  const std::string platforms = R"("platforms": {"linux-x86_64-appimage": )" + entry + "}";
  struct Row {
    const char* name;
    std::string body;
    // An empty `version` together with an empty `error` stands for a successful check that finds
    // nothing newer.
    std::optional<std::string> version;  // the update expected, if any
    std::string error;                   // the error expected, if any
  };
  // The version rows compare against 6.0.75. 5.9.100 is older because the major number decides
  // before the 100 is looked at, and 6.0.75-rc.1 is older because a pre-release comes before its
  // release. 6.0.75+b1 is expected to count as newer, although semantic versioning ignores build
  // metadata for precedence. Leading v letters are dropped, even two of them, and `name` serves
  // when `version` is absent.
  const Row rows[] = {
      {"same version with v", R"({"version": "v6.0.75", )" + platforms + "}", std::nullopt, ""},
      {"next patch", R"({"version": "6.0.76", )" + platforms + "}", "6.0.76", ""},
      {"next patch with vv", R"({"version": "vv6.0.76", )" + platforms + "}", "6.0.76", ""},
      {"pre-release of next patch", R"({"version": "6.0.76-rc.1", )" + platforms + "}",
       "6.0.76-rc.1", ""},
      {"build metadata", R"({"version": "6.0.75+b1", )" + platforms + "}", "6.0.75+b1", ""},
      {"pre-release of current", R"({"version": "6.0.75-rc.1", )" + platforms + "}", std::nullopt,
       ""},
      {"older", R"({"version": "5.9.100", )" + platforms + "}", std::nullopt, ""},
      {"two-part version", R"({"version": "6.0", )" + platforms + "}", std::nullopt,
       "the version \"6.0\" of the update manifest is not a semantic version"},
      {"only name", R"({"name": "v6.0.76", )" + platforms + "}", "6.0.76", ""},
      {"bad pub_date", R"({"version": "6.0.76", "pub_date": "13 Dec 2026", )" + platforms + "}",
       std::nullopt,
       "the `pub_date` field of the update manifest is not an RFC 3339 date-time: 13 Dec 2026"},
      {"only linux-x86_64",
       R"({"version": "6.0.76", "platforms": {"linux-x86_64": )" + entry + "}}", "6.0.76", ""},
      {"only other systems",
       R"({"version": "6.0.76", "platforms": {"darwin-aarch64": )" + entry +
           R"(, "windows-x86_64": )" + entry + "}}",
       std::nullopt,
       "the platform `linux-x86_64-appimage` or `linux-x86_64` was not found in the `platforms` object of the update manifest"},
      {"top-level package", R"({"version": "6.0.76", "url": "$URL", "signature": "$SIG"})",
       "6.0.76", ""},
      {"no url", R"({"version": "6.0.76", "signature": "$SIG"})", std::nullopt,
       "the `url` field was not set on the updater response"},
      {"no signature", R"({"version": "6.0.76", "url": "$URL"})", std::nullopt,
       "the `signature` field was not set on the updater response"},
      {"entry without url",
       R"({"version": "6.0.76", "platforms": {"linux-x86_64": {"signature": "s"}}})", std::nullopt,
       "the `url` field was not set on the updater response"},
      {"no version", R"({"platforms": {}})", std::nullopt, "the update manifest has no `version`"},
      {"not an object", R"(["6.0.76"])", std::nullopt, "the update manifest is not a JSON object"},
  };
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The signature is Base64 and so contains no dollar sign, which means neither substitution can
    // create a marker for the other.
    const std::string body = replace_all(replace_all(r.body, "$URL", url), "$SIG", sig);
    const std::string path = put("manifest-" + std::to_string(n++) + ".json", body);
    auto updater = updater_for(config_for(path));
    const CommandResult result = updater->check(json::object());
    // The error text has to be tested first, because error rows leave `version` empty too and
    // would otherwise be taken for rows without an update.
    if (!r.error.empty()) {
      EXPECT_FALSE(result.ok);
      EXPECT_EQ(result.error, r.error);
    } else if (!r.version) {
      EXPECT_TRUE(result.ok) << result.error;
      EXPECT_TRUE(result.value.is_null()) << result.value;
    } else {
      ASSERT_TRUE(result.ok) << result.error;
      ASSERT_TRUE(result.value.is_object()) << result.value;
      EXPECT_EQ(result.value.at("version"), *r.version);
      EXPECT_EQ(result.value.at("currentVersion"), "6.0.75");
      // `rawJson` must equal the whole manifest as it was served, including fields the updater
      // does not use.
      EXPECT_EQ(result.value.at("rawJson"), json::parse(body));
      EXPECT_TRUE(result.value.at("rid").is_number_unsigned());
    }
  }
}

TEST_F(UpdaterCommands, MetadataCarriesDateAndNotesOrNulls) {
  const std::string sig = publish("p.bin", sample_bytes(1000, 1, true));
  json full = manifest("6.0.76", server_.url("/files/x"), sig);
  // A valid but unusual RFC 3339 spelling: a lower-case t, trailing zeros in the fraction and a
  // numeric zero offset. The reply must carry the normalised form, so .500+00:00 becomes .5Z and t
  // becomes T.
  full["pub_date"] = "2026-12-13t19:11:11.500+00:00";
  auto updater = updater_for(config_for(put("full.json", full.dump())));
  // Null arguments are accepted just like an empty object.
  CommandResult r = updater->check(nullptr);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value.at("date"), "2026-12-13T19:11:11.5Z");
  EXPECT_EQ(r.value.at("body"), "What changed");
  // The six keys are `rid`, `version`, `currentVersion`, `date`, `body` and `rawJson`. Adding a
  // field to the reply makes this count fail.
  EXPECT_EQ(r.value.size(), 6u);

  // Without the two optional fields the keys must still be present with null values. `at` throws
  // for a missing key, so leaving them out of the reply would fail here as well.
  json bare = full;
  bare.erase("pub_date");
  bare.erase("notes");
  updater = updater_for(config_for(put("bare.json", bare.dump())));
  r = updater->check(json::object());
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.value.at("date").is_null());
  EXPECT_TRUE(r.value.at("body").is_null());
}

// The endpoint's answer is unsigned outside input: a manifest nested a hundred thousand levels
// deep must not reach the copy of the document (which recurses per level on a worker thread).
TEST_F(UpdaterCommands, DeeplyNestedManifestsAreRefusedLikeMalformedOnes) {
  const std::string sig = publish("p.bin", sample_bytes(1000, 1, true));
  const std::string head = manifest("6.0.76", server_.url("/files/x"), sig).dump();
  // Cuts the closing brace off the serialised manifest, appends one more member and closes the
  // object again. The rest stays a valid manifest, so nesting alone decides between acceptance and
  // refusal.
  const auto with_extra = [&](std::size_t arrays) {
    // The manifest object is level 1; "extra" adds `arrays` levels below it.
    return head.substr(0, head.size() - 1) + R"(,"extra":)" + std::string(arrays, '[') +
           std::string(arrays, ']') + "}";
  };
  // 127 arrays plus the manifest object make 128 levels, the deepest document accepted. The loop
  // below starts at 128 arrays, which makes 129 levels and is already refused.
  auto updater = updater_for(config_for(put("deep-127.json", with_extra(127))));
  CommandResult r = updater->check(json::object());
  ASSERT_TRUE(r.ok) << r.error;
  // Comparing the dump shows that the nested value arrived complete in the reply and was not cut
  // short.
  EXPECT_EQ(r.value.at("rawJson").at("extra").dump(),
            std::string(127, '[') + std::string(127, ']'));

  // Dropping the final brace gives plainly broken JSON. Its message sets the wording that the
  // too-deep manifests must share, apart from the URL.
  const std::string malformed_path = put("malformed.json", head.substr(0, head.size() - 1));
  const std::string malformed_error =
      "the update manifest from " + server_.url(malformed_path) + " is not valid JSON";
  EXPECT_EQ(updater_for(config_for(malformed_path))->check(json::object()).error, malformed_error);
  for (const std::size_t arrays : {std::size_t{128}, std::size_t{100'000}}) {
    SCOPED_TRACE(arrays);
    const std::string path = put("deep.json", with_extra(arrays));
    r = updater_for(config_for(path))->check(json::object());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "the update manifest from " + server_.url(path) + " is not valid JSON");
  }
}

TEST_F(UpdaterCommands, EndpointAnswersAndTransportFailures) {
  // The signature "s" is no real one and the package path is never fetched. That is enough here,
  // because `check` passes on what the manifest says and the signature is verified only once a
  // package is downloaded.
  const std::string good =
      put("good.json", manifest("6.0.76", server_.url("/files/x"), "s").dump());
  // Same port and same file as the HTTPS address, so only the scheme differs and a refusal cannot
  // be blamed on a missing file.
  const std::string http_url = "http://127.0.0.1:" + std::to_string(server_.port()) + good;
  // A loopback port that nothing listens on.
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // `addr` was zero-initialised, so the port is 0 and the kernel picks a free one. `getsockname`
  // then reads back which port it was, and closing the socket leaves it without a listener.
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  ::close(s);
  const std::string closed =
      "https://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/latest.json";

  enum Expect { Update, NoUpdate, Error };
  struct Row {
    const char* name;
    std::vector<std::string> endpoints;
    Expect expect;
    std::string error_start;
  };
  // A failed endpoint, whether by HTTP status or by connection, passes the check on to the next
  // one, while a 204 is a final answer meaning no update. Redirects are followed to HTTPS targets
  // but not to HTTP. In the last row %7B%7B and %7D%7D are encoded double braces, so the path
  // becomes linux-x86_64-6.0.75.json after the test's prefix.
  const Row rows[] = {
      {"204", {server_.url("/status/204")}, NoUpdate, ""},
      {"404",
       {server_.url("/status/404")},
       Error,
       "Could not fetch a valid release JSON from the remote"},
      {"500",
       {server_.url("/status/500")},
       Error,
       "Could not fetch a valid release JSON from the remote"},
      {"204 after 404", {server_.url("/status/404"), server_.url("/status/204")}, NoUpdate, ""},
      {"manifest after 404", {server_.url("/status/404"), server_.url(good)}, Update, ""},
      {"manifest after a connection failure", {closed, server_.url(good)}, Update, ""},
      {"connection failure", {closed}, Error, "error sending request for url (" + closed + "): "},
      {"not JSON",
       {server_.url(put("bad.json", "{\"version\": "))},
       Error,
       "the update manifest from "},
      {"https redirect", {server_.url("/redirect?to=" + server_.url(good))}, Update, ""},
      {"redirect to http",
       {server_.url("/redirect?to=" + http_url)},
       Error,
       "error sending request for url ("},
      {"http endpoint",
       {http_url},
       Error,
       "the updater endpoint " + http_url + " does not use the `https` protocol"},
      {"no endpoint (the default build)", {}, Error, "updates are not configured in this build"},
      {"placeholders",
       {server_.url("/files/" + prefix_ + "-{{target}}-%7B%7Barch%7D%7D-{{current_version}}.json")},
       Update,
       ""},
  };
  // This is the file the placeholder row resolves to. It must be in place before the loop runs the
  // checks.
  put("linux-x86_64-6.0.75.json", manifest("6.0.76", server_.url("/files/x"), "s").dump());
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The path given here does not matter, since the endpoint list is replaced on the next line.
    // The call supplies the remaining settings.
    UpdaterConfig config = config_for("/");
    config.endpoints = r.endpoints;
    const CommandResult result = updater_for(config)->check(json::object());
    switch (r.expect) {
      case Update:
        EXPECT_TRUE(result.ok) << result.error;
        EXPECT_TRUE(result.value.is_object()) << result.value;
        break;
      case NoUpdate:
        EXPECT_TRUE(result.ok) << result.error;
        EXPECT_TRUE(result.value.is_null()) << result.value;
        break;
      case Error:
        EXPECT_FALSE(result.ok);
        // `rfind` with position 0 matches only at the start of the text, so this is a prefix test.
        // The remainder of a transport error comes from the HTTP library and is not fixed here.
        EXPECT_EQ(result.error.rfind(r.error_start, 0), 0u) << result.error;
        break;
    }
  }
}

TEST_F(UpdaterCommands, PeerIsVerifiedAgainstTheConfiguredTrust) {
  const std::string path = put("m.json", manifest("6.0.76", server_.url("/files/x"), "s").dump());
  // Neither trust source knows the CA that signed the server's certificate: the first is a
  // different CA file, and the empty path selects the system store. Both must end the request
  // before any manifest is read.
  for (const std::string& ca : {(world_.dir() / "other_ca.pem").string(), std::string()}) {
    SCOPED_TRACE(ca.empty() ? "system store" : "unrelated CA");
    UpdaterConfig config = config_for(path);
    config.ca_file = ca;
    const CommandResult r = updater_for(config)->check(json::object());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.rfind("error sending request for url (", 0), 0u) << r.error;
    // Other transport failures share the same prefix, so the word "certificate" is what shows that
    // verification was the cause.
    EXPECT_NE(r.error.find("certificate"), std::string::npos) << r.error;
  }
}

TEST_F(UpdaterCommands, RequestsCarryTheUpdaterHeaders) {
  const std::string package = sample_bytes(5000, 2, true);
  const std::string sig = publish("p.bin", package);
  const std::string path =
      put("m.json", manifest("6.0.76", server_.url("/files/" + prefix_ + "-p.bin"), sig).dump());
  auto updater = updater_for(config_for(path));
  // Caller headers are passed to both commands, but `User-Agent` and `Accept` must not replace the
  // updater's own values. The journal is checked for what really went over the wire.
  const json extra = {
      {"headers", {{"User-Agent", "spoofed"}, {"Accept", "text/html"}, {"X-Extra", "1"}}}};
  const CommandResult checked = updater->check(extra);
  ASSERT_TRUE(checked.ok) << checked.error;
  json download_args = extra;
  download_args["rid"] = checked.value.at("rid");
  const CommandResult downloaded = updater->download(download_args, {});
  ASSERT_TRUE(downloaded.ok) << downloaded.error;

  int seen = 0;
  // Entries for other paths are skipped. The two paths expect different `Accept` values, JSON for
  // the manifest and a byte stream for the package, but share one `User-Agent` built from the
  // configured current version.
  for (const json& request : journal()) {
    const std::string p = request.at("path");
    if (p == path) {
      EXPECT_EQ(request.at("accept"), "application/json");
    } else if (p == "/files/" + prefix_ + "-p.bin") {
      EXPECT_EQ(request.at("accept"), "application/octet-stream");
    } else {
      continue;
    }
    EXPECT_EQ(request.at("user_agent"), "desktop-updater/6.0.75");
    ++seen;
  }
  // Without this count the test would pass even if the journal held neither request, because the
  // loop would then check nothing.
  EXPECT_EQ(seen, 2);
}

TEST_F(UpdaterCommands, DownloadStreamsProgressVerifiesAndInstallReplacesTheImage) {
  // The first route declares a content length and the second does not. The download has to work in
  // both cases, with `content_length` empty in the Started event when the size is unknown.
  for (const char* route : {"/files/", "/nolength/"}) {
    SCOPED_TRACE(route);
    const std::string package = sample_bytes(300'000, 3, true);
    const std::string sig = publish("p.bin", package);
    auto updater = updater_for(config_for(
        put("m.json", manifest("6.0.76", server_.url(route + prefix_ + "-p.bin"), sig).dump())));
    const std::uint64_t update_rid = check_update(*updater);
    EventLog log;
    // Events are delivered to the sink given as the second argument. The `onEvent` entry is the
    // channel text a caller's arguments may carry, and it must not make the command fail.
    const CommandResult downloaded =
        updater->download({{"rid", update_rid}, {"onEvent", "__CHANNEL__:7"}}, log.sink());
    ASSERT_TRUE(downloaded.ok) << downloaded.error;

    ASSERT_GE(log.events.size(), 4u);  // Started, several chunks, Finished
    EXPECT_EQ(log.events.front().kind, DownloadEvent::Kind::Started);
    if (std::string(route) == "/files/") {
      EXPECT_EQ(log.events.front().content_length, std::optional<std::uint64_t>(package.size()));
    } else {
      EXPECT_EQ(log.events.front().content_length, std::nullopt);
    }
    EXPECT_EQ(log.events.back().kind, DownloadEvent::Kind::Finished);
    // Skips the first and last entries, which were checked above, so whatever lies between them
    // has to be a non-empty Progress chunk.
    for (std::size_t i = 1; i + 1 < log.events.size(); ++i) {
      EXPECT_EQ(log.events[i].kind, DownloadEvent::Kind::Progress);
      EXPECT_GT(log.events[i].chunk_length, 0u);
    }
    EXPECT_EQ(log.progress_sum(), package.size());

    // Install takes two ids: the update found by `check` and the downloaded bytes, whose id is the
    // value `download` returned.
    const CommandResult installed =
        updater->install({{"updateRid", update_rid}, {"bytesRid", downloaded.value}});
    ASSERT_TRUE(installed.ok) << installed.error;
    EXPECT_TRUE(installed.value.is_null());
    EXPECT_EQ(read_file(image_), package);
    EXPECT_EQ(fs::status(image_).permissions(), fs::perms(0755));

    // Install consumed both resources.
    const CommandResult again =
        updater->install({{"updateRid", update_rid}, {"bytesRid", downloaded.value}});
    // Both ids are gone by now, and the error names the update's, so that one is looked up first.
    EXPECT_EQ(again.error, "resource id " + std::to_string(update_rid) + " is invalid");
  }
}

TEST_F(UpdaterCommands, ProgressEventsHaveTheirChannelForm) {
  // An unknown length is sent as an explicit null rather than left out, while Finished has no
  // `data` key at all. Fields that do not belong to an event's kind, such as the 0 chunk length
  // here, do not appear in the output.
  EXPECT_EQ(to_json({DownloadEvent::Kind::Started, 42, 0}),
            json::parse(R"({"event":"Started","data":{"contentLength":42}})"));
  EXPECT_EQ(to_json({DownloadEvent::Kind::Started, std::nullopt, 0}),
            json::parse(R"({"event":"Started","data":{"contentLength":null}})"));
  EXPECT_EQ(to_json({DownloadEvent::Kind::Progress, std::nullopt, 16384}),
            json::parse(R"({"event":"Progress","data":{"chunkLength":16384}})"));
  EXPECT_EQ(to_json({DownloadEvent::Kind::Finished, std::nullopt, 0}),
            json::parse(R"({"event":"Finished"})"));
}

// A download that fails, on its own or as part of `download_and_install`, must register no package
// and leave the installed image with its old bytes and mode.
TEST_F(UpdaterCommands, FailedDownloadsKeepNothing) {
  const std::string package = sample_bytes(50'000, 4, true);
  const std::string good_sig = publish("p.bin", package);
  // Signs the very same file with a second key, so the content is intact and only the key differs
  // from the configured one.
  const std::string other_sig = world_.sign(world_.www() / (prefix_ + "-p.bin"), false, "other");
  std::string flipped = package;
  // Flips one bit at offset 40,000 of 50,000. The length stays the same, so a size comparison
  // could not notice it and the signature check has to.
  flipped[40'000] = static_cast<char>(flipped[40'000] ^ 0x80);
  put("flipped.bin", flipped);
  const std::string http_url =
      "http://127.0.0.1:" + std::to_string(server_.port()) + "/files/" + prefix_ + "-p.bin";
  struct Row {
    const char* name;
    std::string url, signature, error;
    // The scheme and the HTTP status are judged before any event is sent. A bad signature shows
    // only after the bytes have arrived, so those rows do see events even though the command
    // fails.
    bool streamed;  // progress was sent before the failure
  };
  const Row rows[] = {
      {"http package", http_url, good_sig,
       "the update download URL " + http_url + " does not use the `https` protocol", false},
      {"404 package", server_.url("/status/404"), good_sig,
       "Download request failed with status: 404", false},
      {"another key", server_.url("/files/" + prefix_ + "-p.bin"), other_sig,
       "The signature was created with a different key than the one provided", true},
      {"flipped byte", server_.url("/files/" + prefix_ + "-flipped.bin"), good_sig,
       "The signature verification failed", true},
  };
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    auto updater = updater_for(config_for(
        put("m" + std::to_string(n++) + ".json", manifest("6.0.76", r.url, r.signature).dump())));
    const std::uint64_t rid = check_update(*updater);
    // Taken after `check`, which itself uses up an id. The number must then stay unchanged through
    // both attempts.
    const std::uint64_t issued = ids_issued_;
    // Both commands run with the same update id, so the second attempt also shows that a failed
    // download does not use up the update.
    for (bool and_install : {false, true}) {
      EventLog log;
      const CommandResult result = and_install
                                       ? updater->download_and_install({{"rid", rid}}, log.sink())
                                       : updater->download({{"rid", rid}}, log.sink());
      EXPECT_FALSE(result.ok);
      EXPECT_EQ(result.error, r.error);
      EXPECT_EQ(!log.events.empty(), r.streamed);
      EXPECT_EQ(ids_issued_, issued);  // no package resource was made
      EXPECT_EQ(fs::status(image_).permissions(), fs::perms(0755));
      EXPECT_EQ(read_file(image_), sample_bytes(4096, 99, true));
    }
  }
}

TEST_F(UpdaterCommands, TargetArgumentChoosesTheEntry) {
  const std::string package = sample_bytes(5000, 5, true);
  const std::string sig = publish("p.bin", package);
  json m = manifest("6.0.76", server_.url("/files/" + prefix_ + "-p.bin"), sig);
  // Each of the three entries has a URL with a different result: a real package, 404 and 410. The
  // outcome of the download therefore tells which entry `check` picked.
  m["platforms"]["linux-x86_64"] = {{"url", server_.url("/status/404")}, {"signature", sig}};
  m["platforms"]["darwin-aarch64"] = {{"url", server_.url("/status/410")}, {"signature", sig}};
  auto updater = updater_for(config_for(put("m.json", m.dump())));

  // Default order: the entry with the build kind wins over the plain one.
  const CommandResult chosen = updater->check(json::object());
  ASSERT_TRUE(chosen.ok) << chosen.error;
  EXPECT_TRUE(updater->download({{"rid", chosen.value.at("rid")}}, {}).ok);

  // An explicit target is used as the key itself, so even an entry for another system can be
  // chosen.
  const CommandResult other = updater->check({{"target", "darwin-aarch64"}});
  ASSERT_TRUE(other.ok) << other.error;
  EXPECT_EQ(updater->download({{"rid", other.value.at("rid")}}, {}).error,
            "Download request failed with status: 410");

  // With an explicit target there is no fallback to the default keys, and the message names just
  // the one that was asked for.
  const CommandResult missing = updater->check({{"target", "plan9-mips"}});
  EXPECT_EQ(
      missing.error,
      "the platform `plan9-mips` was not found in the `platforms` object of the update manifest");
}

TEST_F(UpdaterCommands, OnlyTheNewestPackageIsKept) {
  const std::string package = sample_bytes(20'000, 6, true);
  const std::string sig = publish("p.bin", package);
  auto updater = updater_for(config_for(
      put("m.json", manifest("6.0.76", server_.url("/files/" + prefix_ + "-p.bin"), sig).dump())));
  const std::uint64_t rid = check_update(*updater);
  const CommandResult first = updater->download({{"rid", rid}}, {});
  // The second download gets a new id and pushes out the first package, so at most one package is
  // held for the update.
  const CommandResult second = updater->download({{"rid", rid}}, {});
  ASSERT_TRUE(first.ok && second.ok) << first.error << second.error;
  EXPECT_NE(first.value, second.value);
  // This install fails on the bytes id and must not consume the update, because the next line
  // installs with the same `rid`.
  EXPECT_EQ(updater->install({{"updateRid", rid}, {"bytesRid", first.value}}).error,
            "resource id " + first.value.dump() + " is invalid");
  EXPECT_TRUE(updater->install({{"updateRid", rid}, {"bytesRid", second.value}}).ok);
  EXPECT_EQ(read_file(image_), package);
}

TEST_F(UpdaterCommands, ResourcesCanBeClosed) {
  const std::string sig = publish("p.bin", sample_bytes(2000, 7, true));
  auto updater = updater_for(config_for(
      put("m.json", manifest("6.0.76", server_.url("/files/" + prefix_ + "-p.bin"), sig).dump())));
  const std::uint64_t rid = check_update(*updater);
  const CommandResult bytes = updater->download({{"rid", rid}}, {});
  ASSERT_TRUE(bytes.ok) << bytes.error;
  // The return value tells whether the id was still registered: the first close succeeds and a
  // second one on the same id reports false.
  EXPECT_TRUE(updater->close(bytes.value.get<std::uint64_t>()));
  EXPECT_FALSE(updater->close(bytes.value.get<std::uint64_t>()));
  EXPECT_TRUE(updater->close(rid));
  EXPECT_EQ(updater->download({{"rid", rid}}, {}).error,
            "resource id " + std::to_string(rid) + " is invalid");
}

TEST_F(UpdaterCommands, DownloadAndInstallUnpacksACompressedImage) {
  // A gzip tar holding the image, made with the system tar.
  const TempDir staging;
  const std::string fresh = sample_bytes(150'000, 8, true);
  // Mode 0700 differs on purpose from the installed image's 0755. The final check can then tell
  // that the old image's mode was kept and the one stored in the archive was not.
  write_file(staging.path() / "Quarvel.AppImage", fresh, fs::perms(0700));
  const fs::path tarball = staging.path() / "update.tar.gz";
  // With -C the archive entry is the bare file name instead of the full temporary path.
  ASSERT_EQ(run_command({"tar", "-czf", tarball.string(), "-C", staging.path().string(),
                         "Quarvel.AppImage"}),
            0);
  // Passes true for `legacy`, so this is also the test that covers the other signature form.
  const std::string sig = publish("p.tar.gz", read_file(tarball), true);
  auto updater = updater_for(config_for(put(
      "m.json", manifest("6.0.76", server_.url("/files/" + prefix_ + "-p.tar.gz"), sig).dump())));
  const std::uint64_t rid = check_update(*updater);
  EventLog log;
  const CommandResult r = updater->download_and_install({{"rid", rid}}, log.sink());
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.value.is_null());
  EXPECT_EQ(log.events.back().kind, DownloadEvent::Kind::Finished);
  EXPECT_EQ(read_file(image_), fresh);
  EXPECT_EQ(fs::status(image_).permissions(), fs::perms(0755));
}

// Whether a time limit (the request's or the connection's) ended a transfer, by curl's words: which
// of them depends on how far a loaded machine got before the limit. A stall guard says "Operation
// too slow"; a server giving up on its own leaves a short transfer.
bool ended_by_a_time_limit(const std::string& error) {
  // Searches for fragments, because curl puts the elapsed time and byte counts after these words.
  for (const char* words : {"Operation timed out after", "Connection timed out after",
                            "Resolving timed out after", "SSL connection timeout"})
    if (error.find(words) != std::string::npos) return true;
  return false;
}

// Each row lets one limit act and sets the others far out of reach, so the error can come from
// that limit alone. The low-speed row uses 1 s, while the request-timeout row uses 500 ms and
// moves the low-speed guard to 60 s.
TEST_F(UpdaterCommands, SizeCapAndStallsEndTheTransfer) {
  const std::string package = sample_bytes(300'000, 9, true);
  const std::string sig = publish("p.bin", package);
  // Each error names the limit that ended the transfer; the stalled server itself gives up after
  // 30 s with yet another error, so no row waits on the clock to tell them apart.
  const std::string a_time_limit = "(a time limit)";
  struct Row {
    const char* name;
    std::string route;
    std::uint64_t cap;
    long low_speed_time_s;
    json args;
    std::string error_part;
  };
  // With a declared length the cap can be applied before the body is read. Without one the bytes
  // have to be counted as they arrive, yet both cases must give the same message.
  const Row rows[] = {
      {"declared length over the cap", "/files/" + prefix_ + "-p.bin", 1000, 60, json::object(),
       "is larger than the limit of 1000 bytes"},
      {"streamed length over the cap", "/nolength/" + prefix_ + "-p.bin", 1000, 60, json::object(),
       "is larger than the limit of 1000 bytes"},
      {"stalled server", "/stall", std::uint64_t{1} << 30, 1, json::object(), "Operation too slow"},
      {"stalled server with a request timeout",
       "/stall",
       std::uint64_t{1} << 30,
       60,
       {{"timeout", 500}},
       a_time_limit},
  };
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    UpdaterConfig config = config_for(put("m" + std::to_string(n++) + ".json",
                                          manifest("6.0.76", server_.url(r.route), sig).dump()));
    config.max_download_bytes = r.cap;
    config.low_speed_time_s = r.low_speed_time_s;
    auto updater = updater_for(config);
    const std::uint64_t rid = check_update(*updater);
    json args = r.args;
    args["rid"] = rid;
    const CommandResult result = updater->download(args, {});
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(r.error_part == a_time_limit ? ended_by_a_time_limit(result.error)
                                             : result.error.find(r.error_part) != std::string::npos)
        << result.error;
  }
}

TEST_F(UpdaterCommands, AServerThatNeverAnswersTheHandshakeTimesOut) {
  // A listening socket that is never accepted: TCP connects, TLS never starts.
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(s, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // The kernel completes TCP connections for the backlog on its own, so the client connects and
  // then waits for a TLS reply that never comes. The socket must stay open until the check
  // returns.
  ASSERT_EQ(listen(s, 4), 0);
  ASSERT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  UpdaterConfig config = config_for("/");
  config.endpoints = {"https://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/latest.json"};
  // One second is far below the default of 30 s, so a check that ends in under 20 s shows that
  // this setting was used.
  config.connect_timeout_ms = 1000;
  const auto start = std::chrono::steady_clock::now();
  const CommandResult r = updater_for(config)->check(json::object());
  // The connect limit covers the handshake (the error says a time limit ended it, and only the
  // connect limit is that short); the time tells the configured second from the default 30 s,
  // with room for a loaded machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  ::close(s);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error.rfind("error sending request for url (", 0), 0u) << r.error;
  EXPECT_TRUE(ended_by_a_time_limit(r.error)) << r.error;
}

TEST_F(UpdaterCommands, ManifestRequestsHaveAnOverallTimeout) {
  UpdaterConfig config = config_for("/stall");
  config.check_timeout_ms = 500;  // not the low-speed guard (60 s): the error names a time limit
  const CommandResult r = updater_for(config)->check(json::object());
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(ended_by_a_time_limit(r.error)) << r.error;
  EXPECT_EQ(r.error.rfind("error sending request for url (", 0), 0u) << r.error;
}

TEST_F(UpdaterCommands, BadArgumentsGetClearErrors) {
  auto updater = updater_for(config_for("/status/204"));
  // The commands run while this table is being built, all on one updater. Its endpoint answers
  // 204, which is a success, so a failed check here comes from the arguments. Missing keys are
  // reported before ids are looked up: `install` complains about `bytesRid` although update 1 was
  // never issued. 12345 has the right form but is unknown, while "1" and -1 are refused as ids
  // outright.
  const std::pair<CommandResult, std::string> rows[] = {
      {updater->check(json::array()), "invalid args for command `check`: expected an object"},
      {updater->check({{"timeout", "soon"}}),
       "invalid args `timeout` for command `check`: expected a number of milliseconds"},
      {updater->check({{"headers", {{"X-A", 1}}}}),
       "invalid args `headers` for command `check`: expected an object of header names and texts"},
      {updater->check({{"headers", {{"X-A", "a\r\nInjected: 1"}}}}),
       "invalid request header `X-A`"},
      {updater->check({{"headers", {{"Bad Name", "a"}}}}), "invalid request header `Bad Name`"},
      {updater->check({{"target", ""}}),
       "invalid args `target` for command `check`: expected a non-empty text"},
      {updater->download(json::object(), {}), "command `download` missing required key `rid`"},
      {updater->download({{"rid", "1"}}, {}),
       "invalid args `rid` for command `download`: expected a resource id"},
      {updater->download({{"rid", 12345}}, {}), "resource id 12345 is invalid"},
      {updater->install({{"updateRid", 1}}), "command `install` missing required key `bytesRid`"},
      {updater->download_and_install({{"rid", -1}}, {}),
       "invalid args `rid` for command `download_and_install`: expected a resource id"},
  };
  for (const auto& [result, error] : rows) {
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, error);
  }
}

TEST(UpdaterConfigFromSettings, ReadsEndpointsAndKey) {
  const UpdaterConfig c = updater_config_from_settings(
      json::parse(R"({"endpoints": ["https://h/updates/latest.json"], "pubkey": "a2V5"})"),
      "6.0.75");
  EXPECT_EQ(c.endpoints, std::vector<std::string>{"https://h/updates/latest.json"});
  EXPECT_EQ(c.pubkey, "a2V5");
  EXPECT_EQ(c.current_version, "6.0.75");
  EXPECT_TRUE(c.ca_file.empty());
  // The default cap is 1,073,741,824 bytes, or 1 GiB, and `ca_file` stays empty, which selects the
  // system store.
  EXPECT_EQ(c.max_download_bytes, std::uint64_t{1} << 30);
  // A missing endpoint list, or an entry that is not text, is refused while the settings are read.
  // An empty list is a different case, reported by `check` as updates not being configured.
  EXPECT_THROW(updater_config_from_settings(json::parse(R"({"pubkey": "a2V5"})"), "6.0.75"),
               UpdaterError);
  EXPECT_THROW(updater_config_from_settings(json::parse(R"({"endpoints": [1], "pubkey": "a2V5"})"),
                                            "6.0.75"),
               UpdaterError);
}

}  // namespace
}  // namespace quarvel::updater
