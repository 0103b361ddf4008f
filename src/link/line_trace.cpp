#include "link/line_trace.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "link/link.h"

namespace tessaly {

namespace {

constexpr std::array<const char*, 32> kControlNames = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
    "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

// The letters of a header block between SOH and STX: type, 'N', operation.
constexpr int kHeaderLetters = 3;
// Text kept in memory before it is written out even within an exchange.
constexpr std::size_t kFlushSize = 64 * 1024;

std::string Hex(std::uint8_t byte) {
  std::array<char, 8> text{};
  std::snprintf(text.data(), text.size(), "0x%02X", byte);
  return text.data();
}

std::string Bracketed(std::string_view name) {
  std::string word = "<";
  word += name;
  word += '>';
  return word;
}

// The word for a byte that never joins a run of text; empty for one that may.
std::string NamedWord(std::uint8_t byte) {
  if (byte < kControlNames.size()) return Bracketed(kControlNames[byte]);
  if (byte == ' ') return "<SP>";
  if (byte == '<') return "<LT>";
  if (byte == ascii::DEL) return "<DEL>";
  if (byte >= 0x80) return Bracketed(Hex(byte));
  return {};
}

const char* DirectionText(TraceDirection direction) {
  return direction == TraceDirection::kPcToCnc ? "PC>CNC" : "CNC>PC";
}

std::string Seconds(platform::Millis ms) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%lld.%03lld", static_cast<long long>(ms / 1000),
                static_cast<long long>(ms % 1000));
  return text.data();
}

}  // namespace

void TraceFormatter::Add(TraceDirection direction, platform::Millis ms,
                         std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t byte : bytes) AddByte(direction, ms, byte);
}

void TraceFormatter::AddByte(TraceDirection direction, platform::Millis ms, std::uint8_t byte) {
  // The check character ends its block whatever its value, ENQ included.
  if (check_next_ && in_line_ && direction == direction_) {
    AddWord(Bracketed("BCC " + Hex(byte)));
    check_next_ = false;
    EndLine();
    return;
  }
  if (byte == ascii::ENQ && in_paragraph_) {
    EndLine();
    text_ += '\n';
    in_paragraph_ = false;
    exchange_ended_ = true;
  }
  if (!in_line_ || direction != direction_) StartLine(direction, ms);
  const std::string named = NamedWord(byte);
  if (!named.empty()) {
    AddWord(named);
  } else if (header_letters_ > 0) {
    AddWord(std::string(1, static_cast<char>(byte)));
  } else {
    if (!in_text_run_) AddWord({});
    text_ += static_cast<char>(byte);
    in_text_run_ = true;
  }
  if (header_letters_ > 0) --header_letters_;
  if (byte == ascii::SOH) header_letters_ = kHeaderLetters;
  if (byte == ascii::STX) header_letters_ = 0;
  if (byte == ascii::ETX || byte == ascii::ETB) check_next_ = true;
}

void TraceFormatter::StartLine(TraceDirection direction, platform::Millis ms) {
  EndLine();
  text_ += Seconds(ms) + ' ' + DirectionText(direction);
  direction_ = direction;
  in_line_ = true;
  in_paragraph_ = true;
  // A check character or header letter belongs to the block of its own
  // direction; the other side's bytes in between start afresh.
  check_next_ = false;
  header_letters_ = 0;
}

void TraceFormatter::AddWord(const std::string& word) {
  text_ += ' ';
  text_ += word;
  in_text_run_ = false;
}

void TraceFormatter::Remark(const std::string& text) {
  EndLine();
  text_ += "# " + text + '\n';
}

void TraceFormatter::EndLine() {
  if (in_line_) text_ += '\n';
  in_line_ = false;
  in_text_run_ = false;
}

std::string TraceFormatter::Take() {
  exchange_ended_ = false;
  return std::move(text_);
}

namespace {

// The open trace file, shared by the ports that write to it.
class TraceFile {
 public:
  explicit TraceFile(std::FILE* file) : file_(file) {}
  ~TraceFile() { std::fclose(file_); }
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;

  void Write(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fflush(file_);
  }

 private:
  std::FILE* file_;
};

std::shared_ptr<TraceFile>& CurrentTrace() {
  static std::shared_ptr<TraceFile> trace;
  return trace;
}

class TracedPort final : public platform::SerialPort {
 public:
  TracedPort(std::unique_ptr<platform::SerialPort> inner, std::shared_ptr<TraceFile> file,
             const std::string& name)
      : inner_(std::move(inner)), file_(std::move(file)), opened_at_(Now()) {
    formatter_.Remark("opened " + name);
  }
  ~TracedPort() override {
    formatter_.Remark("closed");
    file_->Write(formatter_.Take());
  }
  TracedPort(const TracedPort&) = delete;
  TracedPort& operator=(const TracedPort&) = delete;

  bool Ready() const override { return inner_->Ready(); }
  bool ReadyWithoutPolling() const override { return inner_->ReadyWithoutPolling(); }
  int PollDescriptor() const override { return inner_->PollDescriptor(); }
  void Polled(short revents) override { inner_->Polled(revents); }
  bool GetSettings(platform::LineSettings& settings) override {
    return inner_->GetSettings(settings);
  }
  bool ApplySettings(const platform::LineSettings& settings) override {
    return inner_->ApplySettings(settings);
  }
  bool SetQueueSizes(std::size_t input, std::size_t output) override {
    return inner_->SetQueueSizes(input, output);
  }
  int ReadByte() override {
    const int byte = inner_->ReadByte();
    if (byte >= 0) {
      const auto value = static_cast<std::uint8_t>(byte);
      Record(TraceDirection::kCncToPc, {&value, 1});
    }
    return byte;
  }
  long WriteSome(const std::uint8_t* data, std::size_t length) override {
    const long written = inner_->WriteSome(data, length);
    if (written > 0) Record(TraceDirection::kPcToCnc, {data, static_cast<std::size_t>(written)});
    if (written < 0) formatter_.Remark("write failed");
    return written;
  }
  bool CanWrite() const override { return inner_->CanWrite(); }
  bool HungUp() const override { return inner_->HungUp(); }
  platform::PortStatus TakeStatus() override { return inner_->TakeStatus(); }
  bool CountsOverruns() const override { return inner_->CountsOverruns(); }
  bool Purge(platform::Queue queue) override { return inner_->Purge(queue); }
  void SetReadThreshold(std::size_t bytes) override { inner_->SetReadThreshold(bytes); }

 private:
  static platform::Millis Now() { return platform::TheClock().NowMs(); }

  void Record(TraceDirection direction, std::span<const std::uint8_t> bytes) {
    formatter_.Add(direction, Now() - opened_at_, bytes);
    // Written out between exchanges, when the line has time to spare.
    if (formatter_.ExchangeEnded() || buffered_ > kFlushSize) {
      file_->Write(formatter_.Take());
      buffered_ = 0;
    }
    buffered_ += bytes.size();
  }

  std::unique_ptr<platform::SerialPort> inner_;
  std::shared_ptr<TraceFile> file_;
  platform::Millis opened_at_;
  TraceFormatter formatter_;
  std::size_t buffered_ = 0;
};

}  // namespace

bool SetTrace(const std::string& path) {
  CurrentTrace().reset();
  if (path.empty()) return true;
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return false;
  CurrentTrace() = std::make_shared<TraceFile>(file);
  return true;
}

std::unique_ptr<platform::SerialPort> Traced(std::unique_ptr<platform::SerialPort> port,
                                             const std::string& name) {
  if (port == nullptr || CurrentTrace() == nullptr) return port;
  return std::make_unique<TracedPort>(std::move(port), CurrentTrace(), name);
}

}  // namespace tessaly
