// Wall-clock times of the journal and the payloads: whole seconds since
// 1970 (UTC), written as ISO 8601, "2026-12-26T10:00:00Z".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessaly::service {

using UtcSeconds = std::int64_t;

std::string IsoUtc(UtcSeconds seconds);

// "2026-12-26T10:00:00Z", or a whole day "2026-12-26" (its midnight);
// nothing for any other text or a date that does not exist.
std::optional<UtcSeconds> ParseIsoUtc(std::string_view text);

// Now, from the system's wall clock.
UtcSeconds NowUtc();

}  // namespace tessaly::service
