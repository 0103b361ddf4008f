#include "link/serial.h"

#include "config/error_table.h"
#include "platform/ui/message_box.h"
#include "platform/ui/windows.h"

namespace tessaly {

std::unique_ptr<platform::SerialPort> g_hComm;

namespace {

constexpr int kTransmitQueueFull = 44;
constexpr int kReceiveQueueOverflow = 45;

// The port reports its conditions as one error word; an error is raised only
// when its condition is the one and only condition reported.
bool OnlyReceiveOverflow(const platform::PortStatus& status) {
  return status.receive_overflow && !status.transmit_full;
}

bool OnlyTransmitFull(const platform::PortStatus& status) {
  return status.transmit_full && !status.receive_overflow;
}

std::size_t Held(const platform::PortStatus& status, platform::Queue queue) {
  return queue == platform::Queue::kInput ? status.input_queued : status.output_queued;
}

// 1 when the purge failed, else 0.
int PurgeResult(platform::Queue queue) { return g_hComm->Purge(queue) ? 0 : 1; }

// Writes what the line takes now; -1 after the message for a failed write.
int WriteNow(const std::uint8_t* buffer, std::size_t length) {
  const long written = g_hComm ? g_hComm->WriteSome(buffer, length) : -1;
  if (written >= 0) return static_cast<int>(written);
  if (!SerialLineHungUp()) ui::MessageBox("WriteFile fails in fXmitBuffer", 0, ui::kUnnumberedError);
  return -1;
}

}  // namespace

int SerialWriteByte(int byte, platform::Millis timeout_ms) {
  if (!g_hComm) return -1;
  const auto low = static_cast<std::uint8_t>(byte & 0xFF);
  const long written = g_hComm->Write(&low, 1, platform::Scaled(timeout_ms));
  if (written < 0) return -1;
  return written == 1 ? 0 : 1;
}

int SerialReadByte() {
  if (!g_hComm) return -1;
  const int byte = g_hComm->ReadByte();
  if (byte >= 0) return byte;
  if (g_hComm->CountsOverruns() && OnlyReceiveOverflow(g_hComm->TakeStatus())) {
    ReportError(kReceiveQueueOverflow);
  }
  return -1;
}

int fXmitBuffer(const std::uint8_t* buffer, std::size_t length) {
  if (g_hComm && OnlyTransmitFull(g_hComm->TakeStatus())) ReportError(kTransmitQueueFull);
  return WriteNow(buffer, length);
}

int SerialWriteMore(const std::uint8_t* buffer, std::size_t length) {
  return WriteNow(buffer, length);
}

void SerialSetReadThreshold(std::size_t bytes) {
  if (g_hComm) g_hComm->SetReadThreshold(bytes);
}

bool SerialLineHungUp() { return g_hComm && g_hComm->HungUp(); }

int PurgeQueue(int input) {
  if (!g_hComm) return 0;
  const platform::Queue queue = input != 0 ? platform::Queue::kInput : platform::Queue::kOutput;
  return Held(g_hComm->TakeStatus(), queue) > 0 ? PurgeResult(queue) : 0;
}

int PurgeQueues() {
  if (!g_hComm) return 0;
  const platform::PortStatus status = g_hComm->TakeStatus();
  int result = 0;
  for (const platform::Queue queue : {platform::Queue::kOutput, platform::Queue::kInput}) {
    if (Held(status, queue) > 0) result = PurgeResult(queue);
  }
  return result;
}

void Delay(unsigned ms) {
  // A pause dispatches nothing, but the windows show what came before it.
  ui::windows::MirrorAll();
  platform::TheClock().SleepMs(platform::Scaled(ms));
}

}  // namespace tessaly
