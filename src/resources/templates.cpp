#include "resources/templates.h"

#include "resources/template_parts.h"

namespace tessaly::resources {

namespace {

struct Entry {
  int id;
  const ui::DialogTemplate& (*get)();
};

// One line per dialog of the library.
const Entry kTemplates[] = {
    {130, &CommDialogTemplate},
    {131, &ProgNumTemplate},
    {132, &DirViewTemplate},
    {133, &DirSelectTemplate},
    {137, &EditSetupTemplate},
    {148, &JobFileTemplate},
    {149, &JobScheduleTemplate},
    {150, &JobEntryTemplate},
};

}  // namespace

const ui::DialogTemplate& Template(int id) {
  for (const Entry& entry : kTemplates) {
    if (entry.id == id) return entry.get();
  }
  // A programming error; an empty dialog is safer than a crash in a host.
  static const ui::DialogTemplate empty{0, "", {}, 0, "", 8, {}};
  return empty;
}

}  // namespace tessaly::resources
