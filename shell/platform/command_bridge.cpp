/*
 * Carries command calls from the page to the router and brings the answers back. A call arrives by
 * one of two transports, a request on the `ipc` scheme or a script message, is parsed against the
 * invoke key, and goes to the router with a responder suited to its transport: a finished response
 * for the first, a script evaluated in the page for the second. Both responders post through the
 * main context, so a worker thread may answer. attach has to come before the page loads, and
 * set_view supplies the view that script messages and evaluation need.
 */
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
  // The main context passes only one pointer along, so the function moves to the heap. The destroy
  // callback frees it after the run, and also if the source is dropped before it runs.
  auto* heap = new std::function<void()>(std::move(fn));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      +[](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        // Makes the job run once; a true result would make GLib call it again.
        return G_SOURCE_REMOVE;
      },
      heap, +[](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// A responder whose answer is delivered on the GUI thread, whichever thread answers.
std::shared_ptr<Responder> responder_on_main(std::function<void(IpcAnswer)> deliver) {
  // Each answer posts its own copy of `deliver`, so whatever that captured stays alive until
  // delivery even if the responder is gone by then. The inner lambda is mutable so that the answer
  // can be moved out.
  return std::make_shared<Responder>([deliver = std::move(deliver)](IpcAnswer answer) {
    on_main([deliver, answer = std::move(answer)]() mutable { deliver(std::move(answer)); });
  });
}

// The parameter is unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for bytes above 127.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Finishes a custom-scheme request with a status, the CORS headers (plus `extra`) and a body.
void finish_request(WebKitURISchemeRequest* request, int status, const std::string& content_type,
                    const std::string& body,
                    const std::vector<std::pair<std::string, std::string>>& headers) {
  // g_bytes_new copies the body, so the caller's string may go away as soon as this returns.
  // Stream and response each hold their own reference, and the unrefs below drop only the local
  // ones.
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
    // Names are compared in lower case, so a caller's "Content-Type" or "content-type" both count
    // and the header is not appended a second time below.
    has_type = has_type || lower(name) == "content-type";
  }
  if (!has_type) soup_message_headers_append(h, "Content-Type", content_type.c_str());
  webkit_uri_scheme_response_set_http_headers(response, h);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

// Used for the early refusals. The CORS headers go along because a cross-origin fetch would
// otherwise hide the status and text from the page.
void finish_text(WebKitURISchemeRequest* request, int status, const std::string& text) {
  finish_request(request, status, "text/plain", text, cors_headers());
}

// Reads a request body completely; false on a read failure.
bool read_body(GInputStream* stream, Bytes& out) {
  // Reads in blocks of up to 64 KiB until a read returns 0, the end of the stream. A body of
  // 100000 bytes takes at least two reads plus that last one. After a failure `out` may hold the
  // part read so far.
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

}  // namespace

// hardware_concurrency may return 0 when the count is unknown, so 0 or 1 gives 2 workers and 16
// gives 8. Members are built in declaration order, with router_ last because it receives this
// object as its scheduler and needs the pool to exist.
CommandBridge::CommandBridge(std::shared_ptr<const CommandPermissionTable> permissions,
                             std::shared_ptr<MainWindowSlot> window, ShellExtension extension)
    : invoke_key_(make_invoke_key()),
      window_(std::move(window)),
      extension_(std::move(extension)),
      workers_(std::clamp(std::thread::hardware_concurrency(), 2u, 8u)),
      router_(std::move(permissions), *this) {}

// A main job runs inside this call, on the caller's thread, and is finished when schedule returns;
// a worker job may still be waiting in the pool.
void CommandBridge::schedule(RunOn where, std::function<void()> job) {
  if (where == RunOn::Main)
    job();
  else
    workers_.post(std::move(job));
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
  // A failure is only reported: the `ipc` scheme registered above remains as a way in for calls.
  if (!webkit_user_content_manager_register_script_message_handler(content, "ipc"))
    std::fprintf(stderr, "quarvel-desktop: the ipc message handler could not be registered\n");

  // The injected scripts: top frame only, at document start, in their order.
  for (const InjectedScript& script : injected_scripts()) {
    // The key written into the scripts is the same invoke_key_ that both transports pass to their
    // parser, so the two must not diverge after this point.
    const PageScriptNames& names = router_.script_names();
    std::string text =
        fill_script_placeholders(script.text, names.registry, names.dispatch, invoke_key_);
    WebKitUserScript* s =
        webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, s);
    webkit_user_script_unref(s);
  }

  // Comes last, so scripts the extension adds to the content manager follow the bridge's own.
  if (extension_.attach) extension_.attach(*this, content);
}

void CommandBridge::set_view(WebKitWebView* view, GtkWidget* window) {
  window_->set(view, window);
  g_signal_connect(view, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     // Empties the slot, so a late evaluate_now finds no view and returns instead
                     // of using a destroyed widget.
                     static_cast<CommandBridge*>(self)->window_->set(nullptr, nullptr);
                   }),
                   this);
  g_signal_connect(view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                     // Waits for the commit, not the start of the load: until then the old page is
                     // still in place and may yet use its listeners.
                     if (event == WEBKIT_LOAD_COMMITTED)
                       static_cast<CommandBridge*>(self)->router_.page_committed();
                   }),
                   this);
}

void CommandBridge::evaluate(std::string script) {
  on_main([this, script = std::move(script)] { evaluate_now(script); });
}

void CommandBridge::evaluate_now(const std::string& script) {
  // The view is looked up when the script runs, not when it was queued; if the view went away in
  // between, the script is dropped silently.
  WebKitWebView* view = window_->view();
  if (!view) return;
  webkit_web_view_evaluate_javascript(
      view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer) {
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value) g_object_unref(value);
        if (error) g_error_free(error);  // a page that went away, or script that threw
      },
      nullptr);
}

void CommandBridge::on_scheme_request(void* request_ptr, void* self_ptr) {
  auto* request = static_cast<WebKitURISchemeRequest*>(request_ptr);
  auto* self = static_cast<CommandBridge*>(self_ptr);

  IpcHttpRequest http;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  http.method = method ? method : "GET";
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
  // Names are stored in lower case so lookups need not care how the page spelled them. If a name
  // occurs twice, the later value replaces the earlier one.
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
  // The extension sees the request before the bridge parses it. When it returns true it has taken
  // the request over, and finishing it is then its task.
  if (self->extension_.scheme_request && self->extension_.scheme_request(request, http)) return;

  auto parsed = parse_scheme_request(http, self->invoke_key_);
  if (auto* rejection = std::get_if<IpcRejection>(&parsed)) {
    finish_text(request, rejection->status, rejection->text);
    return;
  }
  // Keeps the request alive after this callback returns, since the command may answer much later.
  // The unref in the responder pairs with it, so the responder has to run exactly once.
  g_object_ref(request);
  auto responder = responder_on_main([request](IpcAnswer answer) {
    finish_request(request, 200, answer.content_type(), answer.body, answer_headers(answer));
    g_object_unref(request);
  });
  self->router_.dispatch(std::move(std::get<IpcCall>(parsed)), std::move(responder),
                         view_label(view));
}

void CommandBridge::on_script_message(WebKitUserContentManager*, void* result_ptr, void* self_ptr) {
  auto* self = static_cast<CommandBridge*>(self_ptr);
  auto* result = static_cast<WebKitJavascriptResult*>(result_ptr);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  WebKitWebView* view = self->window_->view();
  if (!value || !jsc_value_is_string(value) || !view) return;
  // The string is a new allocation, freed right after parsing. A view without an address yet gives
  // an empty origin.
  gchar* text = jsc_value_to_string(value);
  const char* uri = webkit_web_view_get_uri(view);
  // The calling page's address stands for the origin; a message with a wrong key is dropped.
  std::optional<IpcCall> call =
      parse_handler_message(text ? text : "", self->invoke_key_, uri ? uri : "");
  g_free(text);
  if (!call) return;
  // Copied before the call is moved into dispatch, because answer_script needs the call again when
  // the answer arrives.
  IpcCall copy = *call;
  auto responder = responder_on_main(
      [self, copy](IpcAnswer answer) { self->evaluate_now(answer_script(copy, answer)); });
  self->router_.dispatch(std::move(*call), std::move(responder), view_label(view));
}

}  // namespace quarvel::shell::platform
