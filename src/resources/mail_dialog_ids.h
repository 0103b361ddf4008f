// Template and control ids of the mail composer.
#pragma once

namespace tessaly::resources {

inline constexpr int kMailTemplateId = 140;

inline constexpr int kIdMailFrom = 1050;
inline constexpr int kIdMailTo = 1051;
inline constexpr int kIdMailSubject = 1052;
inline constexpr int kIdMailMessage = 1053;
inline constexpr int kIdMailDate = 1054;
inline constexpr int kIdMailTime = 1055;

}  // namespace tessaly::resources
