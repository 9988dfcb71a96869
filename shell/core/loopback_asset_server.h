// LoopbackAssetServer: serves EmbeddedAssetTable over plain HTTP on "localhost" port
// 1430 from one dedicated thread, for the life of the process.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "embedded_assets.h"
#include "http_server.h"
#include "peer_check.h"

namespace quarvel::shell {

// The HTTP answer for one request: 200 with Content-Type and "Cache-Control: no-cache", or an
// empty 500. Any method resolves like GET; Range and Accept-Encoding are ignored.
HttpResponse asset_http_response(const EmbeddedAssetTable& table, const HttpRequest& request);

class LoopbackAssetServer {
 public:
  LoopbackAssetServer(const EmbeddedAssetTable& table, std::string host, std::uint16_t port);
  ~LoopbackAssetServer();  // stops and joins the thread

  // Starts the server thread; it resolves host:port, binds the first address that can be bound
  // and serves. If nothing can be bound the thread ends (see bind_outcome()).
  void start();
  // Blocks until the thread has bound or given up.
  BindOutcome bind_outcome();
  // What this build answers to GET `path` (used to recognise another copy of this build).
  ParsedHttpResponse own_answer(std::string_view path) const;
  std::uint16_t bound_port();

 private:
  const EmbeddedAssetTable& table_;
  std::string host_;
  std::uint16_t port_;
  std::unique_ptr<LoopbackHttpServer> server_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::optional<BindOutcome> outcome_;
};

}  // namespace quarvel::shell
