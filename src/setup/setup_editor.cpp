/*
 * Runs the setup editor dialog for one program. Tables tie each control to a member of
 * SetupEditorFields, and the same tables drive the change handlers, the display and the checks.
 * Opening the dialog loads the record into m_fields, the handlers keep m_fields in step with the
 * controls, and OK checks the controls, puts the fields into the record, saves it and writes the
 * comment into the part program.
 */
#include "setup/setup_editor.h"

#include "config/dnc_config.h"
#include "platform/ui/validation.h"
#include "programs/program_paths.h"
#include "tessalydnc_ids.h"
#include "resources/templates.h"
#include "setup/program_comment.h"

namespace tessaly {

namespace {

// The limit serves twice: as the typing limit set when the dialog opens and as the maximum length
// checked on OK.
struct TextField {
  int id;
  int limit;
  std::string SetupEditorFields::*member;
};

// The member is a long that holds -1 while the control's text does not translate to a number.
struct NumberField {
  int id;
  long SetupEditorFields::*member;
  bool is_time_part;  // hours, minutes and seconds lie between 0 and 59
};

// The member holds the index of the selected item, so the order of the list's items is part of its
// meaning.
struct ListField {
  int id;
  int SetupEditorFields::*member;
};

struct ToggleField {
  int id;
  bool SetupEditorFields::*member;
};

using F = SetupEditorFields;

// In the order the dialog checks them.
constexpr TextField kTextFields[] = {
    {DNC_ID_SETUP_CUSTOMER, 31, &F::customer_name},
    {DNC_ID_SETUP_PART, 31, &F::part_name},
    {DNC_ID_SETUP_PROGRAMMER, 31, &F::programmer_name},
    {DNC_ID_SETUP_DUE_DATE, 10, &F::due_date},
    {DNC_ID_SETUP_NEXT_OPERATION, 2, &F::next_operation},
    {DNC_ID_SETUP_CLAMP_1, 10, &F::clamp_position_1},
    {DNC_ID_SETUP_CLAMP_2, 10, &F::clamp_position_2},
    {DNC_ID_SETUP_CLAMP_3, 10, &F::clamp_position_3},
    {DNC_ID_SETUP_CLAMP_4, 10, &F::clamp_position_4},
    {DNC_ID_SETUP_SIZE_X, 10, &F::size_x},
    {DNC_ID_SETUP_SIZE_Y, 10, &F::size_y},
    {DNC_ID_SETUP_THICKNESS, 10, &F::thickness},
    {DNC_ID_SETUP_MATERIAL, 21, &F::material_type},
    {DNC_ID_SETUP_COMMENTS, 81, &F::comments},
};

// A new number control needs just a row here; the handlers, the display and the checks loop over
// the table.
constexpr NumberField kNumberFields[] = {
    {DNC_ID_SETUP_REQUIRED_PARTS, &F::required_parts, false},
    {DNC_ID_SETUP_PARTS_PER_SHEET, &F::parts_per_sheet, false},
    {DNC_ID_SETUP_REQUIRED_SHEETS, &F::required_sheets, false},
    {DNC_ID_SETUP_HOURS, &F::hours, true},
    {DNC_ID_SETUP_MINUTES, &F::minutes, true},
    {DNC_ID_SETUP_SECONDS, &F::seconds, true},
};

constexpr ListField kListFields[] = {
    {DNC_ID_SETUP_CLAMP_TYPE, &F::clamp_type},
    {DNC_ID_SETUP_MULTI_PART, &F::multi_part},
    {DNC_ID_SETUP_UNIT, &F::unit},
};

constexpr ToggleField kToggleFields[] = {
    {DNC_ID_SETUP_BLOCK_DELETE, &F::block_delete},
    {DNC_ID_SETUP_OPTIONAL_STOP, &F::optional_stop},
    {DNC_ID_SETUP_REPOSITION, &F::reposition},
    {DNC_ID_SETUP_OVERRIDE, &F::override_feed},
};

constexpr long kTimePartMax = 59;

}  // namespace

CEditSetupDlg::CEditSetupDlg(platform::FileSystem& files, const CDncConfig& config)
    : ui::Dialog(resources::Template(DNC_TEMPLATE_SETUP_EDITOR)),
      m_files(files),
      m_config(config),
      m_setup(files, config) {
  RegisterChangeHandlers();
}

void CEditSetupDlg::RegisterChangeHandlers() {
  for (const TextField& field : kTextFields) {
    // The handler captures its own copy of the table row, so it does not depend on the loop
    // variable after registration.
    OnNotify(field.id, ui::Notify::kChanged,
             [this, field] { m_fields.*field.member = GetDlgItemText(field.id); });
  }
  for (const NumberField& field : kNumberFields) {
    OnNotify(field.id, ui::Notify::kChanged, [this, field] {
      bool translated = false;
      const long value = GetDlgItemInt(field.id, &translated, true);
      m_fields.*field.member = translated ? value : -1;
    });
  }
  for (const ListField& field : kListFields) {
    OnNotify(field.id, ui::Notify::kSelEndOk,
             [this, field] { m_fields.*field.member = ComboGetCurSel(field.id); });
  }
  for (const ToggleField& field : kToggleFields) {
    // Flips the member instead of asking the button for its state. This holds only while both
    // start out equal, which ShowFields brings about.
    OnNotify(field.id, ui::Notify::kClicked,
             [this, field] { m_fields.*field.member = !(m_fields.*field.member); });
  }
}

bool CEditSetupDlg::OnInitDialog() {
  for (const TextField& field : kTextFields) LimitText(field.id, field.limit);
  // Shows the default fields first, since loading may stop to ask the user a question while the
  // dialog is still being set up.
  ShowFields();
  if (!m_setup.LoadForEdit(m_strProgramName)) {
    // The user declined or cancelled: the dialog ends before any field is taken over, and nothing
    // is saved.
    EndDialog(ui::IDCANCEL);
    return true;
  }
  m_fields = FieldsFromRecord(m_setup.Record());
  SetDlgItemText(DNC_ID_SETUP_PROGRAM, m_strProgramName);
  ShowFields();
  return true;
}

// The lists come last: their items are selected once the fields show.
void CEditSetupDlg::ShowFields() {
  for (const TextField& field : kTextFields) SetDlgItemText(field.id, m_fields.*field.member);
  for (const NumberField& field : kNumberFields) {
    SetDlgItemInt(field.id, m_fields.*field.member, true);
  }
  for (const ToggleField& field : kToggleFields) CheckDlgButton(field.id, m_fields.*field.member);
  for (const ListField& field : kListFields) ComboSetCurSel(field.id, m_fields.*field.member);
}

// Reads the controls rather than m_fields, where a text that is no number has already become -1.
// The first failed check ends the run. Hours are held to 0 to 59 like minutes and seconds, so 60
// is refused in each of them.
bool CEditSetupDlg::CheckFields() {
  for (const TextField& field : kTextFields) {
    if (!ui::CheckMaxChars(*this, field.id, GetDlgItemText(field.id), field.limit)) return false;
  }
  for (const NumberField& field : kNumberFields) {
    long value = 0;
    if (!ui::CheckInteger(*this, field.id, value)) return false;
    if (field.is_time_part && !ui::CheckRange(*this, field.id, value, 0, kTimePartMax)) {
      return false;
    }
  }
  return true;
}

// Every check runs before anything is written, so a failed check leaves the
// setup files and the part program as they were.
void CEditSetupDlg::OnOK() {
  if (!CheckFields()) return;
  // The record loaded at the start is updated in place, so what the editor does not show, such as
  // the entry counts, is saved unchanged.
  FieldsIntoRecord(m_fields, m_setup.Record());
  m_setup.Save(CSetupData::kFromRecord);
  // With an empty comment the part program is not touched.
  if (!m_fields.comments.empty()) {
    InsertCommentLine(m_files, PcProgramPath(m_config, m_strProgramName), m_fields.comments);
  }
  EndDialog(ui::IDOK);
}

void RunEditSetup(platform::FileSystem& files, const CDncConfig& config,
                  const std::string& program_name) {
  CEditSetupDlg dialog(files, config);
  // The name must be set before DoModal, because OnInitDialog uses it to load the setup.
  dialog.SetProgramName(program_name);
  dialog.DoModal();
}

}  // namespace tessaly
