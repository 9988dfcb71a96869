#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "check.h"
#include "fixture_assets.h"
#include "harnesses.h"
#include "http_server.h"
#include "loopback_asset_server.h"

namespace quarvel::fuzz {
namespace {

using shell::RequestFramer;
using Kind = RequestFramer::Outcome::Kind;

// One server for the whole run, serving the fixture assets on its own thread; each input is a
// new connection handed to it through a socket pair.
shell::LoopbackHttpServer& server() {
  static shell::LoopbackHttpServer* const s = [] {
    auto* created = new shell::LoopbackHttpServer([](const shell::HttpRequest& r) {
      return shell::asset_http_response(fixture_assets(), r);
    });
    std::thread([created] { created->run(); }).detach();
    return created;
  }();
  return *s;
}

// What the server must answer to `input`, in order: final statuses only (a "100 Continue" depends
// on how the bytes arrive), and nothing after an answer that closes the connection.
struct Expected {
  bool refused;  // then `status` is the refusal's
  int status;
  bool head;  // a HEAD request: no body
  bool close;
};

std::vector<Expected> expected_answers(std::string_view input) {
  RequestFramer framer;
  framer.feed(input);
  std::vector<Expected> out;
  for (;;) {
    const RequestFramer::Outcome o = framer.next();
    if (o.kind == Kind::kNeedMore) break;
    if (o.kind == Kind::kContinue) continue;
    if (o.kind == Kind::kRefuse) {
      out.push_back({true, o.status, false, true});
      break;
    }
    out.push_back({false, 0, o.head.request.method == "HEAD", !o.head.keep_alive});
    if (!o.head.keep_alive) break;
  }
  return out;
}

// Sends `input` `piece` bytes at a time while reading what comes back, then half-closes and reads
// until the server closes. Every wait ends on the server's progress; one that never comes fails.
std::string converse(std::string_view input, std::size_t piece) {
  int pair[2];
  FUZZ_CHECK(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0);
  server().adopt(pair[0]);
  const int fd = pair[1];
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::string received;
  std::size_t sent = 0;
  bool write_open = true;
  char buf[65536];
  for (;;) {
    if (write_open && sent == input.size()) {
      ::shutdown(fd, SHUT_WR);
      write_open = false;
    }
    pollfd p{fd, static_cast<short>(POLLIN | (write_open ? POLLOUT : 0)), 0};
    // libFuzzer's timer interrupts the wait: it goes on for what is left of the 30 s
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int ready;
    do {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(std::max(
          give_up - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration(0)));
      ready = ::poll(&p, 1, static_cast<int>(left.count()));
    } while (ready < 0 && errno == EINTR);
    FUZZ_CHECK(ready == 1);  // nothing for 30 s: the server has stopped
    if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t r = ::recv(fd, buf, sizeof buf, 0);
      if (r == 0 || (r < 0 && errno == ECONNRESET)) break;
      if (r > 0) received.append(buf, static_cast<std::size_t>(r));
    }
    if (write_open && (p.revents & POLLOUT)) {
      const ssize_t w =
          ::send(fd, input.data() + sent, std::min(piece, input.size() - sent), MSG_NOSIGNAL);
      if (w > 0) sent += static_cast<std::size_t>(w);
      if (w < 0 && errno == EPIPE) write_open = false;  // closed after a refusal
    }
  }
  ::close(fd);
  return received;
}

}  // namespace

// The first byte picks the size of the writes; the rest is what the client sends.
int loopback_server(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] * 37u;
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::vector<Expected> expected = expected_answers(input);
  const std::string output = converse(input, piece);

  // The answers, one per request in order, each framed by its Content-Length.
  std::string_view rest(output);
  for (const Expected& e : expected) {
    int status = 100;
    std::string_view head;
    while (status == 100) {
      const std::size_t end = rest.find("\r\n\r\n");
      FUZZ_CHECK(end != std::string_view::npos);
      head = rest.substr(0, end + 4);
      rest.remove_prefix(end + 4);
      FUZZ_CHECK(head.substr(0, 9) == "HTTP/1.1 " && head.size() >= 12);
      status = std::stoi(std::string(head.substr(9, 3)));
    }
    if (e.refused)
      FUZZ_CHECK(status == e.status);
    else
      FUZZ_CHECK(status == 200 || status == 500);
    FUZZ_CHECK((head.find("\r\nConnection: close\r\n") != std::string_view::npos) == e.close);
    const std::size_t cl = head.find("\r\nContent-Length: ");
    FUZZ_CHECK(cl != std::string_view::npos);
    const std::size_t length = std::stoul(std::string(head.substr(cl + 18, 12)));
    const std::size_t body = e.head ? 0 : length;
    FUZZ_CHECK(rest.size() >= body);
    rest.remove_prefix(body);
  }
  FUZZ_CHECK(rest.empty());  // nothing after the last answer
  return 0;
}

}  // namespace quarvel::fuzz
