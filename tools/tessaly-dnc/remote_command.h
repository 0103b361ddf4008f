// tessaly-dnc remote's command line: the broker, the machine, and the
// command to publish on its cmd topic, built from the op and its fields
// (FIELD=VALUE, named as in the command payload) and checked as the
// service checks it, so a bad command is refused here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "service/broker_url.h"
#include "service/secret.h"

namespace tessaly::host {

struct RemoteRequest {
  std::string url;
  service::BrokerUrl broker;
  std::string prefix;
  std::string machine;
  std::string username;
  service::Secret password;
  std::string cafile;
  std::string id;  // the command's id: --id, or a fresh one
  std::string op;
  std::string payload;  // the command as published
  std::int64_t timeout_s = 600;
  bool json = false;
  bool help = false;

  std::string Topic(std::string_view leaf) const {
    return prefix + "/" + machine + "/" + std::string(leaf);
  }
};

struct ParsedRemote {
  std::optional<RemoteRequest> request;  // nothing when the command line is bad
  std::string error;                     // why, then
};

// `args` are the words after "remote"; `fresh_id` makes the id when --id
// is not given.
ParsedRemote ParseRemote(std::span<const std::string> args, std::string fresh_id);

// An id no other run makes: "r-" and 16 random hexadecimal digits.
std::string FreshCommandId();

// The usage text of the remote command, ending in a line feed.
std::string RemoteUsageText();

}  // namespace tessaly::host
