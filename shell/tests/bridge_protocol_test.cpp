/*
 * Checks the bridge's text formats in both directions and the small state objects behind them.
 * Incoming scheme requests and handler messages are parsed into an IpcCall or refused, and
 * outgoing answers, events and channel messages are turned into headers or script text for the
 * page. The request tests start from one valid request and change one part of it. The registry,
 * outbox and resource tests build up state step by step, so their statements depend on the order
 * they stand in.
 */
#include "bridge_protocol.h"
#include "bridge_state.h"

#include <gtest/gtest.h>

namespace quarvel::shell {
namespace {

using nlohmann::json;

// Valid baseline that the scheme request tests copy and edit; it parses only with the key "k1".
// The path holds the command after its first slash with percent escapes, so %3A becomes ':' and
// %7C becomes '|'. The error id 4294967295 is the largest 32-bit value, which puts the upper bound
// of the id range in the passing case.
IpcHttpRequest good_request() {
  IpcHttpRequest r;
  r.method = "POST";
  r.path = "/plugin%3Aupdater%7Ccheck";
  r.headers = {{"desktop-invoke-key", "k1"},
               {"origin", "http://localhost:1430"},
               {"desktop-callback", "12"},
               {"desktop-error", "4294967295"},
               {"content-type", "application/json"}};
  std::string body = R"({"headers":null})";
  r.body.assign(body.begin(), body.end());
  return r;
}

TEST(BridgeProtocol, ParsesACall) {
  auto parsed = parse_scheme_request(good_request(), "k1");
  ASSERT_TRUE(std::holds_alternative<IpcCall>(parsed));
  const auto& call = std::get<IpcCall>(parsed);
  EXPECT_EQ(call.command, "plugin:updater|check");
  EXPECT_EQ(call.callback, 12u);
  EXPECT_EQ(call.error, 4294967295u);
  EXPECT_EQ(call.origin, "http://localhost:1430");
  EXPECT_EQ(std::get<json>(call.payload), json::parse(R"({"headers":null})"));

  // The content type picks the payload's alternative: JSON text becomes a json value, while
  // octet-stream keeps the body as Bytes. The values 0 and 255 show that the body is not treated
  // as text on the way.
  auto raw = good_request();
  raw.headers["content-type"] = "application/octet-stream";
  raw.body = {0, 1, 255};
  auto raw_call = std::get<IpcCall>(parse_scheme_request(raw, "k1"));
  EXPECT_EQ(std::get<Bytes>(raw_call.payload), (Bytes{0, 1, 255}));
}

TEST(BridgeProtocol, RejectsMalformedRequestsWithTheirOwnTexts) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; an edit that needs a
    // capture would not convert to it.
    void (*edit)(IpcHttpRequest&);
    int status;
    const char* text;
  } cases[] = {
      {"GET", [](IpcHttpRequest& r) { r.method = "GET"; }, 405,
       "only POST and OPTIONS are allowed"},
      {"PUT", [](IpcHttpRequest& r) { r.method = "PUT"; }, 405,
       "only POST and OPTIONS are allowed"},
      {"OPTIONS", [](IpcHttpRequest& r) { r.method = "OPTIONS"; }, 200, ""},
      {"bad escape", [](IpcHttpRequest& r) { r.path = "/plugin%ZZx"; }, 500,
       "invalid IPC request URL"},
      {"empty", [](IpcHttpRequest& r) { r.path = "/"; }, 500, "invalid IPC request URL"},
      {"no key", [](IpcHttpRequest& r) { r.headers.erase("desktop-invoke-key"); }, 500,
       "missing Desktop-Invoke-Key header"},
      {"no origin", [](IpcHttpRequest& r) { r.headers.erase("origin"); }, 500,
       "missing Origin header"},
      {"no callback", [](IpcHttpRequest& r) { r.headers.erase("desktop-callback"); }, 500,
       "missing Desktop-Callback header"},
      {"no error", [](IpcHttpRequest& r) { r.headers.erase("desktop-error"); }, 500,
       "missing Desktop-Error header"},
      {"callback text", [](IpcHttpRequest& r) { r.headers["desktop-callback"] = "12a"; }, 500,
       "Desktop-Callback header value must be a numeric string"},
      {"error too big", [](IpcHttpRequest& r) { r.headers["desktop-error"] = "4294967296"; }, 500,
       "Desktop-Error header value must be a numeric string"},
      {"origin", [](IpcHttpRequest& r) { r.headers["origin"] = "null"; }, 500,
       "Origin header is not a valid URL"},
      {"wrong key", [](IpcHttpRequest& r) { r.headers["desktop-invoke-key"] = "k2"; }, 500,
       "the invoke key of this request is not valid"},
      {"bad json", [](IpcHttpRequest& r) { r.body = {'{'}; }, 500,
       "the request body is not valid JSON"},
      {"form", [](IpcHttpRequest& r) { r.headers["content-type"] = "text/plain"; }, 500,
       "unknown content type: text/plain"},
  };
  for (const auto& c : cases) {
    // Each case edits a fresh request, so a request differs from the valid one in a single respect
    // and the expected text can be tied to that change.
    auto r = good_request();
    c.edit(r);
    auto parsed = parse_scheme_request(r, "k1");
    // An IpcRejection means that the request ends here without a call, not always that it failed:
    // OPTIONS comes back as one too, with status 200 and an empty text.
    ASSERT_TRUE(std::holds_alternative<IpcRejection>(parsed)) << c.name;
    EXPECT_EQ(std::get<IpcRejection>(parsed).status, c.status) << c.name;
    EXPECT_EQ(std::get<IpcRejection>(parsed).text, c.text) << c.name;
  }
}

// On this transport the key travels inside the message and the origin is passed in by the caller.
// A refused message gives an empty optional, with no status or text to tell the reasons apart.
TEST(BridgeProtocol, HandlerMessagesNeedThisRunsKey) {
  std::string message =
      R"({"cmd":"plugin:deep-link|get_current","callback":1,"error":2,"payload":{"a":[1,2]},)"
      R"("options":{"customProtocolIpcBlocked":true,"headers":{"Desktop-Channel-Id":"9"}},"__DESKTOP_INVOKE_KEY__":"k1"})";
  auto call = parse_handler_message(message, "k1", "http://localhost:1430/trade");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->command, "plugin:deep-link|get_current");
  EXPECT_EQ(call->origin, "http://localhost:1430/trade");
  // The message spells this header Desktop-Channel-Id, yet it is looked up in lower case, the same
  // spelling the scheme requests use. Code that reads headers can therefore use one spelling for
  // both transports.
  EXPECT_EQ(call->headers.at("desktop-channel-id"), "9");
  EXPECT_FALSE(parse_handler_message(message, "k2", "http://localhost:1430/"));
  EXPECT_FALSE(parse_handler_message("not json", "k1", "http://localhost:1430/"));
  EXPECT_FALSE(parse_handler_message(R"({"cmd":"x","callback":1,"error":2})", "k1", "u"));
}

// A page script can post a payload nested far deeper than any command needs; copying or printing
// such a value recurses once per level and would overflow the GUI thread's stack. Both transports
// refuse it as they refuse malformed JSON.
TEST(BridgeProtocol, DeeplyNestedPayloadsAreRefusedLikeMalformedOnes) {
  // Builds arrays nested to the given depth, so nested(3) is "[[[]]]".
  const auto nested = [](std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
  };
  // 128 is the deepest accepted value and 129 the first one refused, so the pair pins the limit
  // from both sides; 100,000 shows that the refusal itself copes with extreme depth.
  for (const std::size_t depth : {std::size_t{128}, std::size_t{129}, std::size_t{100'000}}) {
    SCOPED_TRACE(depth);
    const bool accepted = depth <= 128;

    auto request = good_request();
    const std::string body = nested(depth);
    request.body.assign(body.begin(), body.end());
    auto parsed = parse_scheme_request(request, "k1");
    if (accepted) {
      ASSERT_TRUE(std::holds_alternative<IpcCall>(parsed));
      // dump() writes no whitespace, so an accepted payload must print back as exactly the text
      // that was sent.
      EXPECT_EQ(std::get<json>(std::get<IpcCall>(parsed).payload).dump(), body);
    } else {
      ASSERT_TRUE(std::holds_alternative<IpcRejection>(parsed));
      EXPECT_EQ(std::get<IpcRejection>(parsed).status, 500);
      EXPECT_EQ(std::get<IpcRejection>(parsed).text, "the request body is not valid JSON");
    }

    // The handler message's own object is one more level.
    const std::string message = R"({"cmd":"plugin:event|emit","callback":1,"error":2,"payload":)" +
                                nested(depth - 1) + R"(,"__DESKTOP_INVOKE_KEY__":"k1"})";
    auto call = parse_handler_message(message, "k1", "http://localhost:1430/");
    EXPECT_EQ(call.has_value(), accepted);
  }
}

TEST(BridgeProtocol, AnswersAndScriptsAreJsonEncoded) {
  // Without a second argument a text answer counts as an error.
  auto answer = IpcAnswer::text("Command plugin:window|close not allowed by ACL");
  EXPECT_FALSE(answer.ok);
  auto headers = answer_headers(answer);
  auto has = [&](const char* k, const char* v) {
    return std::find(headers.begin(), headers.end(), std::pair<std::string, std::string>{k, v}) !=
           headers.end();
  };
  EXPECT_TRUE(has("Desktop-Response", "error"));
  EXPECT_TRUE(has("Content-Type", "text/plain"));
  EXPECT_TRUE(has("Access-Control-Allow-Origin", "*"));
  EXPECT_TRUE(has("Access-Control-Expose-Headers", "Desktop-Response"));

  // The two ids differ so that the script shows which one was chosen: a failed answer goes to the
  // error id 4, the successful ones below to the callback id 3.
  IpcCall call;
  call.callback = 3;
  call.error = 4;
  // Page-supplied text containing quotes, a script end tag and a line separator stays a string.
  auto script = answer_script(call, IpcAnswer::text("a\"b</script>\xE2\x80\xA8", false));
  // The quote and the line separator U+2028 are escaped, while the script end tag passes through
  // unchanged inside the string literal. The next case shows that other non-ASCII text such as ü
  // is not escaped either.
  EXPECT_EQ(script, "window.__DESKTOP_INTERNALS__.runCallback(4, \"a\\\"b</script>\\u2028\")");
  EXPECT_EQ(answer_script(call, IpcAnswer::json(json{{"ü", 1}})),
            "window.__DESKTOP_INTERNALS__.runCallback(3, {\"ü\":1})");
  EXPECT_EQ(answer_script(call, IpcAnswer::bytes({1, 2})),
            "window.__DESKTOP_INTERNALS__.runCallback(3, [1,2])");
}

TEST(BridgeProtocol, KeysAndChannelReferences) {
  auto a = make_invoke_key(), b = make_invoke_key();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_NE(a, b);
  // A reference is a JSON string made of the prefix and a decimal id. No digits, trailing text or
  // a bare number all give an empty optional, not channel 0.
  EXPECT_EQ(channel_reference(json("__CHANNEL__:77")), 77u);
  EXPECT_FALSE(channel_reference(json("__CHANNEL__:")));
  EXPECT_FALSE(channel_reference(json("__CHANNEL__:7x")));
  EXPECT_FALSE(channel_reference(json(77)));
}

TEST(EventRegistry, MatchesTargetsAndClearsPerPageLoad) {
  EventRegistry events;
  // The default target is Any, and this listener is found below without naming a window. The two
  // listeners after it share an event name and differ only in their label, so a lookup for "main"
  // must leave out the one for "other".
  auto any = events.listen("deep-link://new-url", EventTarget{}, 100);
  auto main = events.listen("desktop://close-requested", {EventTarget::Kind::Window, "main"}, 101);
  events.listen("desktop://close-requested", {EventTarget::Kind::Window, "other"}, 102);
  EXPECT_EQ(events.matching("deep-link://new-url"), std::vector<std::uint32_t>{any});
  EXPECT_EQ(events.matching("desktop://close-requested", "main"), std::vector<std::uint32_t>{main});
  EXPECT_TRUE(events.has_listener("desktop://close-requested", "main"));
  EXPECT_TRUE(events.unlisten("desktop://close-requested", main));
  EXPECT_FALSE(events.unlisten("desktop://close-requested", main));
  // The listener for "other" is still registered here, so this also shows that the label is
  // compared and not just the event name.
  EXPECT_FALSE(events.has_listener("desktop://close-requested", "main"));
  events.listen("desktop://close-requested", {EventTarget::Kind::AnyLabel, "main"}, 103);
  EXPECT_TRUE(events.has_listener("desktop://close-requested", "main"));
  events.clear();
  EXPECT_FALSE(events.has_listener("desktop://close-requested", "main"));
  EXPECT_TRUE(events.matching("deep-link://new-url").empty());

  // A Window target without a label and an unknown kind are both refused; neither falls back to
  // Any.
  EXPECT_FALSE(EventTarget::from_json(json{{"kind", "Window"}}));
  EXPECT_FALSE(EventTarget::from_json(json{{"kind", "Nope"}, {"label", "x"}}));
  EXPECT_EQ(EventTarget::from_json(json{{"kind", "AnyLabel"}, {"label", "main"}})->kind,
            EventTarget::Kind::AnyLabel);

  PageScriptNames names{"__l_ab", "__d_cd"};
  EXPECT_EQ(EventRegistry::dispatch_script(names, "e", json::array({"quarvel://x"}), {1, 2}),
            R"(window["__d_cd"]({"event":"e","payload":["quarvel://x"]}, [1,2]);)");
  // With no listener ids there is no script at all, so a caller can take the empty text as nothing
  // to evaluate.
  EXPECT_EQ(EventRegistry::dispatch_script(names, "e", nullptr, {}), "");
  // The script creates the event's table on first use and keeps it afterwards, so a second
  // listener for the same event does not wipe out the first. The listener id 5 is the key, and the
  // page's callback id 9 is stored under it.
  EXPECT_EQ(
      EventRegistry::register_script(names, "e", 5, EventTarget{}, 9),
      R"((window["__l_ab"]["e"] = window["__l_ab"]["e"] || {})[5] = {"handlerId":9,"target":{"kind":"Any"}};)");
}

TEST(ChannelOutbox, IndexesSmallAndLargeMessagesInOrder) {
  ChannelOutbox out;
  EXPECT_EQ(
      out.send(7, json{{"event", "Started"}}),
      R"(window.__DESKTOP_INTERNALS__.runCallback(7, {"index":0,"message":{"event":"Started"}}))");
  std::string big(9000, 'x');
  // As JSON this text is 9002 bytes with its quotes, so the page gets a script that fetches the
  // message instead of the message itself. The index is still used up, which lets the page put
  // pushed and fetched messages in order.
  auto script = out.send(7, json(big));
  EXPECT_NE(script.find("plugin:__DESKTOP_CHANNEL__|fetch"), std::string::npos);
  EXPECT_NE(script.find("'Desktop-Channel-Id': '7'"), std::string::npos);
  EXPECT_NE(script.find("index: 1"), std::string::npos);
  // Raw bytes are queued at a size far below the text above, while three bytes are still pushed as
  // an array of numbers.
  auto raw = out.send_bytes(7, Bytes(1024, 1));
  EXPECT_NE(raw.find("index: 2"), std::string::npos);
  EXPECT_EQ(out.send_bytes(7, Bytes(3, 1)),
            R"(window.__DESKTOP_INTERNALS__.runCallback(7, {"index":3,"message":[1,1,1]}))");
  EXPECT_EQ(out.end(7), R"(window.__DESKTOP_INTERNALS__.runCallback(7, {"end":true,"index":4}))");
  // Only the messages with index 1 and 2 were queued, and they come out in the order they were
  // sent. A fetch removes its message, so the third one finds nothing.
  auto first = out.fetch(7);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->body, json(big).dump());
  auto second = out.fetch(7);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->kind, IpcAnswer::Kind::Bytes);
  EXPECT_FALSE(out.fetch(7));
}

TEST(ResourceTable, AddGetClose) {
  struct Thing : Resource {
    int value = 5;
  };
  ResourceTable table;
  auto rid = table.add(std::make_shared<Thing>());
  EXPECT_EQ(table.get_as<Thing>(rid)->value, 5);
  EXPECT_TRUE(table.close(rid));
  // An id can be closed once; afterwards close() reports false and get() gives null.
  EXPECT_FALSE(table.close(rid));
  EXPECT_EQ(table.get(rid), nullptr);
}

TEST(BridgeProtocol, ScriptPlaceholdersBecomeJsonTexts) {
  const std::string script =
      "const R = __DESKTOP_LISTENERS_NAME__, D = __DESKTOP_DISPATCH_NAME__;\n"
      "const __DESKTOP_INVOKE_KEY__ = __DESKTOP_INVOKE_KEY_VALUE__;";
  // Quotes, backslashes, line separators and non-ASCII stay inside their string literal.
  std::string filled = fill_script_placeholders(script, "reg\"x", "d\u00fc", "k\\\xe2\x80\xa8");
  EXPECT_EQ(filled,
            "const R = \"reg\\\"x\", D = \"d\u00fc\";\n"
            "const __DESKTOP_INVOKE_KEY__ = \"k\\\\\\u2028\";");
}

}  // namespace
}  // namespace quarvel::shell
