// Lengths in setup data are whole thousandths of the record's unit (inch or
// millimetre); the setup data never convert between the two units.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tessaly {

// value × 1000.0 truncated toward zero. Values beyond the 32-bit range give
// its nearest end, a value that is not a number gives 0.
std::int32_t ToThousandths(double value);
// Decimal text (2.3, -1.2345) as thousandths; text that is no number gives 0.
std::int32_t TextToThousandths(std::string_view text);
double FromThousandths(std::int32_t thousandths);

// 'M' is metric; any other unit character counts as inch.
bool IsMetric(char unit);
// "METR" or "ENGL", the unit tag of the .GMT formats.
std::string_view UnitTag(char unit);

}  // namespace tessaly
