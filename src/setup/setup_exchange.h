// SETUP.DAT, the setup data as lines of text in the form the controller
// sends and expects, and the readers of line-oriented exchange files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos_file.h"

namespace tessaly {

// The longest value the setup readers store.
inline constexpr std::size_t kSetupValueLimit = 100;

// Reads one value: spaces skipped, then up to a line feed, '%' or the end of
// the file, at most `limit` characters. `key` gets the value's first two
// characters. Returns the character that ended the value: '\n', '%',
// platform::kEof, or the character that did not fit (consumed, not stored;
// the rest of the line becomes the next value).
int ReadToken(platform::DosFile& file, std::string& value, std::string& key, std::size_t limit);
// Like ReadToken, but skips '%' characters instead of spaces, keeps no key,
// and a ',' also ends the value (and is returned).
int ReadEntryField(platform::DosFile& file, std::string& value, std::size_t limit);
// "h:m:s" as seconds; each part is read from at most three characters.
std::int32_t ParseTimeEstimate(std::string_view text);

}  // namespace tessaly
