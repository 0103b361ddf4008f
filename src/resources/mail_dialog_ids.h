// Template and control ids of the mail composer.
#pragma once

#include "tessalydnc_ids.h"

namespace tessaly::resources {

inline constexpr int kMailTemplateId = DNC_TEMPLATE_MAIL;

inline constexpr int kIdMailFrom = DNC_ID_MAIL_FROM;
inline constexpr int kIdMailTo = DNC_ID_MAIL_TO;
inline constexpr int kIdMailSubject = DNC_ID_MAIL_SUBJECT;
inline constexpr int kIdMailMessage = DNC_ID_MAIL_MESSAGE;
inline constexpr int kIdMailDate = DNC_ID_MAIL_DATE;
inline constexpr int kIdMailTime = DNC_ID_MAIL_TIME;

}  // namespace tessaly::resources
