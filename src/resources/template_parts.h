// The templates, one function per dialog, each defined in the file of its
// subsystem in this folder.
#pragma once

#include "platform/ui/dialog_template.h"

namespace tessaly::resources {

const ui::DialogTemplate& CommDialogTemplate();  // 130, comm_dialog.cpp

}  // namespace tessaly::resources
