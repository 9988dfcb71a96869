// A small HTTP/1.1 server for loopback use, POSIX sockets and poll(), one thread.
//
// It accepts connections up to a limit, reads requests as they arrive and calls the handler for one
// request at a time, in arrival order per connection; responses are written without
// blocking, so a slow or vanished client never holds up the others and a client that drops the
// connection mid-write only loses its own response. Reads are fair too: each connection gets at
// most one read buffer per round of the loop, body bytes are dropped as they are counted, and a
// connection holds at most the head limit plus one read buffer of input, however fast its client
// sends. Connections that stall are closed (see LoopbackHttpServerOptions), and at the connection
// limit the longest-idle connection without a request in flight makes room for a new one.
// Keep-alive and pipelining follow HTTP/1.1; request bodies are read and dropped; HEAD gets the GET
// headers without a body; no Range, no Content-Encoding: the handler's bytes go out as they are.
// Sockets are close-on-exec; the listening socket sets SO_REUSEADDR (as servers usually do) and
// never SO_REUSEPORT, so a second process cannot share the port.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sockaddr;

namespace quarvel::shell {

struct HttpRequest {
  std::string method;
  std::string target;
  int version_minor = 1;  // HTTP/1.x
  std::vector<std::pair<std::string, std::string>> headers;

  // First header with this name (case-insensitive), or nullopt.
  std::optional<std::string_view> header(std::string_view name) const;
};

struct HttpResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // besides Content-Length and Date
  std::string body;
};

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

// --- pieces of the protocol, exposed for tests ---------------------------------------------------

// Limits every request is held to, however its bytes are split into reads.
inline constexpr std::size_t kMaxRequestHeadBytes = 64 * 1024;  // head, plus a chunked trailer
inline constexpr std::size_t kMaxChunkLineBytes = 1024;         // a chunk-size line, without LF
inline constexpr std::size_t kMaxChunkedBodyBytes = 64 * 1024 * 1024;

enum class HeadParse { kIncomplete, kDone, kBad, kTooLarge };

struct ParsedHead {
  HeadParse status = HeadParse::kIncomplete;
  HttpRequest request;
  std::size_t head_length = 0;                // bytes up to and including the empty line
  std::optional<std::size_t> content_length;  // absent: no body (unless chunked)
  bool chunked = false;
  bool keep_alive = true;
};

// Empty lines before the request line are skipped (and count towards the head). kTooLarge when
// the head (complete or not) is longer than kMaxRequestHeadBytes. `search_from`: where to resume
// looking for the head's end, when the caller knows that none begins earlier.
ParsedHead parse_request_head(std::string_view buffer, std::size_t search_from = 0);

// Cuts one connection's incoming bytes into requests: heads, and bodies, which are read and
// dropped as they arrive. The outcome never depends on how the bytes were split into reads.
class RequestFramer {
 public:
  struct Outcome {
    enum class Kind {
      kNeedMore,  // nothing complete yet
      kRequest,   // `head` is a complete request, its body consumed
      kContinue,  // the head asked for "100-continue" and no body byte has come yet
      kRefuse,    // answer `status` and close the connection
    } kind = Kind::kNeedMore;
    ParsedHead head;
    int status = 0;
  };

  void feed(std::string_view bytes);
  Outcome next();
  // Bytes received and not yet consumed.
  std::size_t buffered() const { return in_.size() - pos_; }
  // A complete head was framed and its body is still arriving.
  bool in_body() const { return pending_.has_value(); }

 private:
  enum class Body { kNone, kLength, kChunkSize, kChunkData, kChunkEnd, kTrailer };
  Outcome body_step();
  std::string_view rest() const { return std::string_view(in_).substr(pos_); }
  void consume(std::size_t n) { pos_ += n; }

  std::string in_;
  std::size_t pos_ = 0;                // consumed bytes at the front of `in_`
  std::optional<ParsedHead> pending_;  // a request whose body is still arriving
  Body body_ = Body::kNone;
  std::size_t remaining_ = 0;      // of the body (kLength) or of the chunk (kChunkData)
  std::size_t chunked_total_ = 0;  // chunk data so far
  std::size_t trailer_bytes_ = 0;  // trailer lines so far
  std::size_t head_searched_ = 0;  // no head end begins before this offset of `in_`
};

std::string_view http_reason_phrase(int status);

// "127.0.0.1:1430" or "[::1]:1430".
std::string format_socket_address(const ::sockaddr* sa);
std::string http_date_now();

// The status line and headers (with Content-Length, Date and, when needed, Connection).
std::string serialize_response_head(const HttpResponse& response, bool keep_alive,
                                    int request_version_minor);

// --- the server ----------------------------------------------------------------------------------

struct BindOutcome {
  bool ok = false;
  std::string address;  // "127.0.0.1:1430" / "[::1]:1430" when bound
  std::string error;    // the last failure when not bound
};

// Bytes read from one connection at a time, at most once per round of the loop.
inline constexpr std::size_t kReadBufferBytes = 64 * 1024;

struct LoopbackHttpServerOptions {
  using Clock = std::chrono::steady_clock;
  // Open connections at most; at the limit a new one closes the longest-idle connection that has
  // no request in flight (none being received past its head, none being answered).
  std::size_t max_connections = 1024;
  // A request's head must be complete this long after its first byte, and a new connection must
  // send a whole head this long after it was accepted.
  std::chrono::milliseconds head_timeout{10'000};
  // Longest pause between keep-alive requests, within a body, or in the reading of an answer.
  std::chrono::milliseconds idle_timeout{60'000};
  // The time the deadlines are measured in; tests step their own (and call wake() after a step).
  std::function<Clock::time_point()> now = [] { return Clock::now(); };
};

class LoopbackHttpServer {
 public:
  explicit LoopbackHttpServer(HttpHandler handler, LoopbackHttpServerOptions options = {});
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  // Resolves host:port and binds the first address that can be bound (listening socket).
  BindOutcome bind(std::string_view host, std::uint16_t port);
  // The bound port (useful after binding port 0), or 0.
  std::uint16_t port() const { return bound_port_; }

  // Serves on the calling thread until stop(); bound or not (a server fed only through adopt()).
  void run();
  // Thread-safe; serves an already connected stream socket (made non-blocking here, closed by the
  // server) as if it had been accepted: a socket pair feeds the server without a port.
  void adopt(int fd);
  // Thread-safe; makes run() return.
  void stop();
  // Thread-safe; makes run() go round its loop once more, checking deadlines against the clock.
  // Returns a ticket: once wakes_handled() reaches it, a whole round has run after this call.
  std::uint64_t wake();
  std::uint64_t wakes_handled() const { return wakes_handled_.load(); }

  // Counters, for tests and the benchmark.
  std::uint64_t requests_served() const { return requests_served_.load(); }
  std::uint64_t failed_writes() const { return failed_writes_.load(); }
  // Connections open at the end of the last round of the loop.
  std::size_t open_connections() const { return open_connections_.load(); }
  // Connections closed for a deadline, and to make room at the limit.
  std::uint64_t timed_out() const { return timed_out_.load(); }
  std::uint64_t evicted() const { return evicted_.load(); }
  // Input bytes read from every connection so far.
  std::uint64_t bytes_read() const { return bytes_read_.load(); }
  // The most input bytes one connection has held at once.
  std::size_t peak_buffered_input() const { return peak_buffered_input_.load(); }

 private:
  struct Connection;
  enum class Step { kQueued, kWaiting, kClose };
  enum class Phase { kAwaiting, kHead, kBody, kAnswering };
  Step step(Connection& c);
  void accept_all();
  static Phase phase_of(const Connection& c);
  void note_phase(Connection& c, std::chrono::steady_clock::time_point now);
  std::chrono::steady_clock::time_point deadline(const Connection& c) const;
  bool read_once(Connection& c, char* buf);  // false: close the connection
  bool pump(Connection& c);                  // false: close the connection
  bool flush(Connection& c);                 // false: write failed; writes at most a round's budget
  void dispatch(Connection& c, const ParsedHead& head);

  HttpHandler handler_;
  LoopbackHttpServerOptions options_;
  std::chrono::steady_clock::time_point now_{};  // the clock at the start of this round's work
  std::atomic<bool> stopping_{false};
  int listen_fd_ = -1;
  int wake_read_ = -1;
  int wake_write_ = -1;
  std::uint16_t bound_port_ = 0;
  std::vector<Connection*> connections_;
  std::mutex adopt_mutex_;
  std::vector<int> adopted_;  // handed over by adopt(), taken by the loop
  std::atomic<std::uint64_t> requests_served_{0};
  std::atomic<std::uint64_t> failed_writes_{0};
  std::atomic<std::uint64_t> wakes_requested_{0};
  std::atomic<std::uint64_t> wakes_handled_{0};
  std::atomic<std::size_t> open_connections_{0};
  std::atomic<std::uint64_t> timed_out_{0};
  std::atomic<std::uint64_t> evicted_{0};
  std::atomic<std::size_t> peak_buffered_input_{0};
  std::atomic<std::uint64_t> bytes_read_{0};
};

}  // namespace quarvel::shell
