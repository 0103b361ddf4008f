// The payloads' JSON Schemas (docs/payloads/) applied from a unit test, by
// the checker the service's shell tests run over what they capture.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tessaly::test {

struct TopicPayload {
  std::string topic;  // its last level names the schema: "state", "cmd", ...
  std::string payload;
};

// For each payload, "valid" or what makes it invalid; one checker run for
// them all.
inline std::vector<std::string> SchemaVerdicts(const std::vector<TopicPayload>& payloads) {
  const test_support::TempDir dir;
  std::string lines;
  for (const TopicPayload& each : payloads) lines += each.topic + " " + each.payload + "\n";
  dir.Write("payloads.txt", lines);
  const std::string run = std::string(TESSALY_CHECK_PAYLOADS) + " --verdicts " + dir.path() +
                          "payloads.txt > " + dir.path() + "verdicts.txt";
  if (std::system(run.c_str()) != 0) return {"the checker failed: " + run};
  std::vector<std::string> verdicts;
  const std::string text = dir.Read("verdicts.txt");
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    verdicts.push_back(text.substr(start, end - start));
  }
  return verdicts;
}

}  // namespace tessaly::test
