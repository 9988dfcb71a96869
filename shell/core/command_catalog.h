// The one list of bridge commands granted to window "main": the permission table is built from
// it, the core services register their handlers by it, and the commands this application does
// not offer answer the error text it names.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quarvel::shell {

// How the application answers a granted command.
enum class Provision {
  kHandler,      // a service registers a handler for it
  kUnavailable,  // answered with `unavailable_text`, registered from this list
  kNoService,    // granted, but the application has no such service: "plugin <service> not found"
};

struct GrantedCommand {
  std::string_view service;
  std::string_view name;
  Provision provision = Provision::kHandler;
  std::string_view unavailable_text = {};  // for kUnavailable
  std::string_view scope = {};             // the scope entry passed to the command, if any

  // "plugin:" + service + "|" + name
  std::string wire_name() const;
};

// Every granted command, by service.
std::span<const GrantedCommand> granted_commands();

}  // namespace quarvel::shell
