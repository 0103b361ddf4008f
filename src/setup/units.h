// Lengths in setup data are whole thousandths of the record's unit (inch or
// millimetre); the setup data never convert between the two units.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tessaly {

// value × 1000 as whole thousandths: the nearest one when the product lies
// within a tiny tolerance of it (1.001 is held as 1.000999...), else cut
// toward zero. Values beyond the 32-bit range give its nearest end, a value
// that is not a number gives 0.
std::int32_t ToThousandths(double value);
// Decimal text (2.3, -1.2345) as thousandths, cut after the third decimal
// of the text itself (1.2345 gives 1234, 1.001 gives 1001); text that is no
// number gives 0, values beyond the 32-bit range its nearest end.
std::int32_t TextToThousandths(std::string_view text);
double FromThousandths(std::int32_t thousandths);
// Thousandths as text with three decimals, "-1.234"; read back by
// TextToThousandths unchanged.
std::string ThousandthsToText(std::int32_t thousandths);

// 'M' is metric; any other unit character counts as inch.
bool IsMetric(char unit);
// "METR" or "ENGL", the unit tag of the .GMT formats.
std::string_view UnitTag(char unit);

}  // namespace tessaly
