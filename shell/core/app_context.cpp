/*
 * Reads typed values back out of the free-form JSON kept per plug-in, checking presence and type
 * at every level before going deeper, so an absent or mistyped setting gives an empty result
 * instead of a JSON exception.
 */
#include "app_context.h"

namespace quarvel::shell {

std::vector<std::string> DesktopShellConfig::updater_endpoints() const {
  std::vector<std::string> out;
  auto it = plugins.find("updater");
  if (it == plugins.end() || !it->second.is_object()) return out;
  auto e = it->second.find("endpoints");
  if (e == it->second.end() || !e->is_array()) return out;
  // Entries that are not strings are skipped and the rest keep their order; an empty array gives
  // no endpoints, as in a build that offers no updates.
  for (const auto& v : *e)
    if (v.is_string()) out.push_back(v.get<std::string>());
  return out;
}

std::string DesktopShellConfig::updater_pubkey() const {
  auto it = plugins.find("updater");
  if (it == plugins.end() || !it->second.is_object()) return {};
  auto k = it->second.find("pubkey");
  return (k != it->second.end() && k->is_string()) ? k->get<std::string>() : std::string();
}

std::vector<std::string> DesktopShellConfig::deep_link_schemes() const {
  std::vector<std::string> out;
  auto it = plugins.find("deep-link");
  if (it == plugins.end() || !it->second.is_object()) return out;
  auto d = it->second.find("desktop");
  if (d == it->second.end() || !d->is_object()) return out;
  auto s = d->find("schemes");
  if (s == d->end() || !s->is_array()) return out;
  for (const auto& v : *s)
    if (v.is_string()) out.push_back(v.get<std::string>());
  return out;
}

}  // namespace quarvel::shell
