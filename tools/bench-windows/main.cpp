// bench-windows: what a transfer costs with the communication dialog on
// screen. Sends a program of 100 blocks to the simulated controller on a
// paced pseudo-terminal through the library's own windows, watches the
// window's block counter, and prints the processor time of the whole run
// (library, windows and simulator) against the time it took. The controller
// sends at BAUD and takes each block as late as it would have arrived at
// that rate, so the transfer lasts as long as on a real line.
#include <sys/resource.h>

#include <wx/app.h>
#include <wx/control.h>
#include <wx/init.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../tessaly-dnc/simulated_line.h"
#include "tessalydnc.h"
#include "tessalydnc_ids.h"

namespace {

constexpr int kBlocks = 100;
constexpr int kBlockBytes = 512;

// A program whose text fills 99 blocks and part of the 100th.
std::string ProgramText() {
  std::string text = "O0100 (BENCHMARK)\n";
  for (int line = 1; text.size() < (kBlocks - 1) * kBlockBytes + 100; ++line) {
    text += 'N';
    text += std::to_string(line) + " G01 X10.000 Y20.000\n";
  }
  text.resize((kBlocks - 1) * kBlockBytes + 100);
  text.back() = '\n';
  return text;
}

// Looks for the communication window now and then; once found, reads its
// block counter each time the counter is painted on the screen.
class CounterWatch final : public wxTimer {
 public:
  void Notify() override {
    for (wxWindow* window : wxTopLevelWindows) {
      auto* top = dynamic_cast<wxTopLevelWindow*>(window);
      if (top == nullptr || !top->IsShown()) continue;
      // The communication dialog is the one window with its block counter.
      auto* counter = dynamic_cast<wxControl*>(top->FindWindow(DNC_ID_COMM_COUNTER));
      if (counter == nullptr || counter == watched_) continue;
      watched_ = counter;
      counter->Bind(wxEVT_PAINT, [this, counter](wxPaintEvent& event) {
        highest = std::max(highest, std::atoi(counter->GetLabelText().utf8_string().c_str()));
        event.Skip();
      });
    }
  }
  int highest = 0;

 private:
  wxControl* watched_ = nullptr;
};

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  const int pace = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9600;
  const auto work = std::filesystem::temp_directory_path() / "tessaly-bench-windows";
  std::filesystem::remove_all(work);
  std::filesystem::create_directories(work / "store");
  std::ofstream(work / "O0100.NC", std::ios::binary) << ProgramText();

  const auto wall_start = std::chrono::steady_clock::now();
  const double cpu_start = CpuSeconds();
  // This program is a wxWidgets program itself: the library's windows share
  // its application object, and its timer runs in the library's loops.
  wxApp::SetInstance(new wxApp());
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "bench-windows: no display\n");
    return 1;
  }
  tessaly::sim::Options sim;
  sim.pace_baud = pace;
  // The simulator sleeps this long each time it wakes, about twice a block
  // (for the block, and for its reply going out byte by byte): 100 blocks
  // then take about as long as at that rate.
  const tessaly::platform::Millis block_ms = kBlockBytes * 10 * 1000 / pace / 2;
  auto line = tessaly::host::SimulatedLine::Start((work / "store/").string(), sim, block_ms);
  if (line == nullptr) return 1;
  const std::string dir = work.string() + "/";
  SetupConfig(dir.c_str(), dir.c_str(), "NC", 1, 0, 0, 0);
  if (fOpenComm(line->PortPath().c_str(), 7, 4, 0, 0) != 1) return 1;
  CounterWatch watch;
  watch.Start(100);
  SendProgramAndSetup("O0100");
  watch.Stop();
  fCloseComm();
  line.reset();
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  const double cpu = CpuSeconds() - cpu_start;
  std::printf("block counter in the window reached %d (of %d blocks)\n", watch.highest, kBlocks);
  std::printf("wall %.2f s, cpu %.3f s: %.2f%% of one core (controller paced at %d baud)\n", wall,
              cpu, 100 * cpu / wall, pace);
  std::filesystem::remove_all(work);
  wxEntryCleanup();
  return watch.highest == kBlocks ? 0 : 1;
}
