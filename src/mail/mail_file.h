// MAIL.DAT, the mail message in the controller's layout: a header line with
// the date and time of sending, the sender, the addressee, the subject, a
// separator line and the body, marked up with the controller's ESC codes.
#pragma once

#include <string>

#include "platform/file_system.h"
#include "platform/local_time.h"

namespace tessaly {

struct MailFields {
  std::string from;
  std::string to;
  std::string subject;
  std::string message;  // a line break is CR LF, as the field holds it
};

// The working directory and "MAIL.DAT".
std::string MailFilePath(const std::string& work_dir);

// "Tuesday, 03/11/97": day name, month, day and the years since 1900.
std::string FormatMailDate(const platform::LocalDateTime& moment);
// "16:00:00".
std::string FormatMailTime(const platform::LocalDateTime& moment);

// The mail as it is written in text mode: each line feed reaches the disk as
// CR LF, so a CR LF of the message becomes CR CR LF. Nothing follows the body.
std::string MailText(const MailFields& fields, const platform::LocalDateTime& sent);

// Creates or truncates MAIL.DAT in `files` and writes the mail; false when
// the file could not be created or did not take the whole mail.
bool WriteMailFile(platform::FileSystem& files, const std::string& work_dir,
                   const MailFields& fields, const platform::LocalDateTime& sent);

}  // namespace tessaly
