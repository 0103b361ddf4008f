// The shared library as a host loads it: every C name of the public header
// resolves, undecorated.
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

// Loads the built library at run time and looks up each name in this table as a plain string, so a
// lookup checks only that the name exists, not its signature. A new export is covered only once
// its name is added here.
constexpr const char* kExports[] = {
    "SendProgramAndSetup", "ReceiveProgramAndSetup", "GetCurrentWorkingDirectory", "fOpenComm",
    "fCloseComm", "SetupConfig", "EditSetup", "DeleteSingleProgramAndSetup",
    "DeleteMutiProgramsAndSetup", "ReceiveDirectory", "Mail", "VeldaFrom", "RenameToVeldaii",
    "RenameFromVeldaii", "CheckCommPort", "SendJobSchedule", "ReceiveJobSchedule",
    "EditJobSchedule", "IsDirectoryExist",
    // The extras of this platform.
    "DncSetDriveRoot", "DncNativePath", "DncSetTimeScale", "DncPortError", "DncSetTrace",
    "DncSetWorkingDirectory", "DncWorkingDirectoryHolder", "DncCheckOpenPort",
    "DncPortDescriptor", "DncTransferBytes",
    "DncResultOutcome", "DncResultReason", "DncResultMessageCount", "DncResultMessageCode",
    "DncResultMessageKind", "DncResultMessageText", "DncResultUnanswered",
    "DncResultProgramCount", "DncResultProgramName", "DncResultProgramOutcome",
    "DncResultProgramPath", "DncResultProgramBytes",
    "DncSetAutomation", "DncSetIdleEvents", "DncAddWaitDescriptor", "DncRemoveWaitDescriptor",
    "DncInterrupt", "DncWindowTemplate",
    "DncWindowTitle", "DncItemText", "DncSetItemText", "DncClick", "DncItemCount", "DncItemLine",
    "DncSelectLine", "DncIsLineSelected", "DncIsChecked"};

TEST(SharedLibrary, ExportsEveryFunctionOfThePublicHeaderByItsCName) {
  // RTLD_NOW resolves every undefined function at load, so a missing dependency fails here and not
  // at a later call.
  void* library = dlopen(TESSALYDNC_SO, RTLD_NOW | RTLD_LOCAL);
  // Must stop the test: on Linux a null handle equals RTLD_DEFAULT, and dlsym would search the
  // test program itself.
  ASSERT_NE(library, nullptr) << dlerror();
  // Without C linkage DncInterrupt would be exported as _Z12DncInterruptv and come back null;
  // EXPECT lets the loop report every absent name.
  for (const char* name : kExports) EXPECT_NE(dlsym(library, name), nullptr) << name;
  dlclose(library);
}

}  // namespace
