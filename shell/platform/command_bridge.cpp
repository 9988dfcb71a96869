#include "command_bridge.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <thread>

#include "injected_scripts.h"

namespace quarvel::shell::platform {

using nlohmann::json;

namespace {

// Runs `fn` on the GUI thread (at once when called there, otherwise on its next iteration, in
// call order).
void on_main(std::function<void()> fn) {
  auto* heap = new std::function<void()>(std::move(fn));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      +[](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      heap, +[](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Finishes a custom-scheme request with a status, the CORS headers (plus `extra`) and a body.
void finish_request(WebKitURISchemeRequest* request, int status, const std::string& content_type,
                    const std::string& body,
                    const std::vector<std::pair<std::string, std::string>>& headers) {
  GBytes* bytes = g_bytes_new(body.data(), body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The page reads Content-Type from the headers; the response's own MIME type is not exposed.
  bool has_type = false;
  for (const auto& [name, value] : headers) {
    soup_message_headers_append(h, name.c_str(), value.c_str());
    has_type = has_type || lower(name) == "content-type";
  }
  if (!has_type) soup_message_headers_append(h, "Content-Type", content_type.c_str());
  webkit_uri_scheme_response_set_http_headers(response, h);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

void finish_text(WebKitURISchemeRequest* request, int status, const std::string& text) {
  finish_request(request, status, "text/plain", text, cors_headers());
}

// Reads a request body completely; false on a read failure.
bool read_body(GInputStream* stream, Bytes& out) {
  std::uint8_t buffer[65536];
  for (;;) {
    GError* error = nullptr;
    gssize n = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, &error);
    if (n < 0) {
      if (error) g_error_free(error);
      return false;
    }
    if (n == 0) return true;
    out.insert(out.end(), buffer, buffer + n);
  }
}

std::string view_label(WebKitWebView* view) {
  const char* label =
      view ? static_cast<const char*>(g_object_get_data(G_OBJECT(view), "quarvel-label")) : nullptr;
  return label ? label : "";
}

#ifdef QUARVEL_E2E_HOOKS
// Test variants only: a second message handler through which the end-to-end fixture page asks the
// shell to misbehave on purpose (a failing scheme, channel messages out of order) and reads what
// arrived natively.
struct E2eState {
  bool fail_scheme = false;
  int scheme_requests_while_failing = 0;
  std::string last_content_type;
  Bytes last_body;
};
E2eState& e2e_state() {
  static E2eState state;
  return state;
}
#endif

}  // namespace

void Responder::answer(IpcAnswer answer) {
  if (answered_.exchange(true)) return;
  auto deliver = deliver_;
  on_main([deliver, answer = std::move(answer)]() mutable { deliver(std::move(answer)); });
}

void BridgeChannel::send(const json& message) const {
  bridge_.evaluate(bridge_.outbox().send(id_, message));
}

void BridgeChannel::end() const {
  bridge_.evaluate(bridge_.outbox().end(id_));
}

std::optional<BridgeChannel> CommandContext::channel(const char* name) const {
  if (!args.is_object() || !args.contains(name)) return std::nullopt;
  auto id = channel_reference(args[name]);
  if (!id) return std::nullopt;
  return BridgeChannel(*bridge, *id);
}

CommandBridge::CommandBridge(std::shared_ptr<const CommandPermissionTable> permissions)
    : permissions_(std::move(permissions)),
      invoke_key_(make_invoke_key()),
      names_{make_script_name("__desktop_listeners_"), make_script_name("__desktop_dispatch_")},
      workers_(
          std::make_unique<WorkerPool>(std::clamp(std::thread::hardware_concurrency(), 2u, 8u))) {
  add_event_commands();
}

void CommandBridge::add_service(const std::string& service) {
  services_[service];
}

void CommandBridge::add_command(const std::string& service, const std::string& command,
                                Command handler) {
  services_[service][command] = std::move(handler);
}

void CommandBridge::attach(WebKitWebContext* context, WebKitUserContentManager* content) {
  // Transport one. Not registered as a local scheme: that would make every page fetch fail.
  webkit_web_context_register_uri_scheme(
      context, "ipc",
      +[](WebKitURISchemeRequest* request, gpointer self) { on_scheme_request(request, self); },
      this, nullptr);
  // Transport two: the signal first, then the handler.
  g_signal_connect(content, "script-message-received::ipc",
                   G_CALLBACK(+[](WebKitUserContentManager* m, WebKitJavascriptResult* r,
                                  gpointer self) { on_script_message(m, r, self); }),
                   this);
  if (!webkit_user_content_manager_register_script_message_handler(content, "ipc"))
    std::fprintf(stderr, "quarvel-desktop: the ipc message handler could not be registered\n");

  // The injected scripts: top frame only, at document start, in their order.
  for (const InjectedScript& script : injected_scripts()) {
    std::string text =
        fill_script_placeholders(script.text, names_.registry, names_.dispatch, invoke_key_);
    WebKitUserScript* s =
        webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, s);
    webkit_user_script_unref(s);
  }

#ifdef QUARVEL_E2E_HOOKS
  g_signal_connect(content, "script-message-with-reply-received::e2e", G_CALLBACK(on_e2e_message),
                   this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "e2e", nullptr);
#endif
}

#ifdef QUARVEL_E2E_HOOKS
gboolean CommandBridge::on_e2e_message(WebKitUserContentManager*, JSCValue* value,
                                       WebKitScriptMessageReply* reply, gpointer self_ptr) {
  auto* self = static_cast<CommandBridge*>(self_ptr);
  gchar* text = jsc_value_to_json(value, 0);
  json message = json::parse(text ? text : "null", nullptr, false);
  g_free(text);
  json result = nullptr;
  std::string action = message.is_object() ? message.value("action", "") : "";
  E2eState& st = e2e_state();
  if (action == "fail_scheme") {
    st.fail_scheme = message.value("on", true);
    st.scheme_requests_while_failing = 0;
  } else if (action == "scheme_requests_while_failing") {
    result = st.scheme_requests_while_failing;
  } else if (action == "last_body") {
    result = {{"contentType", st.last_content_type}, {"bytes", st.last_body}};
  } else if (action == "channel_out_of_order") {
    // Four messages (the third too large to be pushed) and the end, evaluated
    // in a scrambled order.
    std::uint32_t id = message.value("channel", 0u);
    std::string s0 = self->outbox_.send(id, "m0");
    std::string s1 = self->outbox_.send(id, "m1");
    std::string s2 = self->outbox_.send(id, std::string(10000, 'x'));
    std::string s3 = self->outbox_.send(id, "m3");
    std::string se = self->outbox_.end(id);
    for (const std::string* s : {&s1, &se, &s3, &s0, &s2}) self->evaluate(*s);
  }
  JSCContext* ctx = jsc_value_get_context(value);
  std::string out = result.dump();
  JSCValue* v = jsc_value_new_from_json(ctx, out.c_str());
  webkit_script_message_reply_return_value(reply, v);
  g_object_unref(v);
  return TRUE;
}
#endif

void CommandBridge::set_view(WebKitWebView* view, GtkWidget* window) {
  view_ = view;
  window_ = window;
  g_signal_connect(view, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     auto* bridge = static_cast<CommandBridge*>(self);
                     bridge->view_ = nullptr;
                     bridge->window_ = nullptr;
                   }),
                   this);
  g_signal_connect(view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                     if (event == WEBKIT_LOAD_COMMITTED)
                       static_cast<CommandBridge*>(self)->page_committed();
                   }),
                   this);
}

void CommandBridge::page_committed() {
  events_.clear();
  outbox_.clear();
}

void CommandBridge::evaluate(std::string script) {
  if (script.empty()) return;
  on_main([this, script = std::move(script)] { evaluate_now(script); });
}

void CommandBridge::evaluate_now(const std::string& script) {
  if (!view_) return;
  webkit_web_view_evaluate_javascript(
      view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer) {
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value) g_object_unref(value);
        if (error) g_error_free(error);  // a page that went away, or script that threw
      },
      nullptr);
}

void CommandBridge::emit(const std::string& event, const json& payload,
                         std::optional<std::string> to) {
  std::optional<std::string_view> label;
  if (to) label = *to;
  evaluate(EventRegistry::dispatch_script(names_, event, payload, events_.matching(event, label)));
}

bool CommandBridge::has_listener(const std::string& event, std::string_view window_label) const {
  return events_.has_listener(event, window_label);
}

void CommandBridge::on_scheme_request(void* request_ptr, void* self_ptr) {
  auto* request = static_cast<WebKitURISchemeRequest*>(request_ptr);
  auto* self = static_cast<CommandBridge*>(self_ptr);

  IpcHttpRequest http;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  http.method = method ? method : "GET";
#ifdef QUARVEL_E2E_HOOKS
  if (e2e_state().fail_scheme && http.method == "POST") {
    ++e2e_state().scheme_requests_while_failing;
    GError* error =
        g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "ipc scheme disabled for the test");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
#endif
  if (http.method != "POST" && http.method != "OPTIONS") {
    finish_text(request, 405, "only POST and OPTIONS are allowed");
    return;
  }
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  if (!view) {
    finish_text(request, 500, "failed to acquire webview reference");
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  http.path = path ? path : "";
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, headers);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) http.headers[lower(name)] = value;
  }
  if (GInputStream* body = webkit_uri_scheme_request_get_http_body(request)) {
    bool ok = read_body(body, http.body);
    g_object_unref(body);
    if (!ok) {
      finish_text(request, 500, "failed to read the request body");
      return;
    }
  }
#ifdef QUARVEL_E2E_HOOKS
  e2e_state().last_content_type =
      http.headers.count("content-type") ? http.headers["content-type"] : "";
  e2e_state().last_body = http.body;
#endif

  auto parsed = parse_scheme_request(http, self->invoke_key_);
  if (auto* rejection = std::get_if<IpcRejection>(&parsed)) {
    finish_text(request, rejection->status, rejection->text);
    return;
  }
  g_object_ref(request);
  auto responder = std::make_shared<Responder>([request](IpcAnswer answer) {
    finish_request(request, 200, answer.content_type(), answer.body, answer_headers(answer));
    g_object_unref(request);
  });
  self->dispatch(std::move(std::get<IpcCall>(parsed)), std::move(responder), view_label(view));
}

void CommandBridge::on_script_message(WebKitUserContentManager*, void* result_ptr, void* self_ptr) {
  auto* self = static_cast<CommandBridge*>(self_ptr);
  auto* result = static_cast<WebKitJavascriptResult*>(result_ptr);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!value || !jsc_value_is_string(value) || !self->view_) return;
  gchar* text = jsc_value_to_string(value);
  const char* uri = webkit_web_view_get_uri(self->view_);
  // The calling page's address stands for the origin; a message with a wrong key is dropped.
  std::optional<IpcCall> call =
      parse_handler_message(text ? text : "", self->invoke_key_, uri ? uri : "");
  g_free(text);
  if (!call) return;
  IpcCall copy = *call;
  auto responder = std::make_shared<Responder>(
      [self, copy](IpcAnswer answer) { self->evaluate_now(answer_script(copy, answer)); });
  self->dispatch(std::move(*call), std::move(responder), view_label(self->view_));
}

void CommandBridge::dispatch(IpcCall call, std::shared_ptr<Responder> responder,
                             std::string_view window_label) {
  // The bridge's own channel-data fetch: exempt from the permission check.
  if (call.command == kChannelFetchCommand) {
    auto it = call.headers.find("desktop-channel-id");
    std::uint32_t id = 0;
    if (it == call.headers.end() || !channel_reference(json("__CHANNEL__:" + it->second))) {
      responder->reject("missing or invalid Desktop-Channel-Id header");
      return;
    }
    id = *channel_reference(json("__CHANNEL__:" + it->second));
    if (auto answer = outbox_.fetch(id))
      responder->answer(std::move(*answer));
    else
      responder->reject("no queued message for channel " + std::to_string(id));
    return;
  }

  CallOrigin origin{false, call.origin};
  PermissionCheck check = permissions_->check(call.command, window_label, window_label, origin);
  if (!check.allowed) {
    responder->reject(acl_refusal_text(call.command));
    return;
  }
  std::string_view service = service_of(call.command);
  auto s = services_.find(service);
  if (s == services_.end()) {
    responder->reject(service_not_found_text(service));
    return;
  }
  std::string_view name = std::string_view(call.command)
                              .substr(std::string_view("plugin:").size() + service.size() + 1);
  auto c = s->second.find(name);
  if (c == s->second.end()) {
    responder->reject("command " + std::string(name) + " is not available in plugin " +
                      std::string(service));
    return;
  }

  auto ctx = std::make_shared<CommandContext>();
  if (auto* args = std::get_if<json>(&call.payload))
    ctx->args = *args;
  else
    ctx->args = json::object();
  for (const CommandGrant* g : check.grants)
    if (g->scope) ctx->scopes.push_back(*g->scope);
  ctx->call = std::move(call);
  ctx->responder = std::move(responder);
  ctx->bridge = this;

  const Command& command = c->second;
  auto run = [fn = command.run, ctx] {
    try {
      fn(*ctx);
    } catch (const std::exception& e) {
      ctx->reject(e.what());
    } catch (...) {
      ctx->reject("the command failed");
    }
  };
  if (command.run_on == RunOn::Main)
    run();
  else
    workers_->post(std::move(run));
}

void CommandBridge::add_event_commands() {
  auto text_arg = [](const json& args, const char* name) {
    if (!args.contains(name) || !args[name].is_string())
      throw std::invalid_argument(std::string("invalid arguments: `") + name + "` must be a text");
    return args[name].get<std::string>();
  };
  auto event_name = [text_arg](const json& args) {
    std::string event = text_arg(args, "event");
    // Event names: alphanumerics and "-", "/", ":", "_".
    bool valid = !event.empty() && std::all_of(event.begin(), event.end(), [](unsigned char c) {
      return std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
    });
    if (!valid)
      throw std::invalid_argument(
          "invalid arguments: the event name may hold only letters, digits, -, /, : and _");
    return event;
  };
  add_command(
      "event", "listen",
      {RunOn::Main, [this, event_name](const CommandContext& ctx) {
         std::string event = event_name(ctx.args);
         auto target = EventTarget::from_json(ctx.args.value("target", json{{"kind", "Any"}}));
         if (!target)
           throw std::invalid_argument("invalid arguments: `target` is not an event target");
         if (!ctx.args.contains("handler") || !ctx.args["handler"].is_number_unsigned())
           throw std::invalid_argument("invalid arguments: `handler` must be a callback id");
         auto handler = ctx.args["handler"].get<std::uint32_t>();
         std::uint32_t id = events_.listen(event, *target, handler);
         evaluate_now(EventRegistry::register_script(names_, event, id, *target, handler));
         ctx.resolve(id);
       }});
  add_command(
      "event", "unlisten",
      {RunOn::Main, [this, event_name](const CommandContext& ctx) {
         std::string event = event_name(ctx.args);
         if (!ctx.args.contains("eventId") || !ctx.args["eventId"].is_number_unsigned())
           throw std::invalid_argument("invalid arguments: `eventId` must be a listener id");
         auto id = ctx.args["eventId"].get<std::uint32_t>();
         events_.unlisten(event, id);
         evaluate_now("window.__DESKTOP_EVENT_PLUGIN_INTERNALS__.unregisterListener(" +
                      json(event).dump() + ", " + std::to_string(id) + ");");
         ctx.resolve(nullptr);
       }});
  add_command("event", "emit", {RunOn::Main, [this, event_name](const CommandContext& ctx) {
                                  emit(event_name(ctx.args),
                                       ctx.args.value("payload", json(nullptr)));
                                  ctx.resolve(nullptr);
                                }});
  add_command(
      "event", "emit_to",
      {RunOn::Main, [this, event_name](const CommandContext& ctx) {
         std::string event = event_name(ctx.args);
         auto target = EventTarget::from_json(ctx.args.value("target", json(nullptr)));
         if (!target)
           throw std::invalid_argument("invalid arguments: `target` is not an event target");
         std::optional<std::string> to;
         if (target->kind != EventTarget::Kind::Any) to = target->label;
         emit(event, ctx.args.value("payload", json(nullptr)), to);
         ctx.resolve(nullptr);
       }});
}

}  // namespace quarvel::shell::platform
