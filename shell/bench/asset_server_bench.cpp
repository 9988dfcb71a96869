// The product's embedded web build served by the shell's loopback asset server alone, without a
// window: the server side of shell/bench/asset_server_vs_nginx.sh (a benchmark, not a test).
//   shell_asset_bench [port]     port 0 (the default) takes any free one on 127.0.0.1
// Prints "port N" once it listens, then serves until its standard input closes.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "app_context.h"
#include "loopback_asset_server.h"

int main(int argc, char** argv) {
  const long port = argc >= 2 ? std::strtol(argv[1], nullptr, 10) : 0;
  if (port < 0 || port > 65535) {
    std::fprintf(stderr, "shell_asset_bench: bad port %s\n", argv[1]);
    return 2;
  }
  auto table = quarvel_desktop_lib::embedded_asset_table();
  quarvel::shell::LoopbackAssetServer server(*table, "127.0.0.1", static_cast<std::uint16_t>(port));
  server.start();
  const quarvel::shell::BindOutcome bound = server.bind_outcome();
  if (!bound.ok) {
    std::fprintf(stderr, "shell_asset_bench: cannot listen: %s\n", bound.error.c_str());
    return 1;
  }
  std::printf("port %u\n", static_cast<unsigned>(server.bound_port()));
  std::fflush(stdout);
  char buf[256];
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n == 0 || (n < 0 && errno != EINTR)) break;
  }
  return 0;
}
