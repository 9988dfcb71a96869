/*
 * Serves HTTP/1.x from a single poll loop that owns its connections. run feeds what it reads to a
 * connection's RequestFramer; pump then draws complete requests from it through step, dispatch
 * calls the handler, and flush writes the queued answer. Request bodies are counted and dropped,
 * so the handler gets the head alone. stop, wake and adopt reach a sleeping loop through a pipe.
 * At the end of a round each surviving connection's phase is noted and its deadline checked. To
 * listen on an address, bind must succeed before run starts.
 */
#include "http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>

namespace quarvel::shell {
namespace {

// Bytes one connection may write per round of the loop: a large answer to a client that keeps
// reading would otherwise be written whole while every other connection (and accept) waits.
constexpr std::size_t kWriteBudgetPerRound = 256 * 1024;

char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool is_token_char(char c) {
  if (c >= 'a' && c <= 'z') return true;
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= '0' && c <= '9') return true;
  // strchr also matches the terminating NUL of the set, so a NUL character has to be excluded
  // separately.
  return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
}

// Does a comma-separated header value list contain `token` (case-insensitive)?
bool has_token(std::string_view list, std::string_view token) {
  while (!list.empty()) {
    std::size_t comma = list.find(',');
    std::string_view item = trim(list.substr(0, comma));
    if (iequals(item, token)) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

std::optional<std::size_t> parse_decimal(std::string_view s) {
  // Eighteen digits give at most 999999999999999999, which fits a 64-bit size, so the sum below
  // can't overflow.
  if (s.empty() || s.size() > 18) return std::nullopt;
  std::size_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::size_t>(c - '0');
  }
  return v;
}

}  // namespace

// Any family other than AF_INET is read as IPv6, so `sa` must point to one of these two address
// types.
std::string format_socket_address(const sockaddr* sa) {
  char host[INET6_ADDRSTRLEN] = {0};
  if (sa->sa_family == AF_INET) {
    auto* in = reinterpret_cast<const sockaddr_in*>(sa);
    inet_ntop(AF_INET, &in->sin_addr, host, sizeof host);
    return std::string(host) + ":" + std::to_string(ntohs(in->sin_port));
  }
  auto* in6 = reinterpret_cast<const sockaddr_in6*>(sa);
  inet_ntop(AF_INET6, &in6->sin6_addr, host, sizeof host);
  return "[" + std::string(host) + "]:" + std::to_string(ntohs(in6->sin6_port));
}

// The first of several equal names wins. The returned view points into this request's header list
// and is valid only while that list is unchanged.
std::optional<std::string_view> HttpRequest::header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (iequals(k, name)) return std::string_view(v);
  return std::nullopt;
}

ParsedHead parse_request_head(std::string_view buf, std::size_t search_from) {
  ParsedHead out;
  // Empty lines before the request line are ignored (RFC 9112 2.2); they count towards the head.
  std::size_t start = 0;
  while (start < buf.size() && (buf[start] == '\r' || buf[start] == '\n')) ++start;
  // Find the end of the head: an empty line (CRLF CRLF, or bare LF LF from lenient clients).
  std::size_t end = std::string_view::npos, end_len = 0;
  // `search_from` lets a caller skip bytes already searched. In "GET / HTTP/1.1\r\n\r\n" the "\n"
  // at 15 is followed by "\r\n", so `end` is 16, `end_len` 2 and the head takes 18 bytes.
  for (std::size_t i = std::max(start, search_from); i < buf.size(); ++i) {
    if (buf[i] != '\n') continue;
    if (i + 1 < buf.size() && buf[i + 1] == '\n') {
      end = i + 1;
      end_len = 1;
      break;
    }
    if (i + 2 < buf.size() && buf[i + 1] == '\r' && buf[i + 2] == '\n') {
      end = i + 1;
      end_len = 2;
      break;
    }
  }
  // The same limit whether the head is complete in this buffer or still arriving.
  const std::size_t length = end == std::string_view::npos ? buf.size() : end + end_len;
  if (length > kMaxRequestHeadBytes) {
    out.status = HeadParse::kTooLarge;
    return out;
  }
  if (end == std::string_view::npos) {
    out.status = HeadParse::kIncomplete;
    return out;
  }
  out.head_length = end + end_len;
  // The slice keeps the last line's own newline but not the empty line, so next_line leaves `head`
  // empty after the final header.
  std::string_view head = buf.substr(start, end - start);

  auto next_line = [&head]() -> std::string_view {
    std::size_t nl = head.find('\n');
    std::string_view line = head.substr(0, nl);
    head = nl == std::string_view::npos ? std::string_view() : head.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  };

  // Set in advance, so that each early return below reports a malformed head; only the end of the
  // function changes it to kDone.
  out.status = HeadParse::kBad;
  std::string_view line = next_line();
  std::size_t sp1 = line.find(' ');
  std::size_t sp2 = line.rfind(' ');
  // Equal positions mean a single space, so a part is missing. Since the outer spaces are used,
  // "GET /a b HTTP/1.1" gives the target "/a b", which the character check then refuses.
  if (sp1 == std::string_view::npos || sp2 == sp1) return out;
  std::string_view method = line.substr(0, sp1);
  std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  std::string_view version = line.substr(sp2 + 1);
  if (method.empty()) return out;
  for (char c : method)
    if (!is_token_char(c)) return out;
  if (target.empty()) return out;
  for (char c : target)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return out;
  if (version.size() != 8 || version.substr(0, 7) != "HTTP/1." || version[7] < '0' ||
      version[7] > '9')
    return out;
  out.request.method = std::string(method);
  out.request.target = std::string(target);
  out.request.version_minor = version[7] - '0';

  while (!head.empty()) {
    line = next_line();
    if (line.empty()) break;
    if (line.front() == ' ' || line.front() == '\t') return out;  // obsolete line folding
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return out;
    std::string_view name = line.substr(0, colon);
    // A space is not a token character, so "Host : x" is refused rather than read as the name
    // "Host".
    for (char c : name)
      if (!is_token_char(c)) return out;
    out.request.headers.emplace_back(std::string(name), std::string(trim(line.substr(colon + 1))));
  }

  std::optional<std::string_view> connection = out.request.header("Connection");
  // HTTP/1.0 closes unless the client asks to keep the connection; later minor versions keep it
  // unless the client asks to close.
  if (out.request.version_minor == 0)
    out.keep_alive = connection && has_token(*connection, "keep-alive");
  else
    out.keep_alive = !(connection && has_token(*connection, "close"));

  if (auto te = out.request.header("Transfer-Encoding")) {
    if (!has_token(*te, "chunked")) return out;  // an unknown coding cannot be framed
    out.chunked = true;
  } else {
    std::optional<std::size_t> length;
    for (const auto& [k, v] : out.request.headers) {
      if (!iequals(k, "Content-Length")) continue;
      auto n = parse_decimal(trim(v));
      // Repeated lengths are accepted when they agree: "5" twice is fine, "5" and "6" are refused.
      // A list such as "5, 5" in one header fails as a number.
      if (!n || (length && *length != *n)) return out;
      length = n;
    }
    // A length of zero stays unset, so the framer delivers the request at once without entering
    // its body states.
    if (length && *length > 0) out.content_length = length;
  }
  out.status = HeadParse::kDone;
  return out;
}

void RequestFramer::feed(std::string_view bytes) {
  // Body bytes already counted for are dropped here rather than stored first: however much of a
  // body arrives at once, it never takes room.
  if (pending_ && buffered() == 0 && (body_ == Body::kLength || body_ == Body::kChunkData)) {
    // Done only when nothing is buffered, because buffered bytes come earlier in the stream. With
    // 1000 bytes remaining, a read of 600 leaves 400 to come and stores nothing; in a read of
    // 1500, the last 500 are kept for what follows the body.
    const std::size_t skip = std::min(remaining_, bytes.size());
    remaining_ -= skip;
    bytes.remove_prefix(skip);
  }
  // What was consumed goes once per read, so that consuming never moves the rest.
  in_.erase(0, pos_);
  pos_ = 0;
  in_.append(bytes);
}

// Yields at most one outcome per call, so the caller calls again to get a further request that is
// already buffered. A refused head is not consumed, so the connection has to end after that
// answer.
RequestFramer::Outcome RequestFramer::next() {
  if (pending_) return body_step();
  if (rest().empty()) return {};
  ParsedHead head = parse_request_head(rest(), head_searched_);
  switch (head.status) {
    case HeadParse::kIncomplete:
      // No end before the last two bytes: the end ("\n\n", "\n\r\n") may still start there.
      head_searched_ = buffered() < 2 ? 0 : buffered() - 2;
      return {};
    case HeadParse::kTooLarge:
      return {Outcome::Kind::kRefuse, {}, 431};
    case HeadParse::kBad:
      return {Outcome::Kind::kRefuse, {}, 400};
    case HeadParse::kDone:
      break;
  }
  consume(head.head_length);
  // The search offset belongs to the head just consumed; kept, it could skip the end of the next
  // one.
  head_searched_ = 0;
  if (!head.chunked && !head.content_length) return {Outcome::Kind::kRequest, std::move(head), 0};
  bool expect_continue = false;
  if (auto expect = head.request.header("Expect"))
    expect_continue = iequals(*expect, "100-continue") && head.request.version_minor >= 1;
  // The body state is taken from `head` before the move into `pending_` below. From then on next()
  // goes straight to body_step until the request completes or is refused.
  body_ = head.chunked ? Body::kChunkSize : Body::kLength;
  remaining_ = head.content_length.value_or(0);
  chunked_total_ = 0;
  trailer_bytes_ = 0;
  pending_ = std::move(head);
  // A client that has already begun its body isn't waiting for permission, so the interim answer
  // is skipped once body bytes are here.
  if (expect_continue && rest().empty()) return {Outcome::Kind::kContinue, {}, 0};
  return body_step();
}

// Consumes what has arrived of the pending request's body, one complete piece at a time.
RequestFramer::Outcome RequestFramer::body_step() {
  auto refuse = [this](int status) {
    pending_.reset();
    body_ = Body::kNone;
    return Outcome{Outcome::Kind::kRefuse, {}, status};
  };
  // Moves from state to state until a piece is incomplete, the request is done or the body is
  // refused. Progress is kept in the members, so the next call resumes at the same point.
  for (;;) {
    switch (body_) {
      case Body::kNone:
      case Body::kLength: {
        const std::size_t take = std::min(remaining_, buffered());
        consume(take);
        remaining_ -= take;
        if (remaining_ > 0) return {};
        // The head is moved out before `pending_` is reset, and the reset makes the next call look
        // for a new head.
        Outcome done{Outcome::Kind::kRequest, std::move(*pending_), 0};
        pending_.reset();
        body_ = Body::kNone;
        return done;
      }
      case Body::kChunkSize: {
        const std::string_view in = rest();
        const std::size_t nl = in.find('\n');
        const std::size_t line_length = nl == std::string_view::npos ? in.size() : nl;
        // Checked before the newline is required, so a size line that never ends is refused
        // instead of filling the buffer.
        if (line_length > kMaxChunkLineBytes) return refuse(400);
        if (nl == std::string_view::npos) return {};
        std::string_view line = in.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = trim(line.substr(0, line.find(';')));  // chunk extensions
        // Fifteen hex digits are at most 60 bits, so `size` can't overflow. Leading zeros count
        // too: sixteen digits are refused even for a small value.
        if (line.empty() || line.size() > 15) return refuse(400);
        std::size_t size = 0;
        for (char c : line) {
          const char l = lower(c);
          const int v = (c >= '0' && c <= '9')   ? c - '0'
                        : (l >= 'a' && l <= 'f') ? l - 'a' + 10
                                                 : -1;
          if (v < 0) return refuse(400);
          // For "1a" this gives 1, then 1 * 16 + 10 = 26.
          size = size * 16 + static_cast<std::size_t>(v);
        }
        // The total is kept at or below the limit, so the subtraction can't wrap, and a chunk that
        // is too large is refused before its data arrives.
        if (size > kMaxChunkedBodyBytes - chunked_total_) return refuse(400);
        consume(nl + 1);
        chunked_total_ += size;
        remaining_ = size;
        // A chunk of size zero ends the data and has no line end of its own; the trailer follows
        // directly.
        body_ = size == 0 ? Body::kTrailer : Body::kChunkData;
        break;
      }
      case Body::kChunkData: {
        const std::size_t take = std::min(remaining_, buffered());
        consume(take);
        remaining_ -= take;
        if (remaining_ > 0) return {};
        body_ = Body::kChunkEnd;
        break;
      }
      // The line end after the data may be "\n" or "\r\n". A lone "\r" at the end of the buffer is
      // left unconsumed until the next byte decides.
      case Body::kChunkEnd: {
        const std::string_view in = rest();
        if (in.empty()) return {};
        if (in[0] == '\n') {
          consume(1);
        } else if (in[0] != '\r') {
          return refuse(400);
        } else if (in.size() < 2) {
          return {};
        } else if (in[1] != '\n') {
          return refuse(400);
        } else {
          consume(2);
        }
        body_ = Body::kChunkSize;
        break;
      }
      case Body::kTrailer: {
        // Trailer fields count against the head limit, complete or still arriving.
        const std::size_t budget = kMaxRequestHeadBytes - pending_->head_length;
        const std::string_view in = rest();
        const std::size_t nl = in.find('\n');
        const std::size_t line_bytes = nl == std::string_view::npos ? in.size() : nl + 1;
        // The head passed the same limit and `trailer_bytes_` grows only after this check, so
        // neither subtraction goes below zero.
        if (line_bytes > budget - trailer_bytes_) return refuse(431);
        if (nl == std::string_view::npos) return {};
        trailer_bytes_ += line_bytes;
        // An empty line, as "\n" or "\r\n", ends the trailer; other lines are counted and dropped
        // unparsed.
        const bool last = nl == 0 || (nl == 1 && in[0] == '\r');
        consume(nl + 1);
        if (last) {
          body_ = Body::kLength;  // nothing left: completes at once
          remaining_ = 0;
        }
        break;
      }
    }
  }
}

std::string_view http_reason_phrase(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 413:
      return "Content Too Large";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Unknown";
  }
}

std::string http_date_now() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  // Fixed English names, because HTTP dates must not follow the process's locale as strftime
  // would.
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday],
                tm.tm_mday, kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                tm.tm_sec);
  return buf;
}

// Content-Length and Date are added here, so a handler that set them too would send them twice.
// The length comes from `r.body`, so the body must still be in place when this is called.
std::string serialize_response_head(const HttpResponse& r, bool keep_alive,
                                    int request_version_minor) {
  std::string h;
  h.reserve(256);
  h += "HTTP/1.1 ";
  h += std::to_string(r.status);
  h += ' ';
  h += http_reason_phrase(r.status);
  h += "\r\n";
  for (const auto& [k, v] : r.headers) {
    h += k;
    h += ": ";
    h += v;
    h += "\r\n";
  }
  h += "Content-Length: ";
  h += std::to_string(r.body.size());
  h += "\r\nDate: ";
  h += http_date_now();
  h += "\r\n";
  // The header is written when the connection closes or when an HTTP/1.0 client needs to be told
  // that it stays open; HTTP/1.1 keeps it open by default.
  if (!keep_alive)
    h += "Connection: close\r\n";
  else if (request_version_minor == 0)
    h += "Connection: keep-alive\r\n";
  h += "\r\n";
  return h;
}

// ------------------------------------------------------------------------------------------------

struct LoopbackHttpServer::Connection {
  // The struct doesn't close it on destruction, so code that deletes a Connection has to close the
  // descriptor first.
  int fd = -1;
  RequestFramer framer;
  std::deque<std::string> out;  // pending response pieces
  std::size_t out_offset = 0;   // into out.front()
  bool peer_closed = false;
  bool close_after_write = false;
  std::uint64_t served = 0;           // requests answered (or being answered)
  std::uint64_t served_at_phase = 0;  // `served` when `phase` was last noted
  Phase phase = Phase::kAwaiting;
  std::chrono::steady_clock::time_point phase_since;    // when `phase` began
  std::chrono::steady_clock::time_point last_progress;  // last byte read or written, or accept
};

LoopbackHttpServer::LoopbackHttpServer(HttpHandler handler, LoopbackHttpServerOptions options)
    : handler_(std::move(handler)), options_(std::move(options)) {
  if (!options_.now) options_.now = [] { return std::chrono::steady_clock::now(); };
  int fds[2];
  // Both ends are non-blocking: a full pipe can't stall a caller of wake, and the draining loop in
  // run stops once the pipe is empty.
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    wake_read_ = fds[0];
    wake_write_ = fds[1];
  }
}

// Takes no lock, so run must have returned and no other thread may still call adopt, wake or stop.
LoopbackHttpServer::~LoopbackHttpServer() {
  for (Connection* c : connections_) {
    ::close(c->fd);
    delete c;
  }
  for (int fd : adopted_) ::close(fd);
  if (listen_fd_ >= 0) ::close(listen_fd_);
  if (wake_read_ >= 0) ::close(wake_read_);
  if (wake_write_ >= 0) ::close(wake_write_);
}

// Tries the resolved addresses in order and keeps the first that both binds and listens. On
// failure `error` describes the last attempt. With port 0 the system picks a port, and the one
// reported is read back from the socket.
BindOutcome LoopbackHttpServer::bind(std::string_view host, std::uint16_t port) {
  BindOutcome outcome;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  std::string host_s(host), port_s = std::to_string(port);
  int rc = getaddrinfo(host_s.c_str(), port_s.c_str(), &hints, &list);
  if (rc != 0) {
    outcome.error = std::string("cannot resolve ") + host_s + ": " + gai_strerror(rc);
    return outcome;
  }
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> guard(list, freeaddrinfo);
  outcome.error = "no address of " + host_s;
  for (addrinfo* ai = list; ai; ai = ai->ai_next) {
    int fd = ::socket(ai->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
    if (fd < 0) {
      outcome.error = std::string("socket: ") + std::strerror(errno);
      continue;
    }
    int one = 1;
    // Lets a restarted server take the port while old connections on it are still in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (ai->ai_family == AF_INET6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
    if (::bind(fd, ai->ai_addr, ai->ai_addrlen) != 0 || ::listen(fd, 128) != 0) {
      // The text is built before the close, which may overwrite errno.
      outcome.error =
          "cannot bind " + format_socket_address(ai->ai_addr) + ": " + std::strerror(errno);
      ::close(fd);
      continue;
    }
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
    bound_port_ = bound.ss_family == AF_INET
                      ? ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port)
                      : ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
    listen_fd_ = fd;
    outcome.ok = true;
    outcome.error.clear();
    outcome.address = format_socket_address(reinterpret_cast<sockaddr*>(&bound));
    return outcome;
  }
  return outcome;
}

void LoopbackHttpServer::stop() {
  // Stored before the wake, so that the round which drains the pipe also sees the flag.
  stopping_.store(true);
  wake();
}

std::uint64_t LoopbackHttpServer::wake() {
  // The ticket is counted before the byte is written, so a loop woken by the byte already sees it.
  // A caller can tell that its wake was served when `wakes_handled_` has reached the ticket.
  const std::uint64_t ticket = wakes_requested_.fetch_add(1) + 1;
  if (wake_write_ >= 0) {
    char b = 1;
    // A failed write on a full pipe loses nothing, since the bytes already in it will wake the
    // loop.
    [[maybe_unused]] ssize_t n = ::write(wake_write_, &b, 1);
  }
  return ticket;
}

// The server takes over `fd` and closes it later, so the caller must not close it. It is queued
// before the wake, so the round woken by it finds it.
void LoopbackHttpServer::adopt(int fd) {
  {
    std::lock_guard<std::mutex> lock(adopt_mutex_);
    adopted_.push_back(fd);
  }
  wake();
}

void LoopbackHttpServer::accept_all() {
  std::vector<int> adopted;
  {
    std::lock_guard<std::mutex> lock(adopt_mutex_);
    adopted.swap(adopted_);
  }
  // The loop reads and writes until a call reports EAGAIN; a blocking socket would halt every
  // other connection.
  for (int fd : adopted) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::size_t next_adopted = 0;
  for (;;) {
    int fd = -1;
    if (next_adopted < adopted.size())
      fd = adopted[next_adopted++];
    else if (listen_fd_ >= 0)
      fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;  // EAGAIN, or a transient failure (EMFILE, ECONNABORTED): try next round
    if (connections_.size() >= options_.max_connections) {
      // Room for the newcomer: the connection that has waited longest without a request in
      // flight. Connections receiving a body or being answered are never chosen.
      auto victim = connections_.end();
      for (auto it = connections_.begin(); it != connections_.end(); ++it) {
        const Phase p = (*it)->phase;
        if (p != Phase::kAwaiting && p != Phase::kHead) continue;
        // At equal times the earlier connection in the list stays the choice.
        if (victim == connections_.end() || (*it)->last_progress < (*victim)->last_progress)
          victim = it;
      }
      if (victim == connections_.end()) {
        ::close(fd);
        // Going on rather than returning matters: the other adopted descriptors are now held only
        // by the local list and would be left open.
        continue;
      }
      ::close((*victim)->fd);
      delete *victim;
      connections_.erase(victim);
      evicted_.fetch_add(1, std::memory_order_relaxed);
    }
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);  // fails harmlessly off TCP
    auto* c = new Connection;
    c->fd = fd;
    c->phase_since = c->last_progress = now_;
    connections_.push_back(c);
  }
}

// The order of the tests decides: a connection with unsent output counts as answering even if
// further input is already buffered.
LoopbackHttpServer::Phase LoopbackHttpServer::phase_of(const Connection& c) {
  if (!c.out.empty()) return Phase::kAnswering;
  if (c.framer.in_body()) return Phase::kBody;
  if (c.framer.buffered() > 0) return Phase::kHead;
  return Phase::kAwaiting;
}

// The phase's start moves only on a change of phase or a newly served request. Single head bytes
// that trickle in therefore don't extend the head's deadline.
void LoopbackHttpServer::note_phase(Connection& c, std::chrono::steady_clock::time_point now) {
  const Phase p = phase_of(c);
  // A request answered within one round is a new phase even when it ends in the phase it began.
  if (p == c.phase && c.served == c.served_at_phase) return;
  // A new connection's first head is timed from the accept, not from its first byte.
  const bool first_head = c.phase == Phase::kAwaiting && p == Phase::kHead && c.served == 0;
  c.phase = p;
  c.served_at_phase = c.served;
  if (!first_head) c.phase_since = now;
}

std::chrono::steady_clock::time_point LoopbackHttpServer::deadline(const Connection& c) const {
  switch (c.phase) {
    case Phase::kAwaiting:
      // Before its first request a connection gets the head timeout; afterwards the wait for
      // another one gets the idle timeout.
      return c.phase_since + (c.served > 0 ? options_.idle_timeout : options_.head_timeout);
    case Phase::kHead:
      return c.phase_since + options_.head_timeout;
    case Phase::kBody:
    case Phase::kAnswering:
      break;
  }
  // Bodies and answers are timed from the last byte moved, so a slow transfer may go on as long as
  // it makes progress.
  return c.last_progress + options_.idle_timeout;
}

// `buf` must hold kReadBufferBytes. False means a socket error; having nothing to read is not one.
bool LoopbackHttpServer::read_once(Connection& c, char* buf) {
  for (;;) {
    const ssize_t r = ::recv(c.fd, buf, kReadBufferBytes, 0);
    if (r > 0) {
      c.framer.feed(std::string_view(buf, static_cast<std::size_t>(r)));
      c.last_progress = now_;
      bytes_read_.fetch_add(static_cast<std::uint64_t>(r), std::memory_order_relaxed);
      const std::size_t held = c.framer.buffered();
      std::size_t peak = peak_buffered_input_.load(std::memory_order_relaxed);
      // Raises the recorded peak without a lock: a failed exchange reloads `peak`, and the loop
      // ends once the stored value is at least `held`.
      while (held > peak && !peak_buffered_input_.compare_exchange_weak(peak, held)) {
      }
      return true;
    }
    if (r == 0) {
      // Still returns true, so that requests already buffered are answered before the connection
      // ends.
      c.peer_closed = true;
      return true;
    }
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

void LoopbackHttpServer::dispatch(Connection& c, const ParsedHead& head) {
  HttpResponse response;
  try {
    response = handler_(head.request);
  } catch (...) {
    // An exception from the handler becomes an empty 500 answer, so it doesn't end the loop and
    // the other connections with it.
    response = HttpResponse{500, {}, {}};
  }
  bool keep_alive = head.keep_alive && !c.peer_closed;
  std::string h = serialize_response_head(response, keep_alive, head.request.version_minor);
  c.out.push_back(std::move(h));
  // An answer to HEAD keeps the Content-Length of the body it leaves out. An empty body must not
  // be queued: flush removes pieces only while sent bytes are left to account for, so an empty
  // last piece would stay.
  if (head.request.method != "HEAD" && !response.body.empty())
    c.out.push_back(std::move(response.body));
  if (!keep_alive) c.close_after_write = true;
  ++c.served;
  requests_served_.fetch_add(1, std::memory_order_relaxed);
}

// False means that the connection is broken. True may leave output behind, when the socket is full
// or the budget is spent; it stays in `out`, and run then polls for writability.
bool LoopbackHttpServer::flush(Connection& c) {
  std::size_t written = 0;
  while (!c.out.empty() && written < kWriteBudgetPerRound) {
    iovec iov[8];
    int n = 0;
    std::size_t off = c.out_offset;
    std::size_t room = kWriteBudgetPerRound - written;
    for (auto it = c.out.begin(); it != c.out.end() && n < 8 && room > 0; ++it, ++n) {
      iov[n].iov_base = const_cast<char*>(it->data() + off);
      iov[n].iov_len = std::min(it->size() - off, room);
      room -= iov[n].iov_len;
      // The offset applies to the first piece alone, the only one that can be partly sent.
      off = 0;
    }
    msghdr msg{};
    msg.msg_iov = iov;
    msg.msg_iovlen = static_cast<std::size_t>(n);
    // MSG_NOSIGNAL turns a write to a closed peer into EPIPE; the default SIGPIPE would end the
    // process.
    ssize_t w = ::sendmsg(c.fd, &msg, MSG_NOSIGNAL);
    if (w < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
      if (errno == EINTR) continue;
      failed_writes_.fetch_add(1, std::memory_order_relaxed);
      return false;  // EPIPE, ECONNRESET: the client is gone; only this connection ends
    }
    std::size_t left = static_cast<std::size_t>(w);
    written += left;
    if (left > 0) c.last_progress = now_;
    // With pieces of 200 and 1000 bytes and 500 sent, the first is removed, 300 are left over, and
    // `out_offset` becomes 300 in the second.
    while (left > 0 && !c.out.empty()) {
      std::size_t avail = c.out.front().size() - c.out_offset;
      if (left >= avail) {
        left -= avail;
        c.out.pop_front();
        c.out_offset = 0;
      } else {
        c.out_offset += left;
        left = 0;
      }
    }
  }
  return true;
}

// Queues the answer to at most one complete request. Returns kQueued when an answer (or an error
// answer) was queued, kWaiting when more input is needed, kClose when the connection must end.
LoopbackHttpServer::Step LoopbackHttpServer::step(Connection& c) {
  RequestFramer::Outcome o = c.framer.next();
  switch (o.kind) {
    case RequestFramer::Outcome::Kind::kNeedMore:
      // A peer that has finished sending can't complete a partial request, so waiting would be
      // pointless.
      return c.peer_closed ? Step::kClose : Step::kWaiting;
    case RequestFramer::Outcome::Kind::kContinue:
      // Not counted in `served`: the real answer follows once the body has been read.
      c.out.push_back("HTTP/1.1 100 Continue\r\n\r\n");
      return Step::kQueued;
    case RequestFramer::Outcome::Kind::kRefuse:
      c.out.push_back(serialize_response_head(HttpResponse{o.status, {}, {}}, false, 1));
      c.close_after_write = true;
      return Step::kQueued;
    case RequestFramer::Outcome::Kind::kRequest:
      dispatch(c, o.head);
      return Step::kQueued;
  }
  return Step::kClose;
}

bool LoopbackHttpServer::pump(Connection& c) {
  // One request at a time: the next is handled only once the previous answer is fully written.
  while (c.out.empty()) {
    // Tested when the output is empty, so the last answer has been handed to the socket before the
    // connection ends.
    if (c.close_after_write) return false;
    Step s = step(c);
    if (s == Step::kClose) return false;
    if (!flush(c)) return false;
    if (s == Step::kWaiting) break;
  }
  // Carries on with an answer that an earlier round could not finish, in which case the loop above
  // was skipped.
  if (!flush(c)) return false;
  if (c.out.empty() && c.close_after_write) return false;
  return true;
}

// Runs until stop is called or poll fails for good. `connections_` has no lock, so it belongs to
// the thread in here.
void LoopbackHttpServer::run() {
  std::vector<pollfd> fds;
  std::vector<char> buf(kReadBufferBytes);
  for (;;) {
    now_ = options_.now();
    fds.clear();
    // The positions are fixed: 0 is the wake pipe, 1 the listener, and connection i sits at i + 2.
    fds.push_back({wake_read_, POLLIN, 0});
    fds.push_back({listen_fd_, POLLIN, 0});  // ignored by poll while not bound (-1)
    // Sleep until something happens or the earliest deadline passes.
    int timeout_ms = -1;
    for (Connection* c : connections_) {
      // While an answer is pending no more input is read, so a client that sends without reading
      // can't pile up requests here.
      short ev = c->out.empty() ? POLLIN : POLLOUT;
      fds.push_back({c->fd, ev, 0});
      // Rounded up, because 0.4 ms cut to 0 would make poll return at once, again and again, until
      // the deadline. One already passed is clamped to 0.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline(*c) - now_).count();
      const int ms = static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
      if (timeout_ms < 0 || ms < timeout_ms) timeout_ms = ms;
    }
    int n = ::poll(fds.data(), fds.size(), timeout_ms);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // unrecoverable
    }
    std::uint64_t wakes = wakes_handled_.load();
    if (fds[0].revents) {  // stop() or wake()
      char drain[64];
      while (::read(wake_read_, drain, sizeof drain) > 0) {
      }
      if (stopping_.load()) return;
      // Loaded after the drain: a wake counted later than this leaves its byte in the pipe for the
      // next round.
      wakes = wakes_requested_.load();  // every wake so far is answered by the rest of this round
    }
    // poll may have slept for long, so the time is taken again; progress and deadlines below would
    // otherwise be measured from before the sleep.
    now_ = options_.now();
    std::vector<Connection*> keep;
    keep.reserve(connections_.size());
    for (std::size_t i = 0; i < connections_.size(); ++i) {
      Connection* c = connections_[i];
      short re = fds[i + 2].revents;
      bool alive = true;
      // poll reports POLLHUP and POLLERR even when they weren't asked for, so they can arrive
      // while an answer is being written.
      if (re & (POLLIN | POLLHUP | POLLERR)) {
        if (c->out.empty()) {
          // One buffer per connection per round: a client that never stops sending gets its
          // turn like everyone else, and its input is framed (and its body dropped) as it comes.
          alive = read_once(*c, buf.data());
        } else if (re & (POLLHUP | POLLERR)) {
          alive = flush(*c);  // will fail if the peer is really gone
        }
        if (alive) alive = pump(*c);
      } else if (re & POLLOUT) {
        alive = pump(*c);
      }
      if (alive) {
        note_phase(*c, now_);
        // Reached by connections without events too, which is how silent ones end. They are closed
        // without an answer.
        if (now_ >= deadline(*c)) {
          alive = false;
          timed_out_.fetch_add(1, std::memory_order_relaxed);
        }
      }
      if (alive) {
        keep.push_back(c);
      } else {
        ::close(c->fd);
        delete c;
      }
    }
    connections_.swap(keep);
    // Comes after the loop above, because it adds and removes connections and would upset the
    // match between `fds` and `connections_`. The wake pipe counts as well, since adopt announces
    // its sockets there.
    if ((fds[1].revents & POLLIN) || (fds[0].revents & POLLIN)) accept_all();
    open_connections_.store(connections_.size());
    // Stored last, so whoever sees its ticket handled also sees the connection count and the
    // adopted sockets of this round.
    wakes_handled_.store(wakes);
  }
}

}  // namespace quarvel::shell
