#include "platform/termios_port.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <optional>
#include <string_view>

namespace tessaly::platform {

namespace {

// Linux hands a terminal's reader at most 64 bytes a read while more than
// 64 are asked to wake it (VMIN above 64), however many wait.
constexpr std::size_t kWholeReadMost = 64;

struct Speed {
  int baud;
  speed_t code;
};

constexpr std::array<Speed, 19> kSpeeds = {{
    {50, B50},       {75, B75},       {110, B110},     {134, B134},     {150, B150},
    {200, B200},     {300, B300},     {600, B600},     {1200, B1200},   {1800, B1800},
    {2400, B2400},   {4800, B4800},   {9600, B9600},   {19200, B19200}, {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800},
}};

bool SpeedCode(int baud, speed_t& code) {
  for (const Speed& speed : kSpeeds) {
    if (speed.baud == baud) {
      code = speed.code;
      return true;
    }
  }
  return false;
}

// 0 for a speed outside the table (B0 among them).
int BaudOf(speed_t code) {
  for (const Speed& speed : kSpeeds) {
    if (speed.code == code) return speed.baud;
  }
  return 0;
}

tcflag_t SizeFlag(int byte_size) {
  switch (byte_size) {
    case 5:
      return CS5;
    case 6:
      return CS6;
    case 7:
      return CS7;
    default:
      return CS8;
  }
}

int ByteSizeOf(tcflag_t cflag) {
  switch (cflag & CSIZE) {
    case CS5:
      return 5;
    case CS6:
      return 6;
    case CS7:
      return 7;
    default:
      return 8;
  }
}

LineSettings SettingsOf(const termios& tio) {
  LineSettings settings;
  settings.baud = BaudOf(cfgetospeed(&tio));
  settings.byte_size = ByteSizeOf(tio.c_cflag);
  if ((tio.c_cflag & PARENB) == 0) {
    settings.parity = Parity::kNone;
  } else {
    settings.parity = (tio.c_cflag & PARODD) != 0 ? Parity::kOdd : Parity::kEven;
  }
  settings.stop_bits = (tio.c_cflag & CSTOPB) != 0 ? 2 : 1;
  return settings;
}

tcflag_t ParityFlags(Parity parity) {
  switch (parity) {
    case Parity::kOdd:
      return PARENB | PARODD;
    case Parity::kEven:
      return PARENB;
    case Parity::kNone:
      break;
  }
  return 0;
}

// "COM" and a number from 1 up; 0 for anything else.
int ComNumber(std::string_view name) {
  constexpr std::string_view kPrefix = "COM";
  if (!name.starts_with(kPrefix) || name.size() == kPrefix.size()) return 0;
  const std::string_view digits = name.substr(kPrefix.size());
  int number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc() || end != digits.data() + digits.size()) return 0;
  return number;
}

// Exclusive use: TIOCEXCL keeps out other openers but not root, the flock
// keeps out every opener that asks for it, root included.
bool TakeExclusive(int fd) {
  return ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::ioctl(fd, TIOCEXCL) == 0;
}

// A terminal left in exclusive mode (TIOCEXCL) refuses every opener but
// root with EBUSY; with no live lock file to name a holder, it is a process
// that was killed before it let go (a pseudo-terminal lives on while its
// master is open), or one that keeps no lock file.
PortError OpenFailure(int error, const std::string& path) {
  if (error == EBUSY) {
    return {PortFault::kHeld,
            path + ": held exclusively by a process that has ended or that the system does "
                   "not name"};
  }
  return SystemError(error, path);
}

// Why an open descriptor is no port for us, if it is not.
std::optional<PortError> Refusal(int fd, const std::string& path) {
  if (::isatty(fd) != 1) return PortError{PortFault::kNotATerminal, path + ": not a terminal"};
  if (!TakeExclusive(fd)) return PortError{PortFault::kHeld, path + ": held by another process"};
  return std::nullopt;
}

}  // namespace

std::string DevicePathForPort(const std::string& name) {
  const int number = ComNumber(name);
  if (number < 1) return name;
  return "/dev/ttyS" + std::to_string(number - 1);
}

bool MakeTermios(const termios& current, const LineSettings& settings, termios& out) {
  speed_t speed = 0;
  if (!SpeedCode(settings.baud, speed)) return false;
  termios tio = current;
  // Software flow control goes too: XON and XOFF are data and check
  // characters on this line, and a Linux tty starts with IXON on.
  tio.c_iflag &= ~(IGNBRK | BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP | INLCR | IGNCR | ICRNL |
                   IUCLC | IMAXBEL | IXON | IXOFF | IXANY);
  tio.c_oflag &= ~OPOST;
  tio.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
  // CRTSCTS stays as it was; CLOCAL so that a line without carrier detect
  // neither blocks nor hangs up, as a PC port ignores it.
  tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB);
  tio.c_cflag |= SizeFlag(settings.byte_size) | ParityFlags(settings.parity) | CREAD | CLOCAL;
  if (settings.stop_bits == 2) tio.c_cflag |= CSTOPB;
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  if (cfsetispeed(&tio, speed) != 0 || cfsetospeed(&tio, speed) != 0) return false;
  out = tio;
  return true;
}

OpenedPort OpenTermiosPort(const std::string& name) {
  const std::string path = DevicePathForPort(name);
  if (::access(path.c_str(), F_OK) != 0) return SystemError(errno, path);
  std::string held_by;
  std::optional<UucpLock> lock = UucpLock::Take(path, held_by);
  if (!lock) return PortError{PortFault::kHeld, path + ": " + held_by};
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return OpenFailure(errno, path);
  if (const std::optional<PortError> refused = Refusal(fd, path)) {
    ::close(fd);
    return *refused;
  }
  return std::make_unique<TermiosPort>(fd, true, std::move(*lock), path);
}

TermiosPort::TermiosPort(int fd, bool exclusive, UucpLock lock, std::string path)
    : fd_(fd),
      exclusive_(exclusive),
      lock_(std::move(lock)),
      path_(std::move(path)),
      read_minimum_(fd) {
  OverrunsGrew();  // counts from before the open are not ours
  // The terminal may come with the threshold another program left it.
  const int minimum = read_minimum_.Current();
  read_threshold_ = minimum < 0 ? kWholeReadMost + 1 : static_cast<std::size_t>(std::max(minimum, 1));
}

TermiosPort::~TermiosPort() {
  if (exclusive_) {
    // A pseudo-terminal slave outlives its last close while the master is
    // open, and would keep TIOCEXCL against the next opener.
    ::ioctl(fd_, TIOCNXCL);
    ::flock(fd_, LOCK_UN);
  }
  ::close(fd_);
}

bool TermiosPort::Ready() const {
  if (Buffered() > 0) return true;
  const short revents = PollNow(POLLIN);
  // A hung-up terminal reports itself readable with nothing to read.
  return (revents & POLLIN) != 0 && !hung_up_;
}

int TermiosPort::PollDescriptor() const { return hung_up_ ? -1 : fd_; }

// A terminal that wakes its reader for every byte and was polled without a
// word holds none: the reader need not look until the process waits again.
void TermiosPort::Polled(short revents) {
  NoteHangUp(revents);
  if (revents == 0 && read_threshold_ == 1) drained_.Set();
}

// A hung-up terminal (its pseudo-terminal master closed, its device gone)
// reports POLLHUP or POLLERR, and fails reads or writes with EIO. A poll
// that saw input ends what a short read knew.
void TermiosPort::NoteHangUp(short revents) const {
  if ((revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) hung_up_ = true;
  if ((revents & POLLIN) != 0) drained_.Clear();
}

// A poll for no event at all reports nothing but a hang-up.
PortResult<> TermiosPort::CheckPresence() {
  if (!hung_up_) PollNow(0);
  if (!hung_up_) return {};
  const std::string gone = "the line hung up (its other end closed, or the device is gone)";
  return PortError{PortFault::kHungUp, path_.empty() ? gone : path_ + ": " + gone};
}

short TermiosPort::PollNow(short events) const {
  pollfd fds{fd_, events, 0};
  int rc = 0;
  do {
    rc = ::poll(&fds, 1, 0);
  } while (rc < 0 && errno == EINTR);
  if (rc != 1) return 0;
  NoteHangUp(fds.revents);
  return fds.revents;
}

PortResult<LineSettings> TermiosPort::GetSettings() {
  termios tio{};
  if (::tcgetattr(fd_, &tio) != 0) return SystemError(errno);
  return SettingsOf(tio);
}

PortResult<> TermiosPort::ApplySettings(const LineSettings& settings) {
  termios current{};
  termios wanted{};
  if (::tcgetattr(fd_, &current) != 0) return SystemError(errno);
  if (!MakeTermios(current, settings, wanted)) {
    return PortError{PortFault::kRefused, std::to_string(settings.baud) + " baud is no speed of a terminal"};
  }
  if (::tcsetattr(fd_, TCSANOW, &wanted) != 0) return SystemError(errno);
  // VMIN 0 wakes a reader for every byte, as a threshold of 1 does.
  read_minimum_.Forget();
  read_threshold_ = 1;
  return {};
}

// The driver's queues have a size of their own; the output size only sets
// where the transmit queue counts as full.
PortResult<> TermiosPort::SetQueueSizes(std::size_t, std::size_t output) {
  output_queue_size_ = output;
  return {};
}

int TermiosPort::ReadByte() {
  if (Buffered() == 0 && !ReadFromDriver()) return -1;
  return read_buffer_[read_next_++];
}

bool TermiosPort::ReadFromDriver() {
  if (drained_.Holds()) return false;
  // Nothing waiting (EAGAIN, or 0 from a raw line), and a line whose other
  // side is gone (EIO), all mean no byte.
  const ssize_t got = ::read(fd_, read_buffer_.data(), read_buffer_.size());
  if (got < 0 && errno == EIO) hung_up_ = true;
  if (got < static_cast<ssize_t>(read_buffer_.size()) && ReadsWhole()) drained_.Set();
  if (got <= 0) return false;
  read_next_ = 0;
  read_end_ = static_cast<std::size_t>(got);
  return true;
}

bool TermiosPort::ReadsWhole() const { return read_threshold_ <= kWholeReadMost; }

PortResult<std::size_t> TermiosPort::WriteSome(const std::uint8_t* data, std::size_t length) {
  while (true) {
    const ssize_t written = ::write(fd_, data, length);
    if (written >= 0) {
      output_bound_ += std::min(static_cast<std::size_t>(written),
                                std::numeric_limits<std::size_t>::max() - output_bound_);
      return static_cast<std::size_t>(written);
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN) return std::size_t{0};
    if (errno == EIO) hung_up_ = true;
    return SystemError(errno);
  }
}

bool TermiosPort::CanWrite() const { return (PollNow(POLLOUT) & POLLOUT) != 0; }

PortStatus TermiosPort::TakeStatus() {
  PortStatus status;
  int input = 0;
  if (::ioctl(fd_, FIONREAD, &input) == 0 && input > 0) {
    status.input_queued = static_cast<std::size_t>(input);
  }
  status.input_queued += Buffered();
  status.output_queued = OutputQueued();
  status.receive_overflow = OverrunsGrew();
  status.transmit_full = status.output_queued >= output_queue_size_;
  return status;
}

PortStatus TermiosPort::TakeConditions() {
  PortStatus status;
  status.receive_overflow = OverrunsGrew();
  status.transmit_full = output_bound_ >= output_queue_size_ && OutputQueued() >= output_queue_size_;
  return status;
}

std::size_t TermiosPort::OutputQueued() {
  int output = 0;
  output_bound_ = ::ioctl(fd_, TIOCOUTQ, &output) == 0 && output > 0 ? static_cast<std::size_t>(output) : 0;
  return output_bound_;
}

// False when the driver keeps no counters (pseudo-terminals).
bool TermiosPort::OverrunsGrew() {
  // Counts asked since the process last waited are the counts of now: what
  // grows meanwhile is seen at the first ask after the next wait.
  if (!has_counters_ || counted_.Holds()) return false;
  counted_.Set();
  serial_icounter_struct counts{};
  if (::ioctl(fd_, TIOCGICOUNT, &counts) != 0) {
    has_counters_ = errno != ENOTTY && errno != EINVAL;
    return false;
  }
  const unsigned total =
      static_cast<unsigned>(counts.overrun) + static_cast<unsigned>(counts.buf_overrun);
  const bool grew = total != overruns_seen_;
  overruns_seen_ = total;
  return grew;
}

// With VTIME 0 the terminal reports itself readable only once VMIN bytes
// wait, so each wake-up of the reader takes that many. A non-blocking read
// still returns what there is, all of it while VMIN is at most 64.
void TermiosPort::SetReadThreshold(std::size_t bytes) {
  const std::size_t wanted = std::clamp<std::size_t>(bytes, 1, kWholeReadMost);
  // A threshold below the one asked for only wakes the reader a little more
  // often, never too late: raising it is worth two system calls only when
  // it at least doubles.
  if (wanted >= read_threshold_ && wanted < 2 * read_threshold_) return;
  if (read_minimum_.Set(static_cast<unsigned char>(wanted))) read_threshold_ = wanted;
}

PortResult<> TermiosPort::Purge(Queue queue) {
  if (queue == Queue::kInput) read_next_ = read_end_ = 0;
  if (::tcflush(fd_, queue == Queue::kInput ? TCIFLUSH : TCOFLUSH) != 0) return SystemError(errno);
  if (queue == Queue::kOutput) output_bound_ = 0;
  return {};
}

}  // namespace tessaly::platform
