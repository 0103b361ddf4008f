// Shared ground for the job schedule tests: a job schedule directory and a
// working directory of their own, a fixed date, the manual clock, a record
// laid out by hand, and an operator that works the dialogs as a person
// would (through queued input) and records every message box.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/dnc_config.h"
#include "platform/clock.h"
#include "platform/faulty_file_system.h"
#include "platform/local_time.h"
#include "platform/ui/automation.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

namespace tessaly::schedule_test {

using Bytes = std::string;

// Slot offsets, spelled out here rather than taken from the library.
inline constexpr std::size_t kJobSlotOffsets[] = {0, 6, 14, 18, 26, 34, 38, 48, 58};
inline constexpr std::size_t kJobSlotWidths[] = {6, 8, 4, 8, 8, 4, 10, 10, 4};
inline std::size_t JobAt(int job) { return 12 + 62 * static_cast<std::size_t>(job - 1); }

// `text` NUL-padded into its slot of `record`.
inline void Place(Bytes& record, std::size_t offset, std::size_t width, std::string_view text) {
  for (std::size_t i = 0; i < width; ++i) record.at(offset + i) = i < text.size() ? text[i] : '\0';
}

// The default record of schedule `name`, both dates `date`.
inline Bytes DefaultRecord(std::string_view name, std::string_view date) {
  Bytes record(1166, '\0');
  Place(record, 0, 12, "SN" + std::string(name));
  const char* defaults[] = {nullptr, "PNO0000", "JP0", "SR0", "SD0", "SF0", "TE0", "TA0", "JS0"};
  for (int job = 1; job <= 18; ++job) {
    Place(record, JobAt(job), 6, "JN" + std::to_string(job));
    for (int slot = 1; slot < 9; ++slot) {
      Place(record, JobAt(job) + kJobSlotOffsets[slot], kJobSlotWidths[slot], defaults[slot]);
    }
  }
  Place(record, 1128, 10, "ST0");
  Place(record, 1138, 14, "ED" + std::string(date));
  Place(record, 1152, 14, "CD" + std::string(date));
  return record;
}

// Job `job`'s slot `slot` (0 JN ... 8 JS) of a record.
inline void PlaceJobSlot(Bytes& record, int job, int slot, std::string_view text) {
  Place(record, JobAt(job) + kJobSlotOffsets[slot], kJobSlotWidths[slot], text);
}

struct ShownBox {
  std::string text;
  unsigned type;
};

// Works the dialogs: for each template, the actions for its next openings
// and idle turns, taken in order; message boxes answered from a queue (OK
// once it is empty); file requests answered with one path, or cancelled.
class Operator : public ui::AutomationDriver {
 public:
  using Action = std::function<void(ui::Dialog&)>;

  Operator() { ui::InstallDriver(this); }
  ~Operator() override { ui::InstallDriver(nullptr); }
  Operator(const Operator&) = delete;
  Operator& operator=(const Operator&) = delete;

  void OnOpen(int template_id, Action action) { opens_[template_id].push_back(std::move(action)); }
  void OnIdle(int template_id, Action action) { idles_[template_id].push_back(std::move(action)); }
  void Answer(int button) { answers_.push_back(button); }
  void PickFile(std::string path) { file_ = std::move(path); }

  std::vector<ShownBox> boxes;
  std::vector<int> opened;
  std::vector<std::pair<std::string, std::string>> file_requests;  // directory, pattern

  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const ShownBox& box : boxes) texts.push_back(box.text);
    return texts;
  }

  int OnMessageBox(std::string_view text, unsigned type, int /*question*/) override {
    boxes.push_back({std::string(text), type});
    if (answers_.empty()) return ui::IDOK;
    const int answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  void OnDialog(ui::Dialog& dialog, int event) override {
    if (event == static_cast<int>(ui::DialogEvent::kOpened)) opened.push_back(dialog.TemplateId());
    auto& queue = event == static_cast<int>(ui::DialogEvent::kOpened) ? opens_ : idles_;
    auto actions = queue.find(dialog.TemplateId());
    if (actions == queue.end() || actions->second.empty()) return;
    Action action = std::move(actions->second.front());
    actions->second.pop_front();
    action(dialog);
  }
  bool OnFileOpen(std::string_view directory, std::string_view pattern,
                  std::string& chosen) override {
    file_requests.emplace_back(directory, pattern);
    if (!file_) return false;
    chosen = *file_;
    return true;
  }

 private:
  std::map<int, std::deque<Action>> opens_;
  std::map<int, std::deque<Action>> idles_;
  std::deque<int> answers_;
  std::optional<std::string> file_;
};

inline std::string Item(const ui::Dialog& dialog, int id) {
  const ui::Control* control = dialog.Find(id);
  return control == nullptr ? "<none>" : control->text;
}

inline std::vector<std::string> Lines(const ui::Dialog& dialog, int id) {
  const ui::Control* control = dialog.Find(id);
  return control == nullptr ? std::vector<std::string>{} : control->lines;
}

class ScheduleFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::InstallClock(&clock_);
    SetDate(1997, 4, 9);
    config_.SetupConfig(jobs_.path(), "", "", 1, 0, 0, 0);
  }
  void TearDown() override {
    platform::InstallFixedDate(std::nullopt);
    platform::InstallClock(nullptr);
  }

  static void SetDate(int year, int month, int day) {
    platform::InstallFixedDate(platform::LocalDate{year, month, day});
  }

  // The names in the job schedule directory, sorted.
  std::vector<std::string> JobFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(jobs_.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  platform::ManualClock clock_{1000};
  test_support::TempDir jobs_;
  test_support::TempDir work_;
  CDncConfig config_;
  test::TestFiles test_files_;
  // What the schedule code under test is handed.
  platform::FaultyFileSystem& files_ = test_files_.files;
};

}  // namespace tessaly::schedule_test
