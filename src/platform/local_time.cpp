#include "platform/local_time.h"

#include <ctime>

namespace tessaly::platform {

namespace {

std::optional<LocalDate> g_fixed_date;

}  // namespace

LocalDate Today() {
  if (g_fixed_date) return *g_fixed_date;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (::localtime_r(&now, &local) == nullptr) return LocalDate{1970, 1, 1};
  return LocalDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void InstallFixedDate(std::optional<LocalDate> date) { g_fixed_date = date; }

}  // namespace tessaly::platform
