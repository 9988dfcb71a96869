/*
 * Runs one blocking HTTPS GET per call and streams the body to the caller's sink instead of
 * collecting it. https_get builds the headers and options, then libcurl calls on_write for each
 * piece of the final response's body. The first piece makes respond report the head, so the sink
 * sees the status before data. Both callbacks record in a Transfer why they stopped, and https_get
 * reads those flags afterwards to choose between an exception and a normal return.
 */
#include "updater_http.h"

#include <curl/curl.h>

#include <cctype>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>

#include "updater_error.h"

namespace quarvel::updater {
namespace {

// Lives on https_get's stack for one request. It is needed because libcurl reports every abort
// from the callback as the same write error.
struct Transfer {
  CURL* curl = nullptr;
  const ResponseSink* sink = nullptr;
  std::uint64_t max_body = 0;
  std::uint64_t received = 0;
  bool responded = false;
  bool stopped = false;        // the sink declined the response
  bool over_limit = false;     // the body exceeded max_body
  std::exception_ptr failure;  // thrown by the sink
};

// The result is static, so if the single initialisation fails, every later call throws the same
// error without trying again.
void ensure_curl() {
  static std::once_flag once;
  static CURLcode result = CURLE_FAILED_INIT;
  std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (result != CURLE_OK)
    throw UpdaterError(std::string("the HTTP library could not be initialised: ") +
                       curl_easy_strerror(result));
}

// Reports the final response head to the sink once.
bool respond(Transfer& t) {
  t.responded = true;
  long status = 0;
  curl_off_t length = -1;
  if (curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) status = 0;
  if (curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK)
    length = -1;
  // libcurl gives -1 for an undeclared length, which becomes an empty optional.
  std::optional<std::uint64_t> content_length;
  if (length >= 0) content_length = static_cast<std::uint64_t>(length);
  // Refuses an oversized success before the sink hears of it: with max_body 1000, a 200 declaring
  // 1001 bytes stops here. A 404 declaring the same still reaches the sink, so its status is not
  // hidden by a size error; on_write still caps its bytes.
  if (content_length && *content_length > t.max_body && status >= 200 && status < 300) {
    t.over_limit = true;
    return false;
  }
  if (!t.sink->on_response(status, content_length)) {
    t.stopped = true;
    return false;
  }
  return true;
}

std::size_t on_write(char* data, std::size_t size, std::size_t count, void* user) {
  Transfer& t = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  // Exceptions must not unwind through libcurl's C frames, so they are stored here and rethrown by
  // https_get.
  try {
    if (!t.responded && !respond(t)) return CURL_WRITEFUNC_ERROR;
    t.received += length;
    // Counts before delivering, so the chunk that crosses the cap is dropped whole: with a cap of
    // 10, chunks of 6 and 5 deliver only 6 bytes.
    if (t.received > t.max_body) {
      t.over_limit = true;
      return CURL_WRITEFUNC_ERROR;
    }
    t.sink->on_chunk(data, length);
  } catch (...) {
    t.failure = std::current_exception();
    return CURL_WRITEFUNC_ERROR;
  }
  return length;
}

struct CurlFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// A CR or LF would let a value start another header line, and NUL would cut the C string short.
// Names must also be non-empty printable ASCII without spaces or colons; values may be empty.
bool valid_header_part(std::string_view s, bool name) {
  if (name && s.empty()) return false;
  for (unsigned char c : s) {
    if (c == '\r' || c == '\n' || c == '\0') return false;
    if (name && (c <= ' ' || c == ':' || c >= 0x7f)) return false;
  }
  return true;
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

}  // namespace

bool is_https_url(const std::string& url) {
  return url.size() > 8 && same_name(std::string_view(url).substr(0, 8), "https://");
}

long https_get(const std::string& url, const std::string& accept, const RequestOptions& options,
               const HttpSettings& settings, const ResponseSink& sink) {
  ensure_curl();
  std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
  if (!curl) throw UpdaterError("the HTTP library could not create a request");

  // Fixed headers first; a caller's header of the same name does not replace them.
  std::unique_ptr<curl_slist, CurlFree> list;
  // Appending to a non-empty list returns the same head, so ownership is taken only once. On
  // failure the existing list stays owned and is freed.
  auto add = [&](const std::string& line) {
    curl_slist* head = curl_slist_append(list.get(), line.c_str());
    if (head == nullptr) throw UpdaterError("out of memory while building the request headers");
    if (!list) list.reset(head);
  };
  add("Accept: " + accept);
  for (const auto& [name, value] : options.headers) {
    if (!valid_header_part(name, true) || !valid_header_part(value, false)) {
      throw UpdaterError("invalid request header `" + name + "`");
    }
    if (same_name(name, "Accept") || same_name(name, "User-Agent")) continue;
    add(name + ": " + value);
  }

  Transfer t;
  t.curl = curl.get();
  t.sink = &sink;
  t.max_body = settings.max_body_bytes;
  char error_text[CURL_ERROR_SIZE] = {0};

  CURL* c = curl.get();
  CURLcode rc = CURLE_OK;
  // Keeps the first failing option's code; later successes do not clear it.
  auto set = [&](CURLcode r) {
    if (r != CURLE_OK && rc == CURLE_OK) rc = r;
  };
  set(curl_easy_setopt(c, CURLOPT_URL, url.c_str()));
  set(curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https"));
  set(curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https"));
  set(curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L));
  set(curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L));
  set(curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L));
  set(curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L));
  if (!settings.ca_file.empty()) set(curl_easy_setopt(c, CURLOPT_CAINFO, settings.ca_file.c_str()));
  set(curl_easy_setopt(c, CURLOPT_USERAGENT, settings.user_agent.c_str()));
  set(curl_easy_setopt(c, CURLOPT_HTTPHEADER, list.get()));
  set(curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, settings.connect_timeout_ms));
  set(curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, settings.low_speed_limit_bytes));
  set(curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, settings.low_speed_time_s));
  if (options.timeout_ms) set(curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, *options.timeout_ms));
  if (options.proxy) set(curl_easy_setopt(c, CURLOPT_PROXY, options.proxy->c_str()));
  set(curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L));
  set(curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text));
  set(curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_write));
  set(curl_easy_setopt(c, CURLOPT_WRITEDATA, &t));
  if (rc != CURLE_OK) {
    throw UpdaterError(std::string("the request for ") + url +
                       " could not be set up: " + curl_easy_strerror(rc));
  }

  rc = curl_easy_perform(c);
  // Checked before rc, which would otherwise turn the sink's own exception into a generic
  // transport error.
  if (t.failure) std::rethrow_exception(t.failure);
  if (t.over_limit) {
    throw UpdaterError("the response from " + url + " is larger than the limit of " +
                       std::to_string(settings.max_body_bytes) + " bytes");
  }
  // Only a stop requested by on_response counts as success; other write errors still throw.
  if (rc == CURLE_WRITE_ERROR && t.stopped) rc = CURLE_OK;
  if (rc != CURLE_OK) {
    const std::string detail = error_text[0] ? error_text : curl_easy_strerror(rc);
    throw UpdaterError("error sending request for url (" + url + "): " + detail);
  }
  long status = 0;
  if (curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) {
    throw UpdaterError("no response status from " + url);
  }
  // An empty body never reached the write callback: report the head now.
  if (!t.responded) respond(t);
  return status;
}

}  // namespace quarvel::updater
