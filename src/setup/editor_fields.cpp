/*
 * Copies a setup record into the values the editor shows and back again. Lengths travel as text,
 * the time estimate as hours, minutes and seconds, and one-letter settings as indexes or switches.
 * Loading and storing can change a record even without an edit, since letters outside the expected
 * pair and bytes behind a text's NUL are not carried through the fields.
 */
#include "setup/editor_fields.h"

#include "setup/units.h"

namespace tessaly {

namespace {

// "%-10.3f" of the length.
std::string LengthText(std::int32_t thousandths) {
  std::string text = ThousandthsToText(thousandths);
  // Pads only; a text already longer than ten characters is kept whole.
  if (text.size() < 10) text.append(10 - text.size(), ' ');
  return text;
}

char Toggle(bool on) { return on ? '1' : '0'; }

}  // namespace

SetupEditorFields FieldsFromRecord(const SetupRecord& record) {
  SetupEditorFields fields;
  fields.customer_name = record.customer_name.Get();
  fields.part_name = record.part_name.Get();
  fields.programmer_name = record.programmer_name.Get();
  fields.due_date = record.due_date.Get();
  fields.next_operation = record.next_operation.Get();
  fields.clamp_position_1 = LengthText(record.clamp_positions[0]);
  fields.clamp_position_2 = LengthText(record.clamp_positions[1]);
  fields.clamp_position_3 = LengthText(record.clamp_positions[2]);
  fields.clamp_position_4 = LengthText(record.clamp_positions[3]);
  fields.size_x = LengthText(record.size_x);
  fields.size_y = LengthText(record.size_y);
  fields.thickness = LengthText(record.thickness);
  fields.material_type = record.material_type.Get();
  fields.comments = record.comments.Get();
  fields.required_parts = record.required_parts;
  fields.parts_per_sheet = record.parts_per_sheet;
  fields.required_sheets = record.required_sheets;
  // 3725 seconds become 1 hour, 2 minutes and 5 seconds. Hours are not wrapped at a day: 90000
  // seconds show as 25.
  fields.hours = record.time_estimate / 3600;
  fields.minutes = record.time_estimate / 60 % 60;
  fields.seconds = record.time_estimate % 60;
  // Anything but 'L' selects index 1 and is therefore stored back as 'H'; the unit below works the
  // same way with 'I' and 'M'.
  fields.clamp_type = record.clamp_type == 'L' ? 0 : 1;
  // A setting outside '0' to '4' gives an index that selects nothing and is
  // stored back unchanged.
  fields.multi_part = record.multi_part - '0';
  fields.unit = record.unit == 'I' ? 0 : 1;
  // For the four switches any character except '0' means on, and on is stored as '1'.
  fields.block_delete = record.block_delete != '0';
  fields.optional_stop = record.optional_stop != '0';
  fields.reposition = record.reposition != '0';
  fields.override_feed = record.override_feed != '0';
  return fields;
}

void FieldsIntoRecord(const SetupEditorFields& fields, SetupRecord& record) {
  record.customer_name.Set(fields.customer_name);
  record.part_name.Set(fields.part_name);
  record.programmer_name.Set(fields.programmer_name);
  record.material_type.Set(fields.material_type);
  record.next_operation.Set(fields.next_operation);
  // The record keeps as much of the comment as its field holds.
  record.comments.Set(fields.comments);
  // Only an empty date is replaced, and the editor then shows 00/00/00 when the record is next
  // loaded.
  record.due_date.Set(fields.due_date.empty() ? "00/00/00" : fields.due_date);
  record.clamp_positions = {TextToThousandths(fields.clamp_position_1),
                            TextToThousandths(fields.clamp_position_2),
                            TextToThousandths(fields.clamp_position_3),
                            TextToThousandths(fields.clamp_position_4)};
  record.size_x = TextToThousandths(fields.size_x);
  record.size_y = TextToThousandths(fields.size_y);
  record.thickness = TextToThousandths(fields.thickness);
  record.block_delete = Toggle(fields.block_delete);
  record.optional_stop = Toggle(fields.optional_stop);
  record.reposition = Toggle(fields.reposition);
  record.override_feed = Toggle(fields.override_feed);
  record.clamp_type = fields.clamp_type != 0 ? 'H' : 'L';
  record.unit = fields.unit != 0 ? 'M' : 'I';
  record.multi_part = static_cast<char>('0' + fields.multi_part);
  record.required_parts = static_cast<std::int32_t>(fields.required_parts);
  record.parts_per_sheet = static_cast<std::int32_t>(fields.parts_per_sheet);
  record.required_sheets = static_cast<std::int32_t>(fields.required_sheets);
  // Minutes and seconds above 59 carry over: 1 hour 75 minutes is stored as 8100 and comes back as
  // 2 hours 15 minutes.
  record.time_estimate =
      static_cast<std::int32_t>(fields.hours * 3600 + fields.minutes * 60 + fields.seconds);
}

}  // namespace tessaly
