// /metrics in Prometheus' text format, one series per machine:
//   tessaly_dnc_up{machine}                          1 idle or busy, 0 down or offline
//   tessaly_dnc_busy{machine}
//   tessaly_dnc_commands_total{machine,op,outcome}   results since the console started
//   tessaly_dnc_bytes_total{machine,direction}       "sent", "received"
//   tessaly_dnc_last_command_seconds{machine}        how long the last command ran
//   tessaly_dnc_seconds_since_last_result{machine}
#pragma once

#include <string>
#include <vector>

#include "service/utc_time.h"
#include "web/fleet.h"

namespace tessaly::web {

std::string MetricsText(const std::vector<MachineFigures>& machines, service::UtcSeconds now);

}  // namespace tessaly::web
