// Shell-side state of the command bridge: event listeners of the current page load, ordered
// channels to the page, and native resources the page holds by id.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge_protocol.h"

namespace quarvel::shell {

// Names of the page's listener registry and dispatcher, chosen per run.
struct PageScriptNames {
  std::string registry;
  std::string dispatch;
};

struct EventTarget {
  enum class Kind { Any, AnyLabel, Window, Webview };
  Kind kind = Kind::Any;
  std::string label;

  // {kind: "Any"} | {kind: "AnyLabel"|"Window"|"Webview", label}; nullopt when malformed.
  static std::optional<EventTarget> from_json(const nlohmann::json& value);
  // Whether a listener with this target hears an event sent to window/web view `label`.
  bool hears(std::string_view label) const;
};

// The page's event listeners. They belong to one page load: a reload or navigation clears them,
// so a listener left behind by an old page can never hold the window's close request.
class EventRegistry {
 public:
  std::uint32_t listen(const std::string& event, EventTarget target, std::uint32_t handler);
  bool unlisten(const std::string& event, std::uint32_t id);
  void clear();

  // Listener ids for an event sent to everyone (`to` empty) or to one window label.
  std::vector<std::uint32_t> matching(const std::string& event,
                                      std::optional<std::string_view> to = std::nullopt) const;
  bool has_listener(const std::string& event, std::string_view window_label) const;

  // Page script adding a listener to the page's registry.
  static std::string register_script(const PageScriptNames& names, const std::string& event,
                                     std::uint32_t id, const EventTarget& target,
                                     std::uint32_t handler);
  // Page script delivering an event to the given listeners (empty when there are none).
  static std::string dispatch_script(const PageScriptNames& names, const std::string& event,
                                     const nlohmann::json& payload,
                                     const std::vector<std::uint32_t>& ids);

 private:
  struct Listener {
    std::uint32_t id;
    EventTarget target;
    std::uint32_t handler;
  };
  mutable std::mutex mutex_;
  std::map<std::string, std::vector<Listener>> listeners_;
  std::uint32_t next_id_ = 1;
};

// Ordered messages from the shell to one page callback. Small messages are pushed into the page
// as script; large ones wait here until the page fetches them, so evaluated script stays small.
// Safe to use from any thread; the returned scripts must be evaluated on the GUI thread.
class ChannelOutbox {
 public:
  static constexpr std::size_t kMaxInlineJson = 8192;
  static constexpr std::size_t kMaxInlineBytes = 1024;

  std::string send(std::uint32_t channel, const nlohmann::json& message);
  std::string send_bytes(std::uint32_t channel, const Bytes& message);
  std::string end(std::uint32_t channel);
  // Answers "plugin:__DESKTOP_CHANNEL__|fetch" for the channel named by Desktop-Channel-Id.
  std::optional<IpcAnswer> fetch(std::uint32_t channel);
  void clear();

 private:
  std::string queue_for_fetch(std::uint32_t channel, std::uint32_t index, IpcAnswer answer);
  std::mutex mutex_;
  std::map<std::uint32_t, std::uint32_t> next_index_;
  std::map<std::uint32_t, std::deque<IpcAnswer>> waiting_;
};

// Native objects the page refers to by resource id (an update, downloaded package bytes).
class Resource {
 public:
  virtual ~Resource() = default;
};

class ResourceTable {
 public:
  std::uint32_t add(std::shared_ptr<Resource> resource);
  std::shared_ptr<Resource> get(std::uint32_t rid) const;
  template <class T>
  std::shared_ptr<T> get_as(std::uint32_t rid) const {
    return std::dynamic_pointer_cast<T>(get(rid));
  }
  bool close(std::uint32_t rid);
  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::uint32_t, std::shared_ptr<Resource>> resources_;
  std::uint32_t next_rid_ = 1;
};

}  // namespace quarvel::shell
