/*
 * Answers HTTP requests from the embedded asset table on a thread of its own. start() launches
 * that thread, which binds, publishes the outcome under mutex_ and runs the server if the bind
 * worked. bind_outcome() and bound_port() wait for the published outcome, so without a start()
 * they keep waiting. own_answer() goes through the same response function without a socket, so it
 * can be compared with what a server sent.
 */
#include "loopback_asset_server.h"

#include <pthread.h>

#include "asset_server.h"

namespace quarvel::shell {

HttpResponse asset_http_response(const EmbeddedAssetTable& table, const HttpRequest& request) {
  AssetResponse a = serve_asset(table, request.target);
  HttpResponse r;
  r.status = a.status;
  if (a.status == 200) {
    r.headers.emplace_back("Content-Type", std::move(a.content_type));
    r.headers.emplace_back("Cache-Control", "no-cache");
    r.body = std::move(a.body);
  }
  return r;
}

LoopbackAssetServer::LoopbackAssetServer(const EmbeddedAssetTable& table, std::string host,
                                         std::uint16_t port)
    : table_(table), host_(std::move(host)), port_(port) {
  // table_ is a reference, so the caller's table must outlive this object.
  server_ = std::make_unique<LoopbackHttpServer>(
      [this](const HttpRequest& request) { return asset_http_response(table_, request); });
}

LoopbackAssetServer::~LoopbackAssetServer() {
  // Without a start() there is no thread to join.
  if (thread_.joinable()) {
    server_->stop();
    thread_.join();
  }
}

void LoopbackAssetServer::start() {
  thread_ = std::thread([this] {
    pthread_setname_np(pthread_self(), "localhost-http");
    BindOutcome outcome = server_->bind(host_, port_);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      outcome_ = outcome;
    }
    cv_.notify_all();
    if (outcome.ok) server_->run();
  });
}

BindOutcome LoopbackAssetServer::bind_outcome() {
  std::unique_lock<std::mutex> lock(mutex_);
  cv_.wait(lock, [this] { return outcome_.has_value(); });
  return *outcome_;
}

std::uint16_t LoopbackAssetServer::bound_port() {
  bind_outcome();
  return server_->port();
}

ParsedHttpResponse LoopbackAssetServer::own_answer(std::string_view path) const {
  HttpRequest request;
  request.method = "GET";
  request.target = std::string(path);
  HttpResponse r = asset_http_response(table_, request);
  return ParsedHttpResponse{r.status, std::move(r.body)};
}

}  // namespace quarvel::shell
