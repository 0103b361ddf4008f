// Template and control ids of the setup editor.
#pragma once

namespace tessaly::resources {

inline constexpr int kEditSetupTemplateId = 137;

inline constexpr int kIdCustomerName = 1020;
inline constexpr int kIdProgrammerName = 1021;
inline constexpr int kIdPartName = 1022;
inline constexpr int kIdProgramName = 1024;
inline constexpr int kIdDueDate = 1025;
inline constexpr int kIdNextOperation = 1026;
inline constexpr int kIdClampPosition1 = 1027;
inline constexpr int kIdClampPosition2 = 1028;
inline constexpr int kIdClampPosition3 = 1029;
inline constexpr int kIdClampPosition4 = 1030;
inline constexpr int kIdClampType = 1031;
inline constexpr int kIdSizeX = 1032;
inline constexpr int kIdSizeY = 1033;
inline constexpr int kIdThickness = 1034;
inline constexpr int kIdMaterialType = 1035;
inline constexpr int kIdComments = 1036;
inline constexpr int kIdRequiredParts = 1037;
inline constexpr int kIdPartsPerSheet = 1038;
inline constexpr int kIdRequiredSheets = 1039;
inline constexpr int kIdMultiPart = 1040;
inline constexpr int kIdUnit = 1041;
inline constexpr int kIdHours = 1042;
inline constexpr int kIdMinutes = 1043;
inline constexpr int kIdSeconds = 1044;
inline constexpr int kIdBlockDelete = 1045;
inline constexpr int kIdOptionalStop = 1046;
inline constexpr int kIdReposition = 1047;
inline constexpr int kIdOverride = 1048;

}  // namespace tessaly::resources
