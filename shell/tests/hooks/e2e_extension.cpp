// The end-to-end variants' extension: an `e2e` message handler through which the fixture page asks
// the shell to misbehave on purpose (a failing scheme, channel messages out of order) and reads
// what arrived natively; and a local HTTPS update server with its certificate authority, named by
// QUARVEL_E2E_UPDATER_* variables.
#include "e2e_extension.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "command_bridge.h"

namespace quarvel::shell::platform {
namespace {

using nlohmann::json;

struct E2eState {
  bool fail_scheme = false;
  int scheme_requests_while_failing = 0;
  std::string last_content_type;
  Bytes last_body;
};

struct Handler {
  CommandBridge* bridge;
  std::shared_ptr<E2eState> state;
};

gboolean on_e2e_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                        gpointer data) {
  auto* handler = static_cast<Handler*>(data);
  E2eState& st = *handler->state;
  CommandRouter& router = handler->bridge->router();
  gchar* text = jsc_value_to_json(value, 0);
  json message = json::parse(text ? text : "null", nullptr, false);
  g_free(text);
  json result = nullptr;
  std::string action = message.is_object() ? message.value("action", "") : "";
  if (action == "fail_scheme") {
    st.fail_scheme = message.value("on", true);
    st.scheme_requests_while_failing = 0;
  } else if (action == "scheme_requests_while_failing") {
    result = st.scheme_requests_while_failing;
  } else if (action == "last_body") {
    result = {{"contentType", st.last_content_type}, {"bytes", st.last_body}};
  } else if (action == "log") {
    // A page probe's progress, one line on standard output for the test to read.
    std::string line = message.value("line", json(nullptr)).dump();
    std::printf("e2e-log %s\n", line.c_str());
    std::fflush(stdout);
  } else if (action == "channel_out_of_order") {
    // Four messages (the third too large to be pushed) and the end, evaluated in a scrambled
    // order.
    std::uint32_t id = message.value("channel", 0u);
    std::string s0 = router.outbox().send(id, "m0");
    std::string s1 = router.outbox().send(id, "m1");
    std::string s2 = router.outbox().send(id, std::string(10000, 'x'));
    std::string s3 = router.outbox().send(id, "m3");
    std::string se = router.outbox().end(id);
    for (const std::string* s : {&s1, &se, &s3, &s0, &s2}) router.evaluate(*s);
  }
  JSCContext* ctx = jsc_value_get_context(value);
  std::string out = result.dump();
  JSCValue* v = jsc_value_new_from_json(ctx, out.c_str());
  webkit_script_message_reply_return_value(reply, v);
  g_object_unref(v);
  return TRUE;
}

}  // namespace

ShellExtension e2e_extension() {
  auto state = std::make_shared<E2eState>();
  ShellExtension ext;
  ext.attach = [state](CommandBridge& bridge, WebKitUserContentManager* content) {
    auto* handler = new Handler{&bridge, state};  // lives as long as the content manager
    g_signal_connect_data(
        content, "script-message-with-reply-received::e2e", G_CALLBACK(on_e2e_message), handler,
        +[](gpointer data, GClosure*) { delete static_cast<Handler*>(data); }, GConnectFlags(0));
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "e2e", nullptr);
    // QUARVEL_E2E_PROBE_SCRIPT: a script file run in the main frame of every page the window
    // loads, at document end (a test's probe that drives the page and reports through `log`).
    if (const char* path = std::getenv("QUARVEL_E2E_PROBE_SCRIPT")) {
      gchar* source = nullptr;
      GError* error = nullptr;
      if (!g_file_get_contents(path, &source, nullptr, &error)) {
        std::fprintf(stderr, "e2e: cannot read the probe script %s: %s\n", path, error->message);
        g_error_free(error);
        return;
      }
      WebKitUserScript* script =
          webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
      webkit_user_content_manager_add_script(content, script);
      webkit_user_script_unref(script);
      g_free(source);
    }
  };
  ext.scheme_request = [state](WebKitURISchemeRequest* request, const IpcHttpRequest& http) {
    if (state->fail_scheme && http.method == "POST") {
      ++state->scheme_requests_while_failing;
      GError* error =
          g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "ipc scheme disabled for the test");
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      return true;
    }
    auto type = http.headers.find("content-type");
    state->last_content_type = type != http.headers.end() ? type->second : "";
    state->last_body = http.body;
    return false;
  };
  ext.updater_config = [](updater::UpdaterConfig& config) {
    if (const char* ca = std::getenv("QUARVEL_E2E_UPDATER_CA")) config.ca_file = ca;
    if (const char* endpoint = std::getenv("QUARVEL_E2E_UPDATER_ENDPOINT"))
      config.endpoints = {endpoint};
    if (const char* key = std::getenv("QUARVEL_E2E_UPDATER_PUBKEY")) config.pubkey = key;
  };
  return ext;
}

}  // namespace quarvel::shell::platform
