/*
 * Builds the whole mail as one string and puts it into MAIL.DAT with a single write. MailText
 * formats the moment of sending into the header, passes sender, addressee and subject through
 * LabelledLine, then adds the separator and the body as given.
 */
#include "mail/mail_file.h"

#include <array>
#include <cstdio>

namespace tessaly {

namespace {

constexpr char kEsc = '\x1B';
constexpr std::size_t kSeparatorWidth = 79;

constexpr std::array<const char*, 7> kDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                  "Thursday", "Friday", "Saturday"};

const char* DayName(int weekday) {
  // A weekday outside 0 (Sunday) to 6 (Saturday) gives an empty name, so the date then starts with
  // its comma.
  return weekday >= 0 && weekday < 7 ? kDayNames[static_cast<std::size_t>(weekday)] : "";
}

// A label in colour 3, then the value in colour 7, then a blank line.
std::string LabelledLine(const char* label, const std::string& value) {
  // kEsc is a char, so the chain starts from a std::string; added to a literal it would move a
  // pointer instead of joining text.
  return std::string{kEsc} + "b3" + label + kEsc + "b7" + value + "\n\n";
}

}  // namespace

// Adds no separator, so work_dir must already end in one.
std::string MailFilePath(const std::string& work_dir) { return work_dir + "MAIL.DAT"; }

std::string FormatMailDate(const platform::LocalDateTime& moment) {
  char text[64];
  // The width of two is a minimum: 1997 gives 97, but 2005 gives 105.
  std::snprintf(text, sizeof text, "%s, %02d/%02d/%02d", DayName(moment.weekday),
                moment.date.month, moment.date.day, moment.date.year - 1900);
  return text;
}

std::string FormatMailTime(const platform::LocalDateTime& moment) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", moment.hour, moment.minute, moment.second);
  return text;
}

std::string MailText(const MailFields& fields, const platform::LocalDateTime& sent) {
  std::string text = std::string{kEsc} + "s" + "MAIL>" + kEsc + "t" + "   " +
                     FormatMailDate(sent) + "  " + FormatMailTime(sent) + "\n\n";
  text += LabelledLine("From:   ", fields.from);
  text += LabelledLine("To:     ", fields.to);
  text += LabelledLine("Subj:   ", fields.subject);
  text += std::string{kEsc} + "b6" + std::string(kSeparatorWidth, '-') + kEsc + "b7" + "\n\n";
  return text + fields.message;
}

bool WriteMailFile(platform::FileSystem& files, const std::string& work_dir,
                   const MailFields& fields, const platform::LocalDateTime& sent) {
  auto file = files.Open(MailFilePath(work_dir), "w");
  if (file == nullptr) return false;
  const bool written = file->Write(MailText(fields, sent));
  // Close comes first in the test so that it runs even after a failed write; a failure at closing
  // also gives false.
  return file->Close() && written;
}

}  // namespace tessaly
