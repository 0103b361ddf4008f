// Message box types and the buttons a host answers with, as the public
// header of the library documents them.
#pragma once

namespace tessaly::host {

inline constexpr unsigned kTypeMask = 0x0F;
inline constexpr unsigned kOkOnly = 0x00;
inline constexpr unsigned kOkCancel = 0x01;
inline constexpr unsigned kYesNoCancel = 0x03;
inline constexpr unsigned kYesNo = 0x04;

inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

}  // namespace tessaly::host
