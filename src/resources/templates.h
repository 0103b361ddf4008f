// The dialog templates of the library, by id.
#pragma once

#include "platform/ui/dialog_template.h"

namespace tessaly::resources {

// The template with `id`; every id the library uses has one.
const ui::DialogTemplate& Template(int id);

}  // namespace tessaly::resources
