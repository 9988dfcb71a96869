#include "api.h"

#include <ctime>

#include "json_writer.h"

namespace quarvel::signer::api {

std::int64_t system_clock_ms() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::string error_json(std::string_view text) {
  JsonWriter w;
  w.begin_object().member("error", text).end_object();
  return w.take();
}

struct Module::State {
  Clock clock;
};

Module::Module(Clock clock) : state_(new State{clock}) {}

Module::~Module() { delete state_; }

std::string Module::call(std::string_view function, const std::vector<JsArg>& args) {
  (void)args;
  if (function == "_quarvelTest") {
    JsonWriter w;
    w.value("Hello, World!");
    return w.take();
  }
  return error_json("signer operation failed");
}

}  // namespace quarvel::signer::api
