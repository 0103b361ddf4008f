/*
 * Runs one randomized transfer through the library against a simulated controller, then judges the
 * files left on both sides. A single generator, seeded from the run's seed and the operation's
 * index, is drawn from in a fixed order: operation, contents, fault, block size, and last the
 * overwrite answers given while the transfer runs. Adding or moving a draw therefore changes what
 * a known seed replays. Stage keeps the state before the transfer, Host answers dialogs and
 * collects error messages, and Line ties clock, port and controller together. RunOperation
 * installs these, runs the transfer, takes them out again and checks only then.
 */
#include "soak.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <vector>

#include "api/session.h"
#include "mail/mail_file.h"
#include "platform/clock.h"
#include "platform/faulty_file_system.h"
#include "platform/local_time.h"
#include "platform/memory_line.h"
#include "sim/controller.h"
#include "sim/directory_listing.h"
#include "sim/drivers.h"
#include "sim/store.h"
#include "support/schedule_texts.h"
#include "tessalydnc.h"
#include "tessalydnc_ids.h"

namespace tessaly::soak {

namespace {

// ---- Files -------------------------------------------------------------------

class Scratch {
 public:
  // mkdtemp writes the chosen name over the X's in place, so the pattern must be a modifiable
  // string. Without the directory nothing can run, hence the abort. The paths end in a slash
  // because callers append file names directly.
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessaly-soak-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern + "/";
    for (const char* dir : {"work/", "programs/", "store/", "jobs/"}) {
      std::filesystem::create_directory(root_ + dir);
    }
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  // A copy would remove the same tree a second time, perhaps while the other object still uses it.
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  std::string work() const { return root_ + "work/"; }
  std::string programs() const { return root_ + "programs/"; }
  std::string store() const { return root_ + "store/"; }
  std::string jobs() const { return root_ + "jobs/"; }

 private:
  std::string root_;
};

// A file that cannot be opened gives nullopt, an empty one an empty string. The checks rely on
// this: a missing file compares unequal to any expected text, even an empty one.
std::optional<std::string> Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates the parent directories first, because Scratch makes store/ but not the programs/
// directory below it.
void Write(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// ---- What the seed decides ---------------------------------------------------

using Rng = std::mt19937_64;

// Both ends are included, and low must not exceed high. The standard fixes the output of
// mt19937_64 but not how the distribution maps it, so a seed may replay differently with another
// standard library.
int Pick(Rng& rng, int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }
// With 70, the draws 1 to 70 of 100 give true; 0 would give false each time and 100 true.
bool Chance(Rng& rng, int percent) { return Pick(rng, 1, 100) <= percent; }

// Pads to four digits, so 50 becomes O0050 and sorting the names as text also sorts them by
// number. The buffer holds the letter, up to six digits and the terminator.
std::string Name(int number) {
  char name[8];
  std::snprintf(name, sizeof name, "O%04d", number);
  return name;
}

// A part program of a few blocks: its number line, then moves.
std::string Program(Rng& rng, const std::string& name) {
  // With no moves the program is this line alone, 14 bytes for a four-digit name and less than the
  // smallest block size of 16. With 120 moves of at most 21 bytes each it reaches 2534 bytes,
  // which spans several blocks even at 1020.
  std::string text = name + " (SOAK)\r\n";
  const int lines = Pick(rng, 0, 120);
  for (int i = 0; i < lines; ++i) {
    text += "G01 X" + std::to_string(Pick(rng, 0, 999)) + "." + std::to_string(Pick(rng, 0, 999)) +
            " Y" + std::to_string(Pick(rng, 0, 999)) + ".5\r\n";
  }
  return text;
}

// The sheets required of a schedule's first job, as its SR line says them.
std::string Sheets(Rng& rng) { return "SR" + std::to_string(Pick(rng, 0, 500)); }

// Printable characters as typed into one of the composer's fields.
std::string Typed(Rng& rng, int shortest, int longest) {
  // The length is drawn before the characters. The range 0x20 to 0x7E holds no CR or LF, so the
  // line breaks in a message are just those ComposedMail puts in.
  std::string text(static_cast<std::size_t>(Pick(rng, shortest, longest)), ' ');
  for (char& c : text) c = static_cast<char>(Pick(rng, 0x20, 0x7E));
  return text;
}

// A mail as the operator composes it: lines of up to 79 characters, the
// message's lines parted by CR LF as its field holds them.
MailFields ComposedMail(Rng& rng) {
  // The braces evaluate left to right, which fixes the order of the draws. The first three fields
  // get at least one character, while the message's first line may be empty.
  MailFields mail{Typed(rng, 1, 79), Typed(rng, 1, 79), Typed(rng, 1, 79), Typed(rng, 0, 79)};
  const int lines = Pick(rng, 2, 12);
  // Starts at 1 because the first line is already in the message. Twelve full lines make the
  // longest message: 12 * 79 characters plus 11 * 2 for the breaks, 970 bytes.
  for (int line = 1; line < lines; ++line) mail.message += "\r\n" + Typed(rng, 0, 79);
  return mail;
}

// The moment of sending, which the mail's header shows: fixed by the seed
// so that the mail's length, and with it the blocks, replay exactly.
platform::LocalDateTime Moment(Rng& rng) {
  // Days stop at 28 so that the date exists in every month, February included.
  return {{Pick(rng, 1990, 2030), Pick(rng, 1, 12), Pick(rng, 1, 28)},
          Pick(rng, 0, 23), Pick(rng, 0, 59), Pick(rng, 0, 59), 0};
}

enum class Operation {
  kSend, kReceiveDirectory, kReceivePrograms, kDeleteOne, kDeleteSeveral, kSendSchedule,
  kReceiveSchedule, kMail
};
// Must equal the number of enumerators above: RunOperation draws 0 to kOperationCount - 1 and
// casts it. Too small a count leaves the last operations undrawn, too large a one yields values
// with no name.
constexpr int kOperationCount = 8;

const char* OperationName(Operation operation) {
  switch (operation) {
    case Operation::kSend: return "send";
    case Operation::kReceiveDirectory: return "receive-directory";
    case Operation::kReceivePrograms: return "receive-programs";
    case Operation::kDeleteOne: return "delete-one";
    case Operation::kDeleteSeveral: return "delete-several";
    case Operation::kSendSchedule: return "send-schedule";
    case Operation::kReceiveSchedule: return "receive-schedule";
    case Operation::kMail: return "mail";
  }
  // Reached only by a value outside the enumeration. Having no default case lets the compiler warn
  // when a new operation has no name.
  return "";
}

// File faults fall on the PC's files, in the direction the PC uses them in
// that operation: it reads what it sends and writes what it receives. A
// mail's write fault falls on the composer's MAIL.DAT, the PC's only write.
enum class FileFault { kNone, kRead, kWrite };

// Only a mail draws from the generator here. The two deletes get kNone, which DrawFault turns into
// a fault on the line.
FileFault FileFaultFor(Rng& rng, Operation operation) {
  switch (operation) {
    case Operation::kSend:
    case Operation::kSendSchedule: return FileFault::kRead;
    case Operation::kReceivePrograms:
    case Operation::kReceiveDirectory:
    case Operation::kReceiveSchedule: return FileFault::kWrite;
    case Operation::kMail: return Chance(rng, 50) ? FileFault::kRead : FileFault::kWrite;
    default: return FileFault::kNone;
  }
}

// The last file call of the PC a fault may fall on.
int LastFileCall(Operation operation, FileFault file) {
  // A fault drawn beyond the calls a transfer makes stays pending and is reported as not fired.
  return operation == Operation::kMail && file == FileFault::kWrite ? 1 : 60;
}

// The last write to the line a fault may fall on. A mail is short: ENQ, its
// header, three blocks of 512 at most and EOT, and as many replies.
int LastLineWrite(Operation operation) { return operation == Operation::kMail ? 6 : 60; }

// At most one of controller, file and line_end is set; with none of them the operation runs
// undisturbed under the name "none".
struct Fault {
  std::string name = "none";
  std::optional<sim::Fault> controller;
  FileFault file = FileFault::kNone;
  std::optional<platform::End> line_end;  // whose write to the line fails
  // Which file call or line write fails, drawn from 1 up; unused for controller faults.
  int nth = 0;
};

// One roll from 0 to 99 picks the class: 0 to 14 no fault, 15 to 69 the controller, 70 to 84 a PC
// file, 85 to 99 a write to the line. For a delete, a roll of 75 finds no file to fail and goes on
// to the line, so deletes get line faults from 70 up.
Fault DrawFault(Rng& rng, Operation operation) {
  using sim::FaultKind;
  struct Kind {
    const char* name;
    FaultKind kind;
  };
  static const Kind kControllerFaults[] = {
      {"nak", FaultKind::kNakBlock},           {"refuse", FaultKind::kRefuseBlock},
      {"wrong-digit", FaultKind::kWrongDigit}, {"silence-on-block", FaultKind::kSilentOnBlock},
      {"no-answer", FaultKind::kNoAnswer},     {"no-block", FaultKind::kNoBlock},
      {"lost-del", FaultKind::kNoDelAfterEnq}, {"byte-after-enq", FaultKind::kByteAfterEnq},
      {"cut-block", FaultKind::kSilentInsideBlock}, {"no-check", FaultKind::kSilentBeforeCheck},
      {"bad-check", FaultKind::kWrongCheck},   {"etb-ending", FaultKind::kEtbEnding},
      {"byte-after-eot", FaultKind::kByteAfterEot},
  };
  Fault fault;
  const int roll = Pick(rng, 0, 99);
  if (roll < 15) return fault;
  if (roll < 70) {
    // Pick includes its upper end, so the last index is the size less one. Adding or reordering
    // table entries changes which fault a known seed draws.
    const Kind& kind = kControllerFaults[Pick(rng, 0, std::size(kControllerFaults) - 1)];
    fault.name = kind.name;
    // The braces evaluate left to right, so these four draws keep their order.
    fault.controller = sim::Fault{kind.kind, Pick(rng, -1, 3), Pick(rng, 0, 6),
                                  static_cast<std::uint8_t>(Pick(rng, 0, 255)), Pick(rng, 0, 3)};
    return fault;
  }
  fault.file = roll < 85 ? FileFaultFor(rng, operation) : FileFault::kNone;
  if (fault.file != FileFault::kNone) {
    fault.nth = Pick(rng, 1, LastFileCall(operation, fault.file));
    fault.name = fault.file == FileFault::kRead ? "file-read" : "file-write";
    return fault;
  }
  fault.nth = Pick(rng, 1, LastLineWrite(operation));
  fault.line_end = Chance(rng, 50) ? platform::End::kPc : platform::End::kFar;
  fault.name = *fault.line_end == platform::End::kPc ? "line-write-pc" : "line-write-controller";
  return fault;
}

// ---- The host: answers from the seed, error messages recorded ---------------

struct Host {
  // Borrowed from RunOperation, which must set it before the transfer: OnBox draws its overwrite
  // answers from it.
  Rng* rng = nullptr;
  // Texts of the boxes that offer only OK. RunOperation takes the operation as failed when there
  // is at least one.
  std::vector<std::string> errors;
  std::map<std::string, bool> overwrite;  // program name -> answered Yes
  std::vector<int> select;                // lines to mark in a selection
  std::vector<std::string> selected;      // the programs of those lines, in order
  std::string number;                     // for the number dialog
  MailFields mail;                        // for the composer
  std::string surprise;                   // what the library asked that it should not

  // Static, with the Host passed as context, so that it can be installed as a plain function
  // pointer. A box with only an OK button counts as an error message; of the questions, only the
  // overwrite one is drawn, and the others get Yes.
  static int OnBox(void* context, const char* text, unsigned type) {
    auto* host = static_cast<Host*>(context);
    if ((type & DNC_MB_TYPEMASK) == DNC_MB_OK) {
      host->errors.emplace_back(text);
      return DNC_IDOK;
    }
    // A delete, or a schedule to replace.
    if (DncMessageBoxQuestion() != DNC_QUESTION_OVERWRITE_PROGRAM) return DNC_IDYES;
    // The programs are received in the order they were marked, each
    // recorded when it ended: the one asked about is the next.
    const auto asked = static_cast<std::size_t>(DncResultProgramCount());
    // The count of finished programs serves as an index: with O0050 and O0121 marked and one
    // recorded, the question is about O0121. An index past the end means a question nobody should
    // have asked. It is answered No, and the surprise then replaces the result of the checks.
    if (asked >= host->selected.size()) {
      host->surprise = "asked to overwrite a program that was not marked";
      return DNC_IDNO;
    }
    const bool yes = Chance(*host->rng, 70);
    // CheckReceivedPrograms reads this back: after a No, or with no entry at all, the PC's copy
    // must be unchanged.
    host->overwrite[host->selected[asked]] = yes;
    return yes ? DNC_IDYES : DNC_IDNO;
  }
  // Stands in for the operator: on event 0 it fills in the fields the template needs and only then
  // clicks OK. The other events are ignored.
  static void OnDialog(void* context, DncWindow* window, int event) {
    auto* host = static_cast<Host*>(context);
    const int id = DncWindowTemplate(window);
    if (event != 0) return;
    if (id == DNC_TEMPLATE_PROGRAM_NUMBER) {
      DncSetItemText(window, DNC_ID_PROGRAM_NUMBER, host->number.c_str());
      DncClick(window, DNC_IDOK);
    } else if (id == DNC_TEMPLATE_DIRECTORY_SELECT) {
      // Lines count from 0 and are the indices Prepare gave the sorted names.
      for (int line : host->select) DncSelectLine(window, DNC_ID_PROGRAM_LIST, line);
      DncClick(window, DNC_IDOK);
    } else if (id == DNC_TEMPLATE_JOB_FILE) {
      // The same field of Host serves both number dialogs: Prepare sets the digits of a program
      // name, such as 0050, and PrepareSchedule a plain number, such as 7.
      DncSetItemText(window, 1071, host->number.c_str());
      DncClick(window, DNC_IDOK);
    } else if (id == DNC_TEMPLATE_MAIL) {
      // Only the first pair names its type; the braces after it are converted to that type.
      for (const auto& [item, text] : {std::pair{DNC_ID_MAIL_FROM, &host->mail.from}, {DNC_ID_MAIL_TO, &host->mail.to},
                                       {DNC_ID_MAIL_SUBJECT, &host->mail.subject},
                                       {DNC_ID_MAIL_MESSAGE, &host->mail.message}}) {
        DncSetItemText(window, item, text->c_str());
      }
      DncClick(window, DNC_IDOK);
    } else if (id == DNC_TEMPLATE_DIRECTORY_VIEW || id == DNC_TEMPLATE_JOB_SCHEDULE) {
      DncClick(window, DNC_IDOK);
    }
  }
};

// ---- One operation -------------------------------------------------------------

// A simulated controller on an in-memory line, with the library's port on
// its other end.
class Line {
 public:
  // The clock goes in first, then the controller on the far end, then the driver that refers to
  // clock, line and controller. The opener comes last, so the library cannot get the near end
  // before there is a controller on the other.
  Line(sim::Options options, const std::string& store) {
    platform::InstallClock(&clock_);
    far_ = line_->OpenEnd(platform::End::kFar);
    controller_ = std::make_unique<sim::Controller>(*far_, std::move(options), store);
    driver_ = std::make_unique<sim::ManualClockDriver>(clock_, *line_, *controller_);
    // Any port name opens the same line. The lambda holds its own share of it, so the line lives
    // at least as long as the opener is installed.
    platform::InstallPortOpener(
        [line = line_](const std::string&) { return line->OpenEnd(platform::End::kPc); });
  }
  // The port is closed first, while line, controller and clock still exist. The driver goes before
  // the controller it was given, and the clock is uninstalled before the member behind that
  // pointer is destroyed.
  ~Line() {
    fCloseComm();
    platform::InstallPortOpener({});
    driver_.reset();
    controller_.reset();
    platform::InstallClock(nullptr);
  }
  // The installed clock pointer and the driver refer to this object's own members, so it must stay
  // where it was built.
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;

  platform::MemoryLine& line() { return *line_; }

 private:
  // Each operation starts at time 0, so no timing carries over from the one before. Members are
  // destroyed in reverse order, which keeps the clock and the line alive longer than what is built
  // on them.
  platform::ManualClock clock_{0};
  std::shared_ptr<platform::MemoryLine> line_ = platform::MemoryLine::Create();
  std::unique_ptr<platform::SerialPort> far_;
  std::unique_ptr<sim::Controller> controller_;
  std::unique_ptr<sim::ManualClockDriver> driver_;
};

// The state before the transfer, which the checks compare with what is found afterwards. Prepare
// and PrepareSchedule fill it by position, so a new field or another order must be followed in
// their initializers.
struct Stage {
  Operation operation;
  std::map<std::string, std::string> store;   // programs on the controller before
  std::map<std::string, std::string> local;   // programs on the PC before
  std::string sent;                           // the program sent (send only)
  std::set<std::string> chosen;               // programs marked or numbered
  std::string schedule;                       // the job schedule's name
  std::optional<std::string> former_record;   // its .SKD file before
  std::optional<platform::LocalDateTime> moment;  // the time a mail is sent
};

Stage PrepareSchedule(Rng& rng, Operation operation, Host& host) {
  Stage stage{operation, {}, {}, {}, {}, {}, {}, {}};
  const int number = Pick(rng, 1, 99);
  // The letter of the program name is replaced: 7 gives O0007 and so J0007, while the dialog is
  // given just 7.
  stage.schedule = "J" + Name(number).substr(1);
  host.number = std::to_string(number);
  // A send needs a record on the PC to send, so it has one each time and makes no draw. A receive
  // has one in 40 of 100 cases, which covers both a new schedule and one to replace.
  if (operation == Operation::kSendSchedule || Chance(rng, 40)) {
    stage.former_record = test::Record(stage.schedule, Sheets(rng));
  }
  if (operation == Operation::kReceiveSchedule) {
    // This key is no program name: RunOperation recognizes it and writes the file to the store
    // itself instead of its programs directory.
    stage.store["schedule.dat"] = test::ScheduleText(stage.schedule, Sheets(rng));
  }
  return stage;
}

Stage Prepare(Rng& rng, Operation operation, Host& host) {
  if (operation == Operation::kSendSchedule || operation == Operation::kReceiveSchedule) {
    return PrepareSchedule(rng, operation, host);
  }
  if (operation == Operation::kMail) {
    host.mail = ComposedMail(rng);
    return Stage{operation, {}, {}, {}, {}, {}, {}, Moment(rng)};
  }
  Stage stage{operation, {}, {}, {}, {}, {}, {}, {}};
  // Only the directory transfer may meet an empty controller. The others need at least one
  // program, since names.front() is used below.
  const int count = Pick(rng, operation == Operation::kReceiveDirectory ? 0 : 1, 3);
  std::vector<std::string> names;
  // The loop index becomes the last digit, so names cannot collide even when the draws do: 5, 5
  // and 12 give O0050, O0051 and O0122.
  for (int i = 0; i < count; ++i) names.push_back(Name(Pick(rng, 1, 40) * 10 + i));
  // Sorted so that an index here can stand for a line in the selection list; marks and names match
  // only while the list has the same order.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) stage.store[name] = Program(rng, name);
  if (operation == Operation::kSend) {
    stage.sent = names.front();
    // Drawn anew under the same name, so the PC's text is generally not the one already on the
    // controller. Half the time the latter is erased, which makes the send a new program instead
    // of a replacement.
    stage.local[stage.sent] = Program(rng, stage.sent);
    if (Chance(rng, 50)) stage.store.erase(stage.sent);
  }
  for (std::size_t line = 0; line < names.size(); ++line) {
    // The first line is marked without a draw, so a selection is not empty. select, selected and
    // chosen are filled together and must agree: OnBox relies on the order of selected, the checks
    // on chosen.
    if (line == 0 || Chance(rng, 50)) {
      host.select.push_back(static_cast<int>(line));
      host.selected.push_back(names[line]);
      stage.chosen.insert(names[line]);
    }
    if (operation == Operation::kReceivePrograms && Chance(rng, 40)) {
      // A copy already on the PC is what makes the overwrite answer matter in
      // CheckReceivedPrograms.
      stage.local[names[line]] = Program(rng, names[line]);
    }
  }
  // Replaces the marks from the loop with the one program typed into the number dialog, without
  // its letter: 0050 for O0050.
  if (operation == Operation::kDeleteOne) {
    stage.chosen = {names.front()};
    host.number = names.front().substr(1);
  }
  return stage;
}

// No result is taken from these calls. The outcome is read from the messages Host collected and
// from the files, and the choices reach the library through Host's dialogs.
void Run(const Stage& stage) {
  switch (stage.operation) {
    case Operation::kSend: SendProgramAndSetup(stage.sent.c_str()); break;
    case Operation::kReceiveDirectory: ReceiveDirectory(nullptr); break;
    case Operation::kReceivePrograms: ReceiveProgramAndSetup(); break;
    case Operation::kDeleteOne: DeleteSingleProgramAndSetup(); break;
    case Operation::kDeleteSeveral: DeleteMutiProgramsAndSetup(); break;
    case Operation::kSendSchedule: SendJobSchedule(); break;
    case Operation::kReceiveSchedule: ReceiveJobSchedule(); break;
    case Operation::kMail: Mail(); break;
  }
}

// A tilde in the name marks a temporary file. On false, name may still hold the last ordinary file
// seen, so it is to be used only on true.
bool LeftTemporaryFile(const std::string& directory, std::string& name) {
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    name = entry.path().filename().string();
    if (name.find('~') != std::string::npos) return true;
  }
  return false;
}

// Without an error message the controller must hold the PC's text exactly. After one it may hold
// either that or its former state, where a program that was not there before must still be absent;
// a partial text matches neither.
std::string CheckSend(const Stage& stage, const Scratch& scratch, bool failed) {
  const std::optional<std::string> stored = Read(scratch.store() + "programs/" + stage.sent);
  const std::string& source = stage.local.at(stage.sent);
  if (!failed) return stored == source ? "" : "no message, yet the controller's copy differs";
  const auto before = stage.store.find(stage.sent);
  const bool former = before == stage.store.end() ? !stored : stored == before->second;
  return stored == source || former ? "" : "the controller holds a cut program";
}

// Goes through what the controller offered, marked or not, because programs nobody asked for must
// stay as they were on the PC.
std::string CheckReceivedPrograms(const Stage& stage, const Scratch& scratch, const Host& host,
                                  bool failed) {
  for (const auto& [name, source] : stage.store) {
    const std::optional<std::string> now = Read(scratch.programs() + name);
    const auto local = stage.local.find(name);
    const std::optional<std::string> former =
        local == stage.local.end() ? std::nullopt : std::optional(local->second);
    const auto answer = host.overwrite.find(name);
    // Wanted means marked, and either new to the PC or answered Yes. If an error ended the
    // transfer before the question, there is no answer, and the former copy must still be there.
    const bool wanted = stage.chosen.contains(name) &&
                        (!former || (answer != host.overwrite.end() && answer->second));
    // Holds after an error message too: old or new, but nothing between. Both sides are optionals,
    // so a file absent before and after counts as unchanged.
    if (now != former && now != source) return name + " is cut or foreign";
    if (!wanted && now != former) return name + " changed though it was not to be received";
    if (!failed && wanted && now != source) return "no message, yet " + name + " differs";
  }
  std::string name;
  if (LeftTemporaryFile(scratch.programs(), name)) return "a temporary file was left: " + name;
  return "";
}

// The expected text is built from the store with the options the controller ran with, so the
// listing must match byte for byte. After an error message nothing is required of CNCDIR.DAT.
std::string CheckDirectory(const Scratch& scratch, const sim::Options& options, bool failed) {
  if (failed) return "";
  const std::string listing = sim::DirectoryListing(sim::Store(scratch.store()).Programs(), options);
  return Read(scratch.work() + "CNCDIR.DAT") == listing ? "" : "no message, yet CNCDIR.DAT differs";
}

// After an error message a chosen program may be gone or still there, since several are deleted
// one by one. A program not chosen must remain in either case.
std::string CheckDeleted(const Stage& stage, const Scratch& scratch, bool failed) {
  for (const auto& [name, source] : stage.store) {
    const bool present = std::filesystem::exists(scratch.store() + "programs/" + name);
    if (!failed && stage.chosen.contains(name) && present) return "no message, yet " + name + " stays";
    if (!stage.chosen.contains(name) && !present) return name + " went though it was not chosen";
  }
  return "";
}

// The bytes a file gives when read in text mode: each CR LF on disk as LF,
// a lone CR as itself.
std::string AsReadInTextMode(const std::string& bytes) {
  // Drops a CR only when an LF follows, testing for the end before looking ahead. CR CR LF becomes
  // CR LF: the first CR is followed by another CR and stays, the second goes.
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r' || i + 1 == bytes.size() || bytes[i + 1] != '\n') text += bytes[i];
  }
  return text;
}

// The controller takes an exchange file sent as its own, as the file reads
// in text mode; a failed send leaves nothing there or the whole of it.
std::string CheckSentText(const std::optional<std::string>& stored, const std::string& exported,
                          const std::string& what, bool failed) {
  // A missing exchange file counts as empty text. After an error message the controller may then
  // hold nothing, or an empty file, but no other content.
  const std::string sent = AsReadInTextMode(Read(exported).value_or(""));
  if (!failed) return stored == sent ? "" : "no message, yet the controller's " + what + " differs";
  return !stored || stored == sent ? "" : "the controller holds a cut " + what;
}

std::string CheckSentSchedule(const Scratch& scratch, bool failed) {
  return CheckSentText(Read(scratch.store() + "schedule.dat"), scratch.work() + "SCHEDULE.DAT",
                       "schedule", failed);
}

// One mail at most, as MAIL.DAT reads, ending in the message as typed (a
// CR LF typed is CR CR LF in MAIL.DAT, and CR LF again on the line).
std::string CheckSentMail(const Host& host, const Scratch& scratch, bool failed) {
  // The iterator throws if the mail directory does not exist, so it must be there even when no
  // mail arrived. The store is fresh for each operation, so a single mail is expected as 0001.txt.
  const auto mails = std::distance(std::filesystem::directory_iterator(scratch.store() + "mail"),
                                   std::filesystem::directory_iterator());
  if (mails > 1) return "the controller holds " + std::to_string(mails) + " mails";
  const std::optional<std::string> stored = Read(scratch.store() + "mail/0001.txt");
  const std::string broken = CheckSentText(stored, scratch.work() + "MAIL.DAT", "mail", failed);
  // Nothing stored gets this far only after an error message; without one, CheckSentText has
  // already objected.
  if (!broken.empty() || !stored) return broken;
  // Compares with the typed text itself, which would show a message spoiled in MAIL.DAT and then
  // sent faithfully.
  return stored->ends_with(host.mail.message) ? "" : "the mail's message is not the one typed";
}

// A record that differs from the former one must have the full fixed size, with or without an
// error message; its contents are not compared. Temporary files are looked for first, in both
// cases as well.
std::string CheckReceivedSchedule(const Stage& stage, const Scratch& scratch, bool failed) {
  const std::optional<std::string> now = Read(scratch.jobs() + stage.schedule + ".SKD");
  std::string name;
  if (LeftTemporaryFile(scratch.jobs(), name)) return "a temporary file was left: " + name;
  if (now && now != stage.former_record && now->size() != test::kScheduleRecordBytes) {
    return stage.schedule + ".SKD is cut";
  }
  if (!failed && !now) return "no message, yet " + stage.schedule + ".SKD is missing";
  return "";
}

// An empty string means the invariants held. The default takes both deletes, so a new operation
// needs a case of its own or it is judged as a delete.
std::string Check(const Stage& stage, const Scratch& scratch, const Host& host,
                  const sim::Options& options, bool failed) {
  switch (stage.operation) {
    case Operation::kSend: return CheckSend(stage, scratch, failed);
    case Operation::kReceiveDirectory: return CheckDirectory(scratch, options, failed);
    case Operation::kReceivePrograms: return CheckReceivedPrograms(stage, scratch, host, failed);
    case Operation::kSendSchedule: return CheckSentSchedule(scratch, failed);
    case Operation::kReceiveSchedule: return CheckReceivedSchedule(stage, scratch, failed);
    case Operation::kMail: return CheckSentMail(host, scratch, failed);
    default: return CheckDeleted(stage, scratch, failed);
  }
}

}  // namespace

OperationReport RunOperation(std::uint64_t seed, long index) {
  // seed_seq works on 32-bit words, so the seed goes in as two halves; of the index the low 32
  // bits count. Because each index gets its own generator, a replay can start at any operation
  // without running the earlier ones.
  std::seed_seq mix{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32),
                    static_cast<std::uint32_t>(index)};
  Rng rng(mix);
  const auto operation = static_cast<Operation>(Pick(rng, 0, kOperationCount - 1));
  Host host;
  host.rng = &rng;
  const Stage stage = Prepare(rng, operation, host);
  const Fault fault = DrawFault(rng, operation);
  static const std::size_t kBlockSizes[] = {16, 64, 256, 512, 1020};
  sim::Options options;
  options.block_size = kBlockSizes[Pick(rng, 0, 4)];
  options.keep_log = false;
  // Nothing asks later whether a controller fault came, so fault_fired keeps its default of true
  // for it.
  if (fault.controller) options.faults = {*fault.controller};

  Scratch scratch;
  for (const auto& [name, text] : stage.store) {
    Write(scratch.store() + (name == "schedule.dat" ? "" : "programs/") + name, text);
  }
  if (stage.former_record) Write(scratch.jobs() + stage.schedule + ".SKD", *stage.former_record);
  for (const auto& [name, text] : stage.local) Write(scratch.programs() + name, text);
  OperationReport report;
  report.operation = OperationName(operation);
  report.fault = fault.name;
  {
    // The block ends before the checks, so the port is closed and the controller gone by the time
    // the files are read. Host and Scratch are declared outside it because the library and the
    // controller use them until then.
    Line line(options, scratch.store());
    if (stage.moment) platform::InstallFixedTime(stage.moment);
    DncSetWorkingDirectory(scratch.work().c_str());
    SetupConfig(scratch.jobs().c_str(), scratch.programs().c_str(), "", 1, 0, 0, 0);
    DncSetAutomation(&Host::OnBox, &Host::OnDialog, nullptr, &host);
    fOpenComm("SIM", 7, 4, 0, 1);
    // Wraps the session's own file access. The port is already open and the directories set, so
    // the fault set below counts from the transfer itself, not from the preparations.
    platform::FaultyFileSystem files(TheSession().MachineFiles());
    TheSession().UseFiles(&files);
    if (fault.file == FileFault::kRead) files.FailCall(platform::FileCall::kRead, fault.nth);
    if (fault.file == FileFault::kWrite) files.FailCall(platform::FileCall::kWrite, fault.nth);
    if (fault.line_end) line.line().FailWriteFrom(*fault.line_end, fault.nth);
    Run(stage);
    // Asked while the wrapper and the line still exist. At most one of the two conditions holds,
    // and without a file or line fault the default stays.
    if (fault.file != FileFault::kNone) report.fault_fired = !files.FaultPending();
    if (fault.line_end) report.fault_fired = !line.line().WriteFaultPending(*fault.line_end);
    // The session was given the address of a local object, so it must let go of it before the
    // block ends. The automation callbacks and the fixed time go too, so that nothing reaches the
    // next operation.
    TheSession().UseFiles(nullptr);
    DncSetAutomation(nullptr, nullptr, nullptr, nullptr);
    platform::InstallFixedTime(std::nullopt);
  }
  report.failed = !host.errors.empty();
  // An unexpected question outranks the file checks, which are then not run.
  report.broken =
      host.surprise.empty() ? Check(stage, scratch, host, options, report.failed) : host.surprise;
  return report;
}

}  // namespace tessaly::soak
