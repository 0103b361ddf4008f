// The dialog templates of the library, by id.
#pragma once

#include <vector>

#include "platform/ui/dialog_template.h"

namespace tessaly::resources {

// The template with `id`; every id the library uses has one.
const ui::DialogTemplate& Template(int id);
// Every template id, in ascending order.
std::vector<int> TemplateIds();

}  // namespace tessaly::resources
