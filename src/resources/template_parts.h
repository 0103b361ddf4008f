// The templates, one function per dialog, each defined in the file of its
// subsystem in this folder.
#pragma once

#include "platform/ui/dialog_template.h"

namespace tessaly::resources {

const ui::DialogTemplate& CommDialogTemplate();  // 130, comm_dialog.cpp
const ui::DialogTemplate& ProgNumTemplate();     // 131, program_dialogs.cpp
const ui::DialogTemplate& DirViewTemplate();     // 132, program_dialogs.cpp
const ui::DialogTemplate& DirSelectTemplate();   // 133, program_dialogs.cpp
const ui::DialogTemplate& EditSetupTemplate();   // 137, setup_editor.cpp
const ui::DialogTemplate& MailTemplate();        // 140, mail_dialog.cpp
const ui::DialogTemplate& ToFloppyTemplate();    // 141, floppy_dialogs.cpp
const ui::DialogTemplate& FromFloppyTemplate();  // 142, floppy_dialogs.cpp
const ui::DialogTemplate& JobFileTemplate();     // 148, schedule_dialogs.cpp
const ui::DialogTemplate& JobScheduleTemplate(); // 149, schedule_dialogs.cpp
const ui::DialogTemplate& JobEntryTemplate();    // 150, schedule_dialogs.cpp

}  // namespace tessaly::resources
