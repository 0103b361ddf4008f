#include "setup/setup_editor.h"

#include "config/dnc_config.h"
#include "platform/ui/validation.h"
#include "programs/program_paths.h"
#include "resources/setup_editor_ids.h"
#include "resources/templates.h"
#include "setup/program_comment.h"

namespace tessaly {

namespace {

namespace ids = resources;

struct TextField {
  int id;
  int limit;
  std::string SetupEditorFields::*member;
};

struct NumberField {
  int id;
  long SetupEditorFields::*member;
  bool is_time_part;  // hours, minutes and seconds lie between 0 and 59
};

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
    {ids::kIdCustomerName, 31, &F::customer_name},
    {ids::kIdPartName, 31, &F::part_name},
    {ids::kIdProgrammerName, 31, &F::programmer_name},
    {ids::kIdDueDate, 10, &F::due_date},
    {ids::kIdNextOperation, 2, &F::next_operation},
    {ids::kIdClampPosition1, 10, &F::clamp_position_1},
    {ids::kIdClampPosition2, 10, &F::clamp_position_2},
    {ids::kIdClampPosition3, 10, &F::clamp_position_3},
    {ids::kIdClampPosition4, 10, &F::clamp_position_4},
    {ids::kIdSizeX, 10, &F::size_x},
    {ids::kIdSizeY, 10, &F::size_y},
    {ids::kIdThickness, 10, &F::thickness},
    {ids::kIdMaterialType, 21, &F::material_type},
    {ids::kIdComments, 81, &F::comments},
};

constexpr NumberField kNumberFields[] = {
    {ids::kIdRequiredParts, &F::required_parts, false},
    {ids::kIdPartsPerSheet, &F::parts_per_sheet, false},
    {ids::kIdRequiredSheets, &F::required_sheets, false},
    {ids::kIdHours, &F::hours, true},
    {ids::kIdMinutes, &F::minutes, true},
    {ids::kIdSeconds, &F::seconds, true},
};

constexpr ListField kListFields[] = {
    {ids::kIdClampType, &F::clamp_type},
    {ids::kIdMultiPart, &F::multi_part},
    {ids::kIdUnit, &F::unit},
};

constexpr ToggleField kToggleFields[] = {
    {ids::kIdBlockDelete, &F::block_delete},
    {ids::kIdOptionalStop, &F::optional_stop},
    {ids::kIdReposition, &F::reposition},
    {ids::kIdOverride, &F::override_feed},
};

constexpr long kTimePartMax = 59;

}  // namespace

CEditSetupDlg::CEditSetupDlg(platform::FileSystem& files, const CDncConfig& config)
    : ui::Dialog(resources::Template(ids::kEditSetupTemplateId)),
      m_files(files),
      m_config(config),
      m_setup(files, config) {
  RegisterChangeHandlers();
}

void CEditSetupDlg::RegisterChangeHandlers() {
  for (const TextField& field : kTextFields) {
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
    OnNotify(field.id, ui::Notify::kClicked,
             [this, field] { m_fields.*field.member = !(m_fields.*field.member); });
  }
}

bool CEditSetupDlg::OnInitDialog() {
  for (const TextField& field : kTextFields) LimitText(field.id, field.limit);
  ShowFields();
  if (!m_setup.LoadForEdit(m_strProgramName)) {
    EndDialog(ui::IDCANCEL);
    return true;
  }
  m_fields = FieldsFromRecord(m_setup.Record());
  SetDlgItemText(ids::kIdProgramName, m_strProgramName);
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
  FieldsIntoRecord(m_fields, m_setup.Record());
  m_setup.Save(CSetupData::kFromRecord);
  if (!m_fields.comments.empty()) {
    InsertCommentLine(m_files, PcProgramPath(m_config, m_strProgramName), m_fields.comments);
  }
  EndDialog(ui::IDOK);
}

void RunEditSetup(platform::FileSystem& files, const CDncConfig& config,
                  const std::string& program_name) {
  CEditSetupDlg dialog(files, config);
  dialog.SetProgramName(program_name);
  dialog.DoModal();
}

}  // namespace tessaly
