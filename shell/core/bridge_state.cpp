/*
 * Keeps the shell's half of the bridge state and builds the page scripts that mirror it. Listener
 * targets are parsed from the page's JSON, stored per event name, and later selected by label; the
 * ids so chosen go into a dispatch script. Channel messages are numbered under a lock, then either
 * embedded in a script or parked in a queue that a later fetch drains from the front. Nothing is
 * evaluated here: script builders return text for the caller to run. Each stateful class guards
 * its maps with its own non-recursive mutex.
 */
#include "bridge_state.h"

#include <algorithm>

namespace quarvel::shell {

using nlohmann::json;

namespace {

std::string target_kind(EventTarget::Kind kind) {
  switch (kind) {
    case EventTarget::Kind::Any:
      return "Any";
    case EventTarget::Kind::AnyLabel:
      return "AnyLabel";
    case EventTarget::Kind::Window:
      return "Window";
    case EventTarget::Kind::Webview:
      return "Webview";
  }
  return "Any";
}

json target_json(const EventTarget& t) {
  json j = {{"kind", target_kind(t.kind)}};
  if (t.kind != EventTarget::Kind::Any) j["label"] = t.label;
  return j;
}

// Dumping the name as JSON yields a quoted, escaped key, so a name such as a"b becomes
// window["a\"b"] and cannot end the string early.
std::string window_property(const std::string& name) {
  return "window[" + json(name).dump() + "]";
}

}  // namespace

std::optional<EventTarget> EventTarget::from_json(const json& value) {
  // The contains checks must come first, because operator[] on a const json object has undefined
  // behaviour for a missing key.
  if (!value.is_object() || !value.contains("kind") || !value["kind"].is_string())
    return std::nullopt;
  const auto& kind = value["kind"].get_ref<const std::string&>();
  EventTarget t;
  // Any returns before the label is looked at, so a label sent with it is ignored; the other kinds
  // fail without a string label.
  if (kind == "Any") return t;
  if (kind == "AnyLabel")
    t.kind = Kind::AnyLabel;
  else if (kind == "Window")
    t.kind = Kind::Window;
  else if (kind == "Webview")
    t.kind = Kind::Webview;
  else
    return std::nullopt;
  if (!value.contains("label") || !value["label"].is_string()) return std::nullopt;
  t.label = value["label"].get<std::string>();
  return t;
}

bool EventTarget::hears(std::string_view label) const {
  // The three labelled kinds are treated alike: only the label decides, not whether it names a
  // window or a web view.
  return kind == Kind::Any || this->label == label;
}

std::uint32_t EventRegistry::listen(const std::string& event, EventTarget target,
                                    std::uint32_t handler) {
  std::lock_guard lock(mutex_);
  // Ids are unique across events and clear() does not reset the counter, so an id kept from an
  // earlier page load never matches a newer listener.
  std::uint32_t id = next_id_++;
  listeners_[event].push_back(Listener{id, std::move(target), handler});
  return id;
}

bool EventRegistry::unlisten(const std::string& event, std::uint32_t id) {
  std::lock_guard lock(mutex_);
  auto it = listeners_.find(event);
  if (it == listeners_.end()) return false;
  auto& list = it->second;
  auto found =
      std::find_if(list.begin(), list.end(), [&](const Listener& l) { return l.id == id; });
  if (found == list.end()) return false;
  list.erase(found);
  // Dropping the emptied list keeps the map from growing with event names nobody listens to;
  // `list` dangles after this line.
  if (list.empty()) listeners_.erase(it);
  return true;
}

void EventRegistry::clear() {
  std::lock_guard lock(mutex_);
  listeners_.clear();
}

std::vector<std::uint32_t> EventRegistry::matching(const std::string& event,
                                                   std::optional<std::string_view> to) const {
  std::lock_guard lock(mutex_);
  std::vector<std::uint32_t> ids;
  auto it = listeners_.find(event);
  if (it == listeners_.end()) return ids;
  // Without `to`, each listener of the event is chosen whatever its target. With "main", a
  // listener labelled "other" is skipped.
  for (const auto& l : it->second)
    if (!to || l.target.hears(*to)) ids.push_back(l.id);
  return ids;
}

bool EventRegistry::has_listener(const std::string& event, std::string_view window_label) const {
  // Takes no lock itself, since matching() locks the same mutex and a second lock would deadlock.
  return !matching(event, window_label).empty();
}

std::string EventRegistry::register_script(const PageScriptNames& names, const std::string& event,
                                           std::uint32_t id, const EventTarget& target,
                                           std::uint32_t handler) {
  json key = event;
  json entry = {{"target", target_json(target)}, {"handlerId", handler}};
  const std::string registry = window_property(names.registry);
  // The `|| {}` creates the event's table on first use and keeps earlier entries. Event "a", id 7
  // and registry "r" give (window["r"]["a"] = window["r"]["a"] || {})[7] = {...};
  return "(" + registry + "[" + key.dump() + "] = " + registry + "[" + key.dump() + "] || {})[" +
         std::to_string(id) + "] = " + entry.dump() + ";";
}

std::string EventRegistry::dispatch_script(const PageScriptNames& names, const std::string& event,
                                           const json& payload,
                                           const std::vector<std::uint32_t>& ids) {
  if (ids.empty()) return {};
  json message = {{"event", event}, {"payload", payload}};
  // The replace handler turns invalid UTF-8 into U+FFFD where the default would throw.
  return window_property(names.dispatch) + "(" +
         message.dump(-1, ' ', false, json::error_handler_t::replace) + ", " + json(ids).dump() +
         ");";
}

std::string ChannelOutbox::send(std::uint32_t channel, const json& message) {
  std::lock_guard lock(mutex_);
  std::uint32_t index = next_index_[channel]++;
  std::string text = message.dump(-1, ' ', false, json::error_handler_t::replace);
  // The limit counts serialized bytes: 8191 go inline, 8192 are queued.
  if (text.size() >= kMaxInlineJson)
    return queue_for_fetch(channel, index, IpcAnswer::json(message));
  return run_callback_script(channel, json{{"index", index}, {"message", message}});
}

std::string ChannelOutbox::send_bytes(std::uint32_t channel, const Bytes& message) {
  std::lock_guard lock(mutex_);
  std::uint32_t index = next_index_[channel]++;
  if (message.size() >= kMaxInlineBytes)
    return queue_for_fetch(channel, index, IpcAnswer::bytes(message));
  // The bytes become a JSON array of numbers, up to four characters each with the comma, hence a
  // lower limit than for JSON.
  return run_callback_script(channel, json{{"index", index}, {"message", message}});
}

std::string ChannelOutbox::end(std::uint32_t channel) {
  std::lock_guard lock(mutex_);
  std::uint32_t index = next_index_[channel]++;
  // The end message uses the next index (2 after messages 0 and 1). Erasing the counter restarts a
  // reused id at 0, while queued answers stay fetchable.
  next_index_.erase(channel);
  return run_callback_script(channel, json{{"index", index}, {"end", true}});
}

// Call with mutex_ held; it does not lock.
std::string ChannelOutbox::queue_for_fetch(std::uint32_t channel, std::uint32_t index,
                                           IpcAnswer answer) {
  waiting_[channel].push_back(std::move(answer));
  const std::string id = std::to_string(channel);
  return "window.__DESKTOP_INTERNALS__.invoke('plugin:__DESKTOP_CHANNEL__|fetch', undefined, "
         "{ headers: { 'Desktop-Channel-Id': '" +
         id +
         "' } }).then((message) => "
         "window.__DESKTOP_INTERNALS__.runCallback(" +
         id + ", { index: " + std::to_string(index) + ", message }))";
}

std::optional<IpcAnswer> ChannelOutbox::fetch(std::uint32_t channel) {
  std::lock_guard lock(mutex_);
  auto it = waiting_.find(channel);
  if (it == waiting_.end() || it->second.empty()) return std::nullopt;
  IpcAnswer answer = std::move(it->second.front());
  it->second.pop_front();
  if (it->second.empty()) waiting_.erase(it);
  return answer;
}

void ChannelOutbox::clear() {
  std::lock_guard lock(mutex_);
  next_index_.clear();
  waiting_.clear();
}

std::uint32_t ResourceTable::add(std::shared_ptr<Resource> resource) {
  std::lock_guard lock(mutex_);
  std::uint32_t rid = next_rid_++;
  resources_.emplace(rid, std::move(resource));
  return rid;
}

std::shared_ptr<Resource> ResourceTable::get(std::uint32_t rid) const {
  std::lock_guard lock(mutex_);
  auto it = resources_.find(rid);
  // The caller shares ownership, so the object outlives a close() made meanwhile.
  return it == resources_.end() ? nullptr : it->second;
}

bool ResourceTable::close(std::uint32_t rid) {
  std::lock_guard lock(mutex_);
  return resources_.erase(rid) > 0;
}

std::size_t ResourceTable::size() const {
  std::lock_guard lock(mutex_);
  return resources_.size();
}

}  // namespace quarvel::shell
