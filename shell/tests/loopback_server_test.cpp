// The loopback HTTP server: request framing, keep-alive, pipelining, HEAD, bodies, clients that
// vanish mid-answer, many connections at once, clients that flood or stall, the connection limit;
// and the check that recognises another copy of this
// build on the port.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "http_server.h"
#include "peer_check.h"

namespace quarvel::shell {
namespace {

using namespace std::string_literals;

// Only a server that hangs makes a client wait this long: every wait below ends on an answer or a
// close, however slowly a loaded machine runs the server's thread.
constexpr int kHangGuardSeconds = 120;
constexpr std::chrono::milliseconds kHangGuard{kHangGuardSeconds * 1000};

// A server on an ephemeral port of 127.0.0.1, answering "<method> <target>" or a large body.
class ServerFixture : public ::testing::Test {
 protected:
  virtual LoopbackHttpServerOptions options() { return {}; }

  void SetUp() override {
    server_ = std::make_unique<LoopbackHttpServer>(
        [this](const HttpRequest& r) {
          handled_.fetch_add(1);
          HttpResponse resp;
          if (r.target == "/big") {
            resp.headers.emplace_back("Content-Type", "application/octet-stream");
            resp.body = big_;
          } else if (r.target == "/missing") {
            resp.status = 500;
          } else if (r.target == "/quick") {
            read_at_quick_ = server_->bytes_read();
            resp.body = r.method + " " + r.target;
          } else if (r.target == "/throw") {
            throw std::runtime_error("handler failure");
          } else {
            resp.headers.emplace_back("Content-Type", "text/plain");
            resp.body = r.method + " " + r.target;
          }
          return resp;
        },
        options());
    big_.resize(8 << 20);
    for (std::size_t i = 0; i < big_.size(); ++i) big_[i] = static_cast<char>(i * 131 + (i >> 9));
    BindOutcome b = server_->bind("127.0.0.1", 0);
    ASSERT_TRUE(b.ok) << b.error;
    port_ = server_->port();
    thread_ = std::thread([this] { server_->run(); });
  }
  void TearDown() override {
    server_->stop();
    if (thread_.joinable()) thread_.join();
  }

  // A connected client. Reads block until the server sends or closes; the receive limit only ends
  // the wait of a server that hangs. `receive_buffer` (when not 0) is set before connecting.
  int connect_client(int receive_buffer = 0) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receive_buffer > 0)
      setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port_);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    timeval tv{kHangGuardSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return fd;
  }
  static void send_all(int fd, const std::string& s) {
    std::size_t off = 0;
    while (off < s.size()) {
      ssize_t w = ::send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
      ASSERT_GT(w, 0);
      off += static_cast<std::size_t>(w);
    }
  }
  // Reads until the peer closes; a read that ends on the hang guard fails the case.
  static std::string read_all(int fd) {
    std::string out;
    char buf[65536];
    for (;;) {
      ssize_t r = ::recv(fd, buf, sizeof buf, 0);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        ADD_FAILURE() << "no answer or close within " << kHangGuardSeconds << " s after "
                      << out.size() << " bytes";
      if (r <= 0) break;
      out.append(buf, static_cast<std::size_t>(r));
    }
    return out;
  }
  // Reads exactly one response (head plus Content-Length bytes).
  static std::string read_response(int fd) {
    std::string out;
    char c;
    while (out.find("\r\n\r\n") == std::string::npos) {
      if (::recv(fd, &c, 1, 0) != 1) return out;
      out.push_back(c);
    }
    std::size_t cl = out.find("Content-Length: ");
    std::size_t len = cl == std::string::npos ? 0 : std::stoul(out.substr(cl + 16));
    std::string body(len, '\0');
    std::size_t got = 0;
    while (got < len) {
      ssize_t r = ::recv(fd, body.data() + got, len - got, 0);
      if (r <= 0) break;
      got += static_cast<std::size_t>(r);
    }
    body.resize(got);
    return out + body;
  }
  // Waits for a state of the server (or of a client); only a server that hangs meets the guard.
  // False (the case failed) when it never came: the caller stops the case, ASSERT_TRUE(...).
  template <typename Predicate>
  [[nodiscard]] static bool wait_until(Predicate done, const char* what) {
    const auto give_up = std::chrono::steady_clock::now() + kHangGuard;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= give_up) {
        ADD_FAILURE() << "never: " << what;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // Returns once a whole round of the server's loop has run after this call.
  [[nodiscard]] bool round() {
    const std::uint64_t ticket = server_->wake();
    return wait_until([&] { return server_->wakes_handled() >= ticket; }, "a round of the loop");
  }
  // Two rounds: connections made before the call are accepted, and what they sent is read.
  [[nodiscard]] bool settle() { return round() && round(); }
  // Closed by the server: the next read sees the end (after whatever the server had sent).
  static bool closed_by_server(int fd) {
    char c;
    for (;;) {
      ssize_t r = ::recv(fd, &c, 1, 0);
      if (r > 0) continue;
      return r == 0 || errno == ECONNRESET;
    }
  }
  // Still open: nothing to read, and no end.
  static bool open_and_quiet(int fd) {
    char c;
    ssize_t r = ::recv(fd, &c, 1, MSG_DONTWAIT);
    return r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }

  std::string exchange(const std::string& request) {
    int fd = connect_client();
    send_all(fd, request);
    std::string r = read_all(fd);
    ::close(fd);
    return r;
  }

  std::unique_ptr<LoopbackHttpServer> server_;
  std::thread thread_;
  std::uint16_t port_ = 0;
  std::string big_;
  std::atomic<int> handled_{0};
  std::atomic<std::uint64_t> read_at_quick_{0};  // the server's input count when /quick came
};

std::string body_of(const std::string& response) {
  std::size_t p = response.find("\r\n\r\n");
  return p == std::string::npos ? "" : response.substr(p + 4);
}

TEST_F(ServerFixture, AnswersWithLengthDateAndTheHandlersHeaders) {
  std::string r =
      exchange("GET /hello?x=1 HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(r.substr(0, 17), "HTTP/1.1 200 OK\r\n");
  EXPECT_NE(r.find("Content-Type: text/plain\r\n"), std::string::npos);
  EXPECT_NE(r.find("Content-Length: 14\r\n"), std::string::npos);
  EXPECT_NE(r.find("Date: "), std::string::npos);
  EXPECT_NE(r.find("Connection: close\r\n"), std::string::npos);
  EXPECT_EQ(r.find("Content-Encoding"), std::string::npos);
  EXPECT_EQ(body_of(r), "GET /hello?x=1");
}

TEST_F(ServerFixture, EmptyFiveHundred) {
  std::string r = exchange("GET /missing HTTP/1.1\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(r.substr(0, 36), "HTTP/1.1 500 Internal Server Error\r\n");
  EXPECT_NE(r.find("Content-Length: 0\r\n"), std::string::npos);
  EXPECT_EQ(body_of(r), "");
  std::string t = exchange("GET /throw HTTP/1.1\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(t.substr(0, 12), "HTTP/1.1 500");
}

TEST_F(ServerFixture, HeadHasTheHeadersOfGetWithoutBody) {
  std::string r = exchange("HEAD /big HTTP/1.1\r\nConnection: close\r\n\r\n");
  EXPECT_NE(r.find("Content-Length: " + std::to_string(big_.size()) + "\r\n"), std::string::npos);
  EXPECT_EQ(body_of(r), "");
}

TEST_F(ServerFixture, KeepAliveAndPipelinedRequestsAnswerInOrder) {
  int fd = connect_client();
  send_all(
      fd,
      "GET /a HTTP/1.1\r\n\r\nPOST /b HTTP/1.1\r\nContent-Length: 5\r\n\r\nhelloGET /c HTTP/1.1\r\n\r\n");
  EXPECT_EQ(body_of(read_response(fd)), "GET /a");
  EXPECT_EQ(body_of(read_response(fd)), "POST /b");
  EXPECT_EQ(body_of(read_response(fd)), "GET /c");
  // Same connection, later.
  send_all(fd, "BREW /d HTTP/1.1\r\n\r\n");
  EXPECT_EQ(body_of(read_response(fd)), "BREW /d");
  ::close(fd);
}

TEST_F(ServerFixture, ChunkedBodiesAreReadAndDropped) {
  int fd = connect_client();
  send_all(
      fd,
      "PUT /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n3;ext=1\r\nabc\r\n0\r\nX-Trailer: 1\r\n\r\nGET /y HTTP/1.1\r\n\r\n");
  EXPECT_EQ(body_of(read_response(fd)), "PUT /x");
  EXPECT_EQ(body_of(read_response(fd)), "GET /y");
  ::close(fd);
}

TEST_F(ServerFixture, BodyArrivingInPieces) {
  int fd = connect_client();
  send_all(fd, "POST /p HTTP/1.1\r\nContent-Length: 10\r\n\r\n01234");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  send_all(fd, "56789");
  EXPECT_EQ(body_of(read_response(fd)), "POST /p");
  ::close(fd);
}

TEST_F(ServerFixture, Http10ClosesUnlessKeepAliveIsAsked) {
  std::string r = exchange("GET /old HTTP/1.0\r\n\r\n");
  EXPECT_EQ(body_of(r), "GET /old");
  int fd = connect_client();
  send_all(fd, "GET /ka HTTP/1.0\r\nConnection: keep-alive\r\n\r\n");
  std::string first = read_response(fd);
  EXPECT_NE(first.find("Connection: keep-alive"), std::string::npos);
  send_all(fd, "GET /ka2 HTTP/1.0\r\n\r\n");
  EXPECT_EQ(body_of(read_response(fd)), "GET /ka2");
  ::close(fd);
}

TEST_F(ServerFixture, MalformedRequestsGet400AndTheServerGoesOn) {
  for (const std::string& bad :
       {"NOT A REQUEST\r\n\r\n"s, "GET /x HTTP/2.0\r\n\r\n"s,
        "GET /x HTTP/1.1\r\nBad header\r\n\r\n"s,
        "GET /x HTTP/1.1\r\nContent-Length: nope\r\n\r\n"s, "G(T /x HTTP/1.1\r\n\r\n"s}) {
    std::string r = exchange(bad);
    EXPECT_EQ(r.substr(0, 12), "HTTP/1.1 400") << bad;
  }
  EXPECT_EQ(body_of(exchange("GET /after HTTP/1.1\r\nConnection: close\r\n\r\n")), "GET /after");
}

TEST_F(ServerFixture, OversizedHeadGets431) {
  std::string r = exchange("GET /x HTTP/1.1\r\nX: " + std::string(70000, 'a'));
  EXPECT_EQ(r.substr(0, 12), "HTTP/1.1 431");
}

TEST_F(ServerFixture, LeadingEmptyLinesAreIgnored) {
  std::string r = exchange("\r\n\r\nGET /after-blanks HTTP/1.1\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(r.substr(0, 15), "HTTP/1.1 200 OK");
  EXPECT_EQ(body_of(r), "GET /after-blanks");
}

TEST_F(ServerFixture, AnEndlessChunkedTrailerIsRefusedAndTheConnectionClosed) {
  int fd = connect_client();
  // Trailer lines past the head limit: refused, not buffered while the client waits for ever.
  std::string trailer;
  while (trailer.size() < 70'000) trailer += "X-Trailer: " + std::string(100, 't') + "\r\n";
  send_all(fd, "POST /t HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n" + trailer);
  std::string r = read_all(fd);
  ::close(fd);
  EXPECT_EQ(r.substr(0, 12), "HTTP/1.1 431") << r;
  EXPECT_NE(r.find("Connection: close\r\n"), std::string::npos);
  EXPECT_EQ(handled_.load(), 0);
}

// The limits of the framing table above, through a socket, with each request in one write.
TEST_F(ServerFixture, LimitsHoldWhenAWholeRequestArrivesAtOnce) {
  const std::string long_head = "GET /x HTTP/1.1\r\nX: " + std::string(70'000, 'a') + "\r\n\r\n";
  EXPECT_EQ(exchange(long_head).substr(0, 12), "HTTP/1.1 431");
  const std::string long_chunk_line = "POST /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n1;" +
                                      std::string(2000, 'e') + "\r\nx\r\n0\r\n\r\n";
  EXPECT_EQ(exchange(long_chunk_line).substr(0, 12), "HTTP/1.1 400");
  EXPECT_EQ(handled_.load(), 0);
}

TEST_F(ServerFixture, RawTargetsReachTheHandlerUnchanged) {
  EXPECT_EQ(body_of(exchange("GET /%ZZ HTTP/1.1\r\nConnection: close\r\n\r\n")), "GET /%ZZ");
  EXPECT_EQ(body_of(exchange("GET /a/../b HTTP/1.1\r\nConnection: close\r\n\r\n")), "GET /a/../b");
  EXPECT_EQ(body_of(exchange("GET /caf\xC3\xA9 HTTP/1.1\r\nConnection: close\r\n\r\n")),
            "GET /caf\xC3\xA9");
}

TEST_F(ServerFixture, ClientsThatVanishMidAnswerDoNotStopTheServer) {
  for (int i = 0; i < 20; ++i) {
    int fd = connect_client();
    int small = 4096;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    send_all(fd, "GET /big HTTP/1.1\r\n\r\n");
    char buf[1000];
    ASSERT_GT(::recv(fd, buf, sizeof buf, 0), 0);
    linger l{1, 0};  // close with a reset, unread data pending
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    ::close(fd);
  }
  std::string r = exchange("GET /big HTTP/1.1\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(body_of(r).size(), big_.size());
  EXPECT_EQ(body_of(r), big_);
}

TEST_F(ServerFixture, SlowReaderDoesNotHoldUpOtherClients) {
  // A small receive buffer: most of the 8 MiB answer stays queued in the server while the client
  // does not read.
  int slow = connect_client(4096);
  send_all(slow, "GET /big HTTP/1.1\r\nConnection: close\r\n\r\n");
  char first;
  ASSERT_EQ(::recv(slow, &first, 1, MSG_PEEK), 1);  // the server has begun the slow answer
  // Another client is answered while the slow answer is still pending...
  EXPECT_EQ(body_of(exchange("GET /quick HTTP/1.1\r\nConnection: close\r\n\r\n")), "GET /quick");
  // ...and the slow client, reading at last, still gets all of its answer.
  std::string r = read_all(slow);
  ::close(slow);
  EXPECT_EQ(r.substr(0, 15), "HTTP/1.1 200 OK");
  EXPECT_EQ(body_of(r), big_);
}

// Fifty clients at once, ten of them fetching 8 MiB: each gets its whole answer. Every client
// waits for its answer to end, not for a time: on a loaded machine the one server thread streams
// the 80 MiB slowly, and that is no fault.
TEST_F(ServerFixture, FiftyParallelClients) {
  constexpr int kClients = 50;
  std::vector<std::thread> clients;
  std::vector<std::string> outcomes(kClients);
  for (int i = 0; i < kClients; ++i) {
    clients.emplace_back([this, i, &outcomes] {
      std::string path = i % 5 == 0 ? "/big" : "/c" + std::to_string(i);
      std::string r = exchange("GET " + path + " HTTP/1.1\r\nConnection: close\r\n\r\n");
      std::string body = body_of(r);
      if (r.starts_with("HTTP/1.1 200") && (path == "/big" ? body == big_ : body == "GET " + path))
        outcomes[i] = "ok";
      else
        outcomes[i] = path + ": " + std::to_string(r.size()) + " bytes, starting \"" +
                      r.substr(0, r.find("\r\n")) + "\"";
    });
  }
  for (auto& t : clients) t.join();
  for (int i = 0; i < kClients; ++i) EXPECT_EQ(outcomes[i], "ok") << "client " << i;
  EXPECT_EQ(handled_.load(), kClients);
}

// A client that sends without end, a declared body or one endless chunk: the server reads it a
// buffer at a time among its other work, so a second client is answered while the first is still
// sending, after at most a few rounds of the loop (each reading one buffer of the flood), and the
// flood never piles up in memory.
TEST_F(ServerFixture, AClientThatNeverStopsSendingDoesNotHoldUpOthers) {
  // Each flood gives up after `cap` bytes: a server that read it all before anything else would
  // answer the second client only then.
  const std::pair<std::string, std::uint64_t> floods[] = {
      {"POST /flood HTTP/1.1\r\nContent-Length: 999999999999999999\r\n\r\n", 1ull << 30},
      // a chunk of 64 MiB - 1, cut short
      {"POST /flood HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3ffffff\r\n", 48u << 20},
  };
  for (const auto& [head, cap] : floods) {
    SCOPED_TRACE(head);
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0)
        << std::strerror(errno);
    const int flood = connect_client();
    std::atomic<bool> stop{false};
    std::atomic<bool> ended{false};
    std::atomic<std::uint64_t> sent{0};
    std::thread flooder([&] {
      send_all(flood, head);
      const std::string chunk(1 << 20, 'x');
      while (!stop.load()) {
        if (sent.load() >= cap) break;
        const ssize_t w = ::send(flood, chunk.data(), chunk.size(), MSG_NOSIGNAL);
        if (w <= 0) break;
        sent += static_cast<std::uint64_t>(w);
      }
      ended = true;
    });
    if (!wait_until([&] { return sent.load() >= (8u << 20) || ended.load(); },
                    "the flood under way")) {
      stop = true;
      flooder.join();
      ::close(flood);
      ::close(pair[0]);
      ::close(pair[1]);
      return;
    }
    // The quick request is whole in the server's end of a socket pair before the server is given
    // that end: from then on only the server's rounds decide when it is answered. (Over TCP the
    // kernel may queue a connection and its bytes later than connect() and send() return, when
    // the processor is busy, which would count rounds the server could not have used.)
    const int quick = pair[0];
    send_all(quick, "GET /quick HTTP/1.1\r\nConnection: close\r\n\r\n");
    server_->adopt(pair[1]);
    // counted from when the server has been woken to take it
    const auto read_when_asked = static_cast<std::int64_t>(server_->bytes_read());
    const std::string answer = read_all(quick);
    ::close(quick);
    const bool still_sending = !ended.load();
    // Given when the request was already there to read: the round under way (which may have
    // polled before the wake), the one that takes the socket, the one that reads it; one buffer
    // of the flood each.
    const auto read_before_answer =
        static_cast<std::int64_t>(read_at_quick_.load()) - read_when_asked;
    stop = true;
    flooder.join();
    ::close(flood);
    EXPECT_EQ(body_of(answer), "GET /quick");
    EXPECT_TRUE(still_sending) << "answered only after " << sent.load() << " flood bytes";
    EXPECT_LE(read_before_answer, static_cast<std::int64_t>(3 * kReadBufferBytes + 100));
    EXPECT_LE(server_->peak_buffered_input(), kMaxRequestHeadBytes + kReadBufferBytes);
    // the next flood starts alone: a closed flood's bytes still queued would be read beside it
    if (!wait_until([&] { return server_->open_connections() == 0; },
                    "the flood's connection closed"))
      return;
  }
}

// Lets this process hold a connection's two ends for well over a thousand connections.
void raise_open_file_limit() {
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  limit.rlim_cur = limit.rlim_max;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
  ASSERT_GE(limit.rlim_cur, 4096u) << "too few file descriptors for this test";
}

// Deadlines far off: only the limit decides what is closed.
class ConnectionLimit : public ServerFixture {
 protected:
  LoopbackHttpServerOptions options() override {
    LoopbackHttpServerOptions o;
    o.head_timeout = o.idle_timeout = std::chrono::hours(1);
    return o;
  }
};

// More idle connections than the limit: the oldest idle ones make room, a new request is answered,
// and an answer in flight on the oldest connection of all is never cut.
TEST_F(ConnectionLimit, TheLongestIdleConnectionsMakeRoomForNewOnes) {
  raise_open_file_limit();
  constexpr int kIdle = 1100;
  const int slow = connect_client(4096);
  send_all(slow, "GET /big HTTP/1.1\r\nConnection: close\r\n\r\n");
  char first;
  ASSERT_EQ(::recv(slow, &first, 1, MSG_PEEK), 1);  // the answer is under way
  std::vector<int> idle;
  for (int i = 0; i < kIdle; ++i) {
    idle.push_back(connect_client());
    if (i % 100 == 99) {
      ASSERT_TRUE(settle());  // accepted in the order they came
    }
  }
  ASSERT_TRUE(settle());
  EXPECT_EQ(body_of(exchange("GET /fresh HTTP/1.1\r\nConnection: close\r\n\r\n")), "GET /fresh");
  ASSERT_TRUE(settle());
  // 1 + 1,100 + 1 connections made, 1,024 kept: the 78 oldest idle ones went, in order.
  EXPECT_EQ(server_->evicted(), 1u + kIdle + 1u - 1024u);
  EXPECT_LE(server_->open_connections(), 1024u);
  for (int i = 0; i < kIdle; ++i) {
    if (i < 78)
      EXPECT_TRUE(closed_by_server(idle[i])) << "idle connection " << i;
    else
      EXPECT_TRUE(open_and_quiet(idle[i])) << "idle connection " << i;
  }
  const std::string r = read_all(slow);
  EXPECT_EQ(body_of(r), big_);
  ::close(slow);
  for (int fd : idle) ::close(fd);
  EXPECT_EQ(server_->timed_out(), 0u);
}

// Deadlines on a clock the test steps; the server is woken after each step.
class SteppedClock : public ServerFixture {
 protected:
  LoopbackHttpServerOptions options() override {
    LoopbackHttpServerOptions o;
    o.now = [this] {
      return std::chrono::steady_clock::time_point() + std::chrono::milliseconds(clock_ms_.load());
    };
    return o;
  }
  // Moves the clock on and lets the server see it.
  [[nodiscard]] bool advance(int ms) {
    clock_ms_ += ms;
    return round();
  }
  std::atomic<std::int64_t> clock_ms_{1'000'000};
};

TEST_F(SteppedClock, StalledConnectionsAreClosedAndBusyOnesKept) {
  const int silent = connect_client();   // never sends
  const int partial = connect_client();  // a head that never ends
  send_all(partial, "GET /slow HT");
  const int answered = connect_client();  // keep-alive, between requests
  send_all(answered, "GET /one HTTP/1.1\r\n\r\n");
  EXPECT_EQ(body_of(read_response(answered)), "GET /one");
  const int uploading = connect_client();  // half of a body
  send_all(uploading, "POST /up HTTP/1.1\r\nContent-Length: 10\r\n\r\n01234");
  ASSERT_TRUE(settle());
  ASSERT_EQ(server_->open_connections(), 4u);

  ASSERT_TRUE(advance(9'999));  // just short of the head deadline
  EXPECT_EQ(server_->open_connections(), 4u);
  ASSERT_TRUE(advance(2));  // past it: a connection without a whole head is closed, unanswered
  EXPECT_TRUE(closed_by_server(silent));
  EXPECT_EQ(read_all(partial), "");
  EXPECT_EQ(server_->open_connections(), 2u);
  EXPECT_EQ(server_->timed_out(), 2u);

  // The others are still served; each byte of a body and each answer starts their idle time anew.
  send_all(answered, "GET /two HTTP/1.1\r\n\r\n");
  EXPECT_EQ(body_of(read_response(answered)), "GET /two");
  send_all(uploading, "567");
  ASSERT_TRUE(settle());
  ASSERT_TRUE(advance(59'000));  // 69 s after the first byte of the body, 59 s after the last
  send_all(uploading, "89");
  EXPECT_EQ(body_of(read_response(uploading)), "POST /up");

  // A head begun after an answer has 10 s, whatever was left of the idle time.
  send_all(answered, "GET /three");
  ASSERT_TRUE(settle());
  ASSERT_TRUE(advance(1'001));  // 60 s and 1 ms after the answer to /two, 1 s after the head began
  EXPECT_EQ(server_->open_connections(), 2u);
  ASSERT_TRUE(advance(9'000));
  EXPECT_EQ(read_all(answered), "");
  EXPECT_EQ(server_->open_connections(), 1u);

  // Idle between requests: 60 s after the answer.
  ASSERT_TRUE(advance(49'998));
  EXPECT_TRUE(open_and_quiet(uploading));
  ASSERT_TRUE(advance(2));
  EXPECT_TRUE(closed_by_server(uploading));
  EXPECT_EQ(server_->open_connections(), 0u);
  EXPECT_EQ(server_->timed_out(), 4u);
  for (int fd : {silent, partial, answered, uploading}) ::close(fd);
}

TEST_F(ServerFixture, ThePortIsNeverShared) {
  // A second server on the same port fails: no SO_REUSEPORT sharing.
  LoopbackHttpServer second([](const HttpRequest&) { return HttpResponse{}; });
  BindOutcome b = second.bind("127.0.0.1", port_);
  EXPECT_FALSE(b.ok);
  EXPECT_NE(b.error.find("in use"), std::string::npos) << b.error;
  // Even a socket that asks for SO_REUSEPORT itself cannot join.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port_);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_NE(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ::close(fd);
}

TEST(LoopbackHttpServerBind, ResolvesTheHostAndReportsFailures) {
  LoopbackHttpServer s([](const HttpRequest&) { return HttpResponse{}; });
  BindOutcome bad = s.bind("no-such-host.invalid", 0);
  EXPECT_FALSE(bad.ok);
  EXPECT_FALSE(bad.error.empty());
  BindOutcome good = s.bind("localhost", 0);
  ASSERT_TRUE(good.ok) << good.error;
  EXPECT_NE(s.port(), 0);
  EXPECT_TRUE(good.address.starts_with("127.0.0.1:") || good.address.starts_with("[::1]:"))
      << good.address;
}

TEST(HttpParsing, RequestHeads) {
  ParsedHead h = parse_request_head("GET / HTTP/1.1\r\nHost: x\r\n");
  EXPECT_EQ(h.status, HeadParse::kIncomplete);
  h = parse_request_head(
      "\r\nGET /p HTTP/1.1\r\nHost:  x \r\nConnection: Keep-Alive, close\r\n\r\nrest");
  ASSERT_EQ(h.status, HeadParse::kDone);
  EXPECT_EQ(h.request.method, "GET");
  EXPECT_EQ(h.request.target, "/p");
  EXPECT_EQ(h.request.header("host"), "x");
  EXPECT_FALSE(h.keep_alive);
  EXPECT_EQ(h.head_length,
            std::string("\r\nGET /p HTTP/1.1\r\nHost:  x \r\nConnection: Keep-Alive, close\r\n\r\n")
                .size());
  h = parse_request_head("GET /p HTTP/1.1\nA: b\n\n");
  EXPECT_EQ(h.status, HeadParse::kDone);
  h = parse_request_head("POST / HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\n");
  EXPECT_EQ(h.status, HeadParse::kBad);
  h = parse_request_head("POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n");
  EXPECT_EQ(h.status, HeadParse::kBad);
  h = parse_request_head(
      "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Length: 4\r\n\r\n");
  ASSERT_EQ(h.status, HeadParse::kDone);
  EXPECT_TRUE(h.chunked);
}

// What a framer makes of `input`: requests as "METHOD target", refusals as their status.
std::vector<std::string> frame(const std::string& input, std::size_t piece) {
  RequestFramer framer;
  std::vector<std::string> seen;
  for (std::size_t at = 0; at < input.size(); at += piece) {
    framer.feed(std::string_view(input).substr(at, piece));
    for (;;) {
      RequestFramer::Outcome o = framer.next();
      using Kind = RequestFramer::Outcome::Kind;
      if (o.kind == Kind::kNeedMore) break;
      if (o.kind == Kind::kRequest)
        seen.push_back(o.head.request.method + " " + o.head.request.target);
      if (o.kind == Kind::kRefuse) {
        seen.push_back(std::to_string(o.status));
        return seen;
      }
    }
  }
  return seen;
}

// Each limit holds the same whether the bytes come in one read, in two, or one at a time.
TEST(HttpParsing, FramingDoesNotDependOnHowTheBytesArrive) {
  const std::string chunked = "POST /c HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n";
  const std::string next = "GET /next HTTP/1.1\r\n\r\n";
  const auto head_of = [](std::size_t length) {  // a complete head of exactly `length` bytes
    const std::string start = "GET /h HTTP/1.1\r\nX: ";
    return start + std::string(length - start.size() - 4, 'a') + "\r\n\r\n";
  };
  // Trailer lines of `total` bytes.
  const auto trailer_of = [](std::size_t total) {
    std::string t;
    while (t.size() + 16 <= total) t += "X-T: " + std::string(5, 't') + "\r\n";
    if (t.size() < total) t += "Y:" + std::string(total - t.size() - 4, 'y') + "\r\n";
    return t;
  };
  struct Case {
    const char* name;
    std::string input;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"two requests",
       "GET /a HTTP/1.1\r\n\r\nPOST /b HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc" + next,
       {"GET /a", "POST /b", "GET /next"}},
      {"leading empty lines",
       "\r\n\r\n\nGET /blank HTTP/1.1\r\n\r\n" + next,
       {"GET /blank", "GET /next"}},
      {"head at the limit", head_of(kMaxRequestHeadBytes) + next, {"GET /h", "GET /next"}},
      {"head one byte over", head_of(kMaxRequestHeadBytes + 1) + next, {"431"}},
      {"head never ends",
       "GET /h HTTP/1.1\r\nX: " + std::string(kMaxRequestHeadBytes, 'a'),
       {"431"}},
      {"empty lines never end", std::string(kMaxRequestHeadBytes + 2, '\n'), {"431"}},
      {"chunks",
       chunked + "5\r\nhello\r\n3;ext=1\r\nabc\n0\r\nX-Trailer: 1\r\n\r\n" + next,
       {"POST /c", "GET /next"}},
      {"chunk-size line at the limit",
       chunked + "1;" + std::string(kMaxChunkLineBytes - 3, 'e') + "\r\nx\r\n0\r\n\r\n" + next,
       {"POST /c", "GET /next"}},
      {"chunk-size line one byte over",
       chunked + "1;" + std::string(kMaxChunkLineBytes - 2, 'e') + "\r\nx\r\n0\r\n\r\n" + next,
       {"400"}},
      {"trailer filling the head limit",
       chunked + "0\r\n" + trailer_of(kMaxRequestHeadBytes - chunked.size() - 2) + "\r\n" + next,
       {"POST /c", "GET /next"}},
      {"trailer one byte over the head limit",
       chunked + "0\r\n" + trailer_of(kMaxRequestHeadBytes - chunked.size() - 1) + "\r\n" + next,
       {"431"}},
      {"endless trailer", chunked + "0\r\n" + trailer_of(1 << 20), {"431"}},
      {"bad chunk size", chunked + "zz\r\n", {"400"}},
      {"data not followed by a line end", chunked + "3\r\nabcX\r\n", {"400"}},
      {"incomplete chunk", chunked + "3\r\nab", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(frame(c.input, c.input.size()), c.expected);
    EXPECT_EQ(frame(c.input, 1), c.expected);
    EXPECT_EQ(frame(c.input, 4093), c.expected);
  }
}

TEST(HttpParsing, Responses) {
  auto r = parse_http_response("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "hello");
  r = parse_http_response("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.0 404 Not Found\r\n\r\ngone");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 404);
  EXPECT_EQ(r->body, "gone");
  r = parse_http_response(
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "abcde");
  r = parse_http_response("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 500);
  EXPECT_EQ(r->body, "");
  EXPECT_FALSE(parse_http_response("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nshort"));
  EXPECT_FALSE(parse_http_response("SSH-2.0-OpenSSH\r\n\r\n"));
  // a status code is three digits from 100 on, after a space
  EXPECT_FALSE(parse_http_response("HTTP/1.1 099 OK\r\n\r\n3\r\nhello"));
  EXPECT_FALSE(parse_http_response("HTTP/1.1 000 OK\r\nContent-Length: 0\r\n\r\n"));
  EXPECT_FALSE(parse_http_response("HTTP/1.1x200 OK\r\nContent-Length: 0\r\n\r\n"));
  EXPECT_FALSE(parse_http_response(""));
}

// ---- the peer check ----------------------------------------------------------------------------

TEST_F(ServerFixture, PeerCheckAcceptsAnIdenticalAnswerAndRefusesAnother) {
  ParsedHttpResponse same{200, "GET /version.json"};
  PeerCheckResult ok = check_loopback_peers("127.0.0.1", port_, same, kHangGuard);
  EXPECT_TRUE(ok.ok) << ok.detail;
  ASSERT_EQ(ok.answered.size(), 1u);
  ParsedHttpResponse other{200, "{\"version\":\"v1\"}"};
  PeerCheckResult refused = check_loopback_peers("127.0.0.1", port_, other, kHangGuard);
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.detail.find("127.0.0.1:" + std::to_string(port_)), std::string::npos)
      << refused.detail;
  ParsedHttpResponse status{404, "GET /version.json"};
  EXPECT_FALSE(check_loopback_peers("127.0.0.1", port_, status, kHangGuard).ok);
}

TEST(PeerCheck, NothingListeningMeansNoPeer) {
  // Find a free port by binding and closing.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  std::uint16_t port = ntohs(a.sin_port);
  ::close(fd);
  PeerCheckResult r =
      check_loopback_peers("localhost", port, ParsedHttpResponse{200, "x"}, kHangGuard);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.detail.find("nothing answers"), std::string::npos) << r.detail;
}

TEST(PeerCheck, SilentListenerTimesOutAndIsRefused) {
  // Accepts connections (backlog) but never answers.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(fd, 4), 0);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  // The check's own limit (300 ms) ends the wait. Should it not, the hang guard closes the
  // listener, which resets the waiting connection and ends the check with another error.
  auto check = std::async(std::launch::async, [port = ntohs(a.sin_port)] {
    return check_loopback_peers("127.0.0.1", port, ParsedHttpResponse{200, "x"},
                                std::chrono::milliseconds(300));
  });
  if (check.wait_for(kHangGuard) != std::future_status::ready)
    ADD_FAILURE() << "the check did not end on its limit";
  ::close(fd);
  PeerCheckResult r = check.get();
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.detail.find("(no complete answer in time)"), std::string::npos) << r.detail;
}

}  // namespace
}  // namespace quarvel::shell
