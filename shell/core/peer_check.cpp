/*
 * Finds out whether the servers listening on a host and port answer like this build.
 * check_loopback_peers() collects the addresses and sends each one a GET for /version.json through
 * http_get(), which reads to the end of the connection and hands the bytes to
 * parse_http_response(). A refused address is skipped, a failed or differing one ends the check,
 * and the result is ok when at least one address answered and none disagreed. Each address gets a
 * deadline of its own, so the total wait grows with their number.
 */
#include "peer_check.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "http_server.h"

namespace quarvel::shell {
namespace {

using Clock = std::chrono::steady_clock;

int remaining_ms(Clock::time_point deadline) {
  // A negative timeout would make poll wait without limit, so a passed deadline becomes 0.
  auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

std::optional<ParsedHttpResponse> parse_http_response(std::string_view bytes) {
  // Skip interim 1xx answers.
  for (;;) {
    std::size_t head_end = bytes.find("\r\n\r\n");
    if (head_end == std::string_view::npos) return std::nullopt;
    std::string_view head = bytes.substr(0, head_end);
    std::string_view body = bytes.substr(head_end + 4);
    std::size_t eol = head.find("\r\n");
    std::string_view status_line = head.substr(0, eol);
    // "HTTP/1.1 200" is 12 characters long: the minor version at index 7 is not checked, the space
    // is at 8 and the status digits are at 9 to 11.
    if (status_line.size() < 12 || status_line.substr(0, 7) != "HTTP/1." || status_line[8] != ' ')
      return std::nullopt;
    int status = 0;
    for (std::size_t i = 9; i < 12; ++i) {
      if (status_line[i] < '0' || status_line[i] > '9') return std::nullopt;
      status = status * 10 + (status_line[i] - '0');
    }
    if (status < 100) return std::nullopt;  // three digits, the first of them 1 to 9
    if (status < 200) {
      // What follows an interim head is the next answer, so parsing starts over there.
      bytes = body;
      continue;
    }
    // Reuse the request-head parser for the header fields: give it a request line.
    std::string fake = "GET / HTTP/1.1" +
                       std::string(eol == std::string_view::npos ? "" : head.substr(eol)) +
                       "\r\n\r\n";
    // head.substr(eol) begins with the line break, so the header lines follow the made-up request
    // line directly.
    ParsedHead parsed = parse_request_head(fake);
    if (parsed.status != HeadParse::kDone) return std::nullopt;
    ParsedHttpResponse out;
    out.status = status;
    if (parsed.chunked) {
      // "3\r\nabc\r\n0\r\n\r\n" reads size 3 at 0, takes "abc" from 3, moves pos to 3 + 3 + 2 = 8
      // and finds size 0 there, which returns "abc".
      std::size_t pos = 0;
      for (;;) {
        std::size_t nl = body.find("\r\n", pos);
        if (nl == std::string_view::npos) return std::nullopt;
        std::size_t size = 0;
        std::string_view line = body.substr(pos, nl - pos);
        line = line.substr(0, line.find(';'));
        if (line.empty()) return std::nullopt;
        for (char c : line) {
          int v = (c >= '0' && c <= '9')   ? c - '0'
                  : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                  : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                           : -1;
          // The limit is tested before each digit is added, so size reaches at most 2^28 * 16 + 15
          // and a long run of digits cannot overflow a 64-bit size_t.
          if (v < 0 || size > (1u << 28)) return std::nullopt;
          size = size * 16 + static_cast<std::size_t>(v);
        }
        pos = nl + 2;
        if (size == 0) return out;
        if (body.size() < pos + size + 2) return std::nullopt;
        out.body.append(body.substr(pos, size));
        pos += size + 2;
      }
    }
    if (parsed.content_length) {
      // Too few bytes mean the answer was cut off; extra bytes are ignored.
      if (body.size() < *parsed.content_length) return std::nullopt;
      out.body = std::string(body.substr(0, *parsed.content_length));
    } else if (parsed.request.header("Content-Length")) {
      out.body.clear();  // Content-Length: 0
    } else {
      // With no length given, the body runs to the end of the input, which works because
      // http_get() reads until the peer closes.
      out.body = std::string(body);
    }
    return out;
  }
}

HttpGetResult http_get(const sockaddr* address, socklen_t length, std::string_view host_header,
                       std::string_view path, std::chrono::milliseconds timeout) {
  HttpGetResult result;
  // One deadline covers connecting, sending and receiving, so each wait gets just the time that is
  // left.
  const Clock::time_point deadline = Clock::now() + timeout;
  int fd = ::socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    result.outcome = HttpGetResult::Outcome::kRefused;  // no such address family here
    result.error = std::strerror(errno);
    return result;
  }
  // Closes the socket on every return below; fd must stay declared before guard, which holds its
  // address.
  std::unique_ptr<int, void (*)(int*)> guard(&fd, [](int* f) { ::close(*f); });
  if (::connect(fd, address, length) != 0) {
    if (errno == ECONNREFUSED || errno == EADDRNOTAVAIL || errno == ENETUNREACH ||
        errno == EAFNOSUPPORT) {
      result.outcome = HttpGetResult::Outcome::kRefused;
      result.error = std::strerror(errno);
      return result;
    }
    if (errno != EINPROGRESS) {
      result.error = std::string("connect: ") + std::strerror(errno);
      return result;
    }
    // A non-blocking connect becomes writable when it succeeds and also when it fails, so SO_ERROR
    // has to be read to tell which.
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, remaining_ms(deadline)) <= 0) {
      result.error = "connect timed out";
      return result;
    }
    int err = 0;
    socklen_t len = sizeof err;
    getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
    if (err != 0) {
      if (err == ECONNREFUSED || err == EADDRNOTAVAIL || err == ENETUNREACH) {
        result.outcome = HttpGetResult::Outcome::kRefused;
        result.error = std::strerror(err);
        return result;
      }
      result.error = std::string("connect: ") + std::strerror(err);
      return result;
    }
  }
  std::string request = "GET " + std::string(path) +
                        " HTTP/1.1\r\nHost: " + std::string(host_header) +
                        "\r\nAccept: */*\r\nConnection: close\r\n\r\n";
  std::size_t sent = 0;
  while (sent < request.size()) {
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error; without it SIGPIPE could end the
    // process. A short write is continued from sent.
    ssize_t w = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (w > 0) {
      sent += static_cast<std::size_t>(w);
      continue;
    }
    if (w < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, remaining_ms(deadline)) <= 0) {
        result.error = "send timed out";
        return result;
      }
      continue;
    }
    result.error = std::string("send: ") + std::strerror(errno);
    return result;
  }
  std::string in;
  char buf[16384];
  for (;;) {
    ssize_t r = ::recv(fd, buf, sizeof buf, 0);
    if (r > 0) {
      in.append(buf, static_cast<std::size_t>(r));
      // Checked after the append, so the buffer can pass 64 MiB by at most one read of 16384
      // bytes.
      if (in.size() > (64u << 20)) {
        result.error = "answer too large";
        return result;
      }
      continue;
    }
    // Zero means the peer closed, which the request asked for with "Connection: close".
    if (r == 0) break;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, remaining_ms(deadline)) <= 0) {
        result.error = "no complete answer in time";
        return result;
      }
      continue;
    }
    result.error = std::string("recv: ") + std::strerror(errno);
    return result;
  }
  auto parsed = parse_http_response(in);
  if (!parsed) {
    result.error = "not an HTTP answer";
    return result;
  }
  result.outcome = HttpGetResult::Outcome::kAnswered;
  result.response = std::move(*parsed);
  return result;
}

PeerCheckResult check_loopback_peers(std::string_view host, std::uint16_t port,
                                     const ParsedHttpResponse& expected,
                                     std::chrono::milliseconds timeout_per_address) {
  PeerCheckResult result;
  std::vector<sockaddr_storage> addresses;
  auto add = [&addresses](const sockaddr* sa, socklen_t len) {
    // The loopback addresses added below may already have come from the resolver; comparing the
    // raw bytes keeps them from being asked twice.
    for (const auto& a : addresses)
      if (a.ss_family == sa->sa_family && std::memcmp(&a, sa, len) == 0) return;
    sockaddr_storage s{};
    std::memcpy(&s, sa, len);
    addresses.push_back(s);
  };
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  std::string host_s(host), port_s = std::to_string(port);
  // A failed lookup is not an error yet: for "localhost" the two fixed addresses are still added.
  if (getaddrinfo(host_s.c_str(), port_s.c_str(), &hints, &list) == 0) {
    for (addrinfo* ai = list; ai; ai = ai->ai_next) add(ai->ai_addr, ai->ai_addrlen);
    freeaddrinfo(list);
  }
  if (host == "localhost") {
    // The web engine's resolver maps "localhost" to both loopback addresses, whatever the hosts
    // file says; ask both.
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    v4.sin_port = htons(port);
    v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    add(reinterpret_cast<sockaddr*>(&v4), sizeof v4);
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(port);
    v6.sin6_addr = in6addr_loopback;
    add(reinterpret_cast<sockaddr*>(&v6), sizeof v6);
  }
  const std::string host_header = host_s + ":" + port_s;
  for (const auto& a : addresses) {
    const sockaddr* sa = reinterpret_cast<const sockaddr*>(&a);
    socklen_t len = a.ss_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
    HttpGetResult got = http_get(sa, len, host_header, "/version.json", timeout_per_address);
    // Nothing can be reached there, which does not count against the other addresses.
    if (got.outcome == HttpGetResult::Outcome::kRefused) continue;
    // answered may already hold addresses that matched, but ok is not set, because one bad address
    // spoils the check.
    if (got.outcome == HttpGetResult::Outcome::kFailed) {
      result.detail =
          format_socket_address(sa) + " does not answer as this build (" + got.error + ")";
      return result;
    }
    if (got.response.status != expected.status || got.response.body != expected.body) {
      result.detail =
          format_socket_address(sa) + " answers /version.json differently from this build";
      return result;
    }
    result.answered.push_back(format_socket_address(sa));
  }
  // The list is empty when there were no addresses or each one refused.
  if (result.answered.empty()) {
    result.detail = "nothing answers on " + host_s + ":" + port_s;
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace quarvel::shell
