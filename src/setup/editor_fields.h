// What the setup editor shows of a setup record, one member per field, and
// the two conversions between the record and these fields.
#pragma once

#include <string>

#include "setup/setup_record.h"

namespace tessaly {

struct SetupEditorFields {
  std::string customer_name;
  std::string part_name;
  std::string programmer_name;
  std::string due_date = "  /  /    ";
  std::string next_operation;
  // Lengths as the user types them: decimal text in the record's unit.
  std::string clamp_position_1;
  std::string clamp_position_2;
  std::string clamp_position_3;
  std::string clamp_position_4;
  std::string size_x;
  std::string size_y;
  std::string thickness;
  std::string material_type;
  std::string comments;
  // -1 when the field's text is no integer.
  long required_parts = 0;
  long parts_per_sheet = 0;
  long required_sheets = 0;
  long hours = 0;
  long minutes = 0;
  long seconds = 0;
  // List indices: 0 is the first item, -1 nothing selected.
  int clamp_type = -1;  // Light, Heavy
  int multi_part = -1;  // None, First, Others, All, Fourth
  int unit = -1;        // Inch, Metric
  bool block_delete = false;
  bool optional_stop = false;
  bool reposition = false;
  bool override_feed = false;
};

SetupEditorFields FieldsFromRecord(const SetupRecord& record);
// Puts the fields into `record`; its program name and counts stay.
void FieldsIntoRecord(const SetupEditorFields& fields, SetupRecord& record);

}  // namespace tessaly
