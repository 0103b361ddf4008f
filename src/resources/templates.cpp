#include "resources/templates.h"

#include <algorithm>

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
    {140, &MailTemplate},
    {141, &ToFloppyTemplate},
    {142, &FromFloppyTemplate},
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

std::vector<int> TemplateIds() {
  std::vector<int> ids;
  for (const Entry& entry : kTemplates) ids.push_back(entry.id);
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace tessaly::resources
