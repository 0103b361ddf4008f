// The texts of error codes 0 to 45, apart from the box that shows them, so
// that a host can tell the library's error messages from its other messages.
#include <array>

#include "config/error_table.h"

namespace tessaly {

namespace {

// The position in this list is the error's number in enum class Error, so a text inserted in the
// middle would shift all the later ones. kErrorCount fixes the size: one text too many does not
// compile, but one too few leaves an empty view at the end, which ReportError takes for an unknown
// number. The unused places hold a space instead of an empty text, so code 13 still counts as
// having a message.
constexpr std::array<std::string_view, kErrorCount> kMessages = {
    "Bad App State",                                  // 0
    "Bad Snd State",                                  // 1
    "Bad Rec State",                                  // 2
    "Bad Del State",                                  // 3
    "Bad Mal State",                                  // 4
    "Bad Edt State",                                  // 5
    "Bad Txf State",                                  // 6
    "Bad Rxf State",                                  // 7
    "Bad Def State",                                  // 8
    "Bad Comm Status",                                // 9
    "App Buffer Overflow",                            // 10
    "Invalid Directory",                              // 11
    "Invalid Port",                                   // 12
    " ",                                              // 13
    " ",                                              // 14
    "Link Fail - CNC Fails to Respond",               // 15
    "Link Fail - Undefined CNC Response",             // 16
    "Link Fail - CNC DEL Not Sent",                   // 17
    "Link Fail - Unknowing Character On The Line",    // 18
    "Link Fail - Link State Undefine for TEST",       // 19
    "Link Fail - Link Buffer Overflow",               // 20
    "Link Fail - Not Ready For Link",                 // 21
    "Link Fail - Not Ready For Header",               // 22
    "Link Fail - Not Ready For Send Data",            // 23
    "Link Fail - Not Ready For End Link",             // 24
    "Link Fail - CNC Data Not Sent",                  // 25
    "Link Fail - CNC NAK Respond",                    // 26
    "Link Fail - CNC EOT Respond",                    // 27
    "Link Fail - Check Sum Error",                    // 28
    " ",                                              // 29
    "Can not Open File",                              // 30
    "No Files in Directory",                          // 31
    "Use Config Page to Select a PP EDIT",            // 32
    "Bad Name",                                       // 33
    "Data Not Received",                              // 34
    "Data Not Deleted",                               // 35
    "Data Not Sent",                                  // 36
    "Can not Flush Transmit Queue",                   // 37
    "Can not Read File",                              // 38
    "Can not Close File",                             // 39
    "Link Fail - CNC Fails to Respond",               // 40
    "Link Fail - CNC Fails to Respond for ENQ",       // 41
    "Link Fail - CNC Fails to Respond for a char",    // 42
    "Link Fail - CNC Fails to Respond for RXF",       // 43
    "Link Fail - Transmit Queue is Full",             // 44
    "Link Fail - Receive Queue is Overflow",          // 45
};

// ErrorFromNumber casts a number without checking it, so values such as -1 or 46 can arrive here;
// 0 and 45 are the outermost codes that pass.
bool IsKnown(int code) { return code >= 0 && code < kErrorCount; }

}  // namespace

// The view refers to a string literal, which lives as long as the program, so a caller may keep it
// without copying.
std::string_view ErrorMessage(Error error) {
  const int code = ErrorNumber(error);
  // The range test has to come before the index: operator[] of std::array does not check, and -1
  // cast to std::size_t would become a huge index.
  return IsKnown(code) ? kMessages[static_cast<std::size_t>(code)] : std::string_view();
}

}  // namespace tessaly
