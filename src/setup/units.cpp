#include "setup/units.h"

#include <cmath>
#include <limits>

#include "setup/number_text.h"

namespace tessaly {

std::int32_t ToThousandths(double value) {
  const double scaled = value * 1000.0;
  if (std::isnan(scaled)) return 0;
  constexpr double kAboveMax = 2147483648.0;
  constexpr double kBelowMin = -2147483649.0;
  if (scaled >= kAboveMax) return std::numeric_limits<std::int32_t>::max();
  if (scaled <= kBelowMin) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(scaled);
}

std::int32_t TextToThousandths(std::string_view text) { return ToThousandths(ParseDecimal(text)); }

double FromThousandths(std::int32_t thousandths) { return thousandths * 0.001; }

bool IsMetric(char unit) { return unit == 'M'; }

std::string_view UnitTag(char unit) { return IsMetric(unit) ? "METR" : "ENGL"; }

}  // namespace tessaly
