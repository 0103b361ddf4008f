/*
 * Writes the machines' figures as Prometheus text from a table of metric families, each with a
 * function that appends its samples for one machine. The outer loop runs over families and the
 * inner one over machines, because the format wants all lines of a metric together under its HELP
 * and TYPE. A function with no figure to give appends nothing, so that series is absent rather
 * than 0.
 */
#include "web/metrics.h"

#include <functional>

namespace tessaly::web {

namespace {

// A label's value as the format escapes it.
std::string Escaped(const std::string& value) {
  std::string escaped;
  for (const char c : value) {
    // A backslash or a quote gets a backslash before it, and a line feed becomes a backslash and
    // an n, since a raw one would end the sample's line.
    if (c == '\\' || c == '"') escaped += '\\';
    if (c == '\n') {
      escaped += "\\n";
      continue;
    }
    escaped += c;
  }
  return escaped;
}

// `more` is appended as it stands: it must begin with a comma and hold values already escaped.
std::string Labels(const MachineFigures& machine, const std::string& more = "") {
  return "{machine=\"" + Escaped(machine.machine) + "\"" + more + "}";
}

struct Family {
  const char* name;
  const char* type;
  const char* help;
  std::function<void(const MachineFigures&, std::string&)> samples;
};

void Sample(std::string& out, const char* name, const std::string& labels, long long value) {
  out += std::string(name) + labels + " " + std::to_string(value) + "\n";
}

std::vector<Family> Families(service::UtcSeconds now) {
  return {
      {"tessaly_dnc_up", "gauge", "1 while the machine's state is idle or busy, 0 when down or offline",
       [](const MachineFigures& m, std::string& out) {
         // The comparison turns into 1 or 0. An empty link means no state came yet, and writing no
         // sample keeps such a machine from reading as down.
         if (!m.link.empty()) Sample(out, "tessaly_dnc_up", Labels(m), m.link == "idle" || m.link == "busy");
       }},
      {"tessaly_dnc_busy", "gauge", "1 while the machine runs a command",
       [](const MachineFigures& m, std::string& out) {
         if (!m.link.empty()) Sample(out, "tessaly_dnc_busy", Labels(m), m.link == "busy");
       }},
      {"tessaly_dnc_commands_total", "counter", "Results received, by op and outcome",
       [](const MachineFigures& m, std::string& out) {
         for (const auto& [key, count] : m.commands) {
           Sample(out, "tessaly_dnc_commands_total",
                  Labels(m, ",op=\"" + Escaped(key.first) + "\",outcome=\"" + Escaped(key.second) + "\""),
                  count);
         }
       }},
      {"tessaly_dnc_bytes_total", "counter", "Program bytes sent to and received from the controller",
       [](const MachineFigures& m, std::string& out) {
         Sample(out, "tessaly_dnc_bytes_total", Labels(m, ",direction=\"sent\""), m.bytes_sent);
         Sample(out, "tessaly_dnc_bytes_total", Labels(m, ",direction=\"received\""), m.bytes_received);
       }},
      {"tessaly_dnc_last_command_seconds", "gauge", "How long the last command ran",
       [](const MachineFigures& m, std::string& out) {
         if (m.last_command_seconds) {
           Sample(out, "tessaly_dnc_last_command_seconds", Labels(m), *m.last_command_seconds);
         }
       }},
      {"tessaly_dnc_seconds_since_last_result", "gauge", "Seconds since the machine's last result",
       [now](const MachineFigures& m, std::string& out) {
         // `now` is captured when the table is built, so all machines in one output are measured
         // against the same time.
         if (m.last_result_at) {
           Sample(out, "tessaly_dnc_seconds_since_last_result", Labels(m), now - *m.last_result_at);
         }
       }},
  };
}

}  // namespace

std::string MetricsText(const std::vector<MachineFigures>& machines, service::UtcSeconds now) {
  std::string out;
  for (const Family& family : Families(now)) {
    out += std::string("# HELP ") + family.name + " " + family.help + "\n";
    out += std::string("# TYPE ") + family.name + " " + family.type + "\n";
    for (const MachineFigures& machine : machines) family.samples(machine, out);
  }
  return out;
}

}  // namespace tessaly::web
