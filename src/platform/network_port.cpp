#include "platform/network_port.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <deque>
#include <string_view>
#include <vector>

#include "platform/telnet_com_port.h"

namespace tessaly::platform {

namespace {

constexpr std::string_view kSocketScheme = "socket://";
constexpr std::string_view kRfc2217Scheme = "rfc2217://";
// How long a connection, a stalled write and the server's answers to the
// line commands may take; a server that never answers is not waited for.
constexpr Millis kConnectTimeoutMs = 5000;
constexpr Millis kWriteTimeoutMs = 10000;
constexpr Millis kAnswerTimeoutMs = 2000;
constexpr Millis kCloseTimeoutMs = 1000;
// The most of what a server sends as text before it closes the connection
// that is kept for the reason.
constexpr std::size_t kMostBytesHeard = 512;
// A wait sleeps through at most a block buffer's worth of bytes.
constexpr std::size_t kMostLowWater = 1024;

// Schemes are matched as serial libraries match them, without regard to
// case.
bool StartsWithScheme(std::string_view name, std::string_view scheme) {
  return name.size() >= scheme.size() &&
         std::equal(scheme.begin(), scheme.end(), name.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

// A TCP port: decimal digits only, 1 to 65535. A service name, a sign or
// anything after the number is refused, as a number that the resolver would
// wrap (65537 is port 1): on a device server each port is another line.
std::optional<int> PortNumber(std::string_view text) {
  constexpr int kLargestPort = 65535;
  if (text.empty()) return std::nullopt;
  int number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
    if (number > kLargestPort) return std::nullopt;
  }
  if (number < 1) return std::nullopt;
  return number;
}

// The events of `fd` that came within `timeout_ms` (0: looks once), 0 when
// none did, -1 on failure.
int PollFor(int fd, short events, Millis timeout_ms) {
  pollfd fds{fd, events, 0};
  const Millis deadline = TheClock().NowMs() + timeout_ms;
  while (true) {
    const Millis left = std::max<Millis>(deadline - TheClock().NowMs(), 0);
    const int rc = ::poll(&fds, 1, static_cast<int>(left));
    if (rc > 0) return fds.revents;
    if (rc == 0) return 0;
    if (errno != EINTR) return -1;
  }
}

// A connected, non-blocking socket.
PortResult<int> Connect(const NetworkAddress& address) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (const int rc = ::getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, &found);
      rc != 0) {
    return PortError{PortFault::kUnreachable, ::gai_strerror(rc)};
  }
  int fd = -1;
  PortError error;
  for (const addrinfo* at = found; at != nullptr && fd < 0; at = at->ai_next) {
    fd = ::socket(at->ai_family, at->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, at->ai_protocol);
    if (fd < 0) continue;
    int failure = 0;
    if (::connect(fd, at->ai_addr, at->ai_addrlen) != 0) {
      failure = errno;
      if (failure == EINPROGRESS) {
        socklen_t size = sizeof failure;
        failure = PollFor(fd, POLLOUT, kConnectTimeoutMs) <= 0 ? ETIMEDOUT
                  : ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &size) != 0 ? errno
                                                                                  : failure;
      }
    }
    if (failure != 0) {
      error = SystemError(failure);
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(found);
  if (fd < 0) return error;
  // The protocol waits for every short reply: send each at once.
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

PortError ConnectionClosed() { return {PortFault::kHungUp, "the connection closed"}; }

class NetworkPort final : public SerialPort {
 public:
  // `server` ("HOST:PORT") names the server in what the port says of it.
  NetworkPort(int fd, bool rfc2217, std::string server)
      : fd_(fd), rfc2217_(rfc2217), server_(std::move(server)) {}
  ~NetworkPort() override {
    CloseGracefully();
    ::close(fd_);
  }
  NetworkPort(const NetworkPort&) = delete;
  NetworkPort& operator=(const NetworkPort&) = delete;

  bool Ready() const override {
    if (!received_.empty()) return true;
    if (WaitingOnSocket() == 0) return false;
    drained_.Clear();
    return true;
  }
  // A poll that saw nothing come leaves the socket as empty as it found it,
  // unless it waited for more than one byte.
  void Polled(short revents) override {
    if ((revents & POLLIN) != 0) drained_.Clear();
    if (revents == 0 && low_water_ == 1) drained_.Set();
  }
  bool ReadyWithoutPolling() const override { return !received_.empty(); }
  // A dead connection is never waited on: poll() would report it at once.
  int PollDescriptor() const override { return dead_ ? -1 : fd_; }

  PortResult<LineSettings> GetSettings() override { return settings_; }
  PortResult<> ApplySettings(const LineSettings& settings) override;
  PortResult<> SetQueueSizes(std::size_t, std::size_t) override { return {}; }
  // The socket's low-water mark: poll() neither reports the socket readable
  // nor wakes its waiter before that many bytes wait (a hang-up still does).
  void SetReadThreshold(std::size_t bytes) override {
    const int wanted = static_cast<int>(std::clamp<std::size_t>(bytes, 1, kMostLowWater));
    if (dead_ || wanted == low_water_) return;
    if (::setsockopt(fd_, SOL_SOCKET, SO_RCVLOWAT, &wanted, sizeof wanted) == 0) low_water_ = wanted;
  }
  bool ThresholdSparesWakeUps() const override { return true; }
  int ReadByte() override {
    if (received_.empty() && !drained_.Holds()) Receive(Incoming::kKeep);
    if (received_.empty()) return -1;
    const int byte = received_.front();
    received_.pop_front();
    return byte;
  }
  PortResult<std::size_t> WriteSome(const std::uint8_t* data, std::size_t length) override;
  bool CanWrite() const override { return !dead_ && (PollFor(fd_, POLLOUT, 0) & POLLOUT) != 0; }
  bool HungUp() const override { return dead_; }
  // A server that closed its end, or reset the connection, has gone for
  // good, whatever it sent before.
  PortResult<> CheckPresence() override {
    constexpr short kGone = POLLRDHUP | POLLHUP | POLLERR | POLLNVAL;
    const int revents = dead_ ? 0 : PollFor(fd_, POLLRDHUP, 0);
    if (revents > 0 && (revents & kGone) != 0) dead_ = true;
    if (!dead_) return {};
    return PortError{PortFault::kHungUp, server_ + ": the device server closed the connection"};
  }
  int HangUpDescriptor() const override { return fd_; }
  PortStatus TakeStatus() override {
    PortStatus status;
    status.input_queued = received_.size() + static_cast<std::size_t>(WaitingOnSocket());
    int unsent = 0;
    if (!dead_ && ::ioctl(fd_, TIOCOUTQ, &unsent) == 0 && unsent > 0) {
      status.output_queued = static_cast<std::size_t>(unsent);
    }
    return status;
  }
  // This port reports neither condition: the socket keeps no overrun
  // count, and a full send buffer only makes a write take nothing.
  PortStatus TakeConditions() override { return {}; }
  bool CountsOverruns() const override { return false; }
  // What the server already sent is dropped; what was handed to the
  // network cannot be called back. Only what waited as the purge began is
  // read: a server that floods the line would keep it going for ever.
  PortResult<> Purge(Queue queue) override {
    if (queue == Queue::kInput) {
      received_.clear();
      for (std::size_t left = static_cast<std::size_t>(WaitingOnSocket()); left > 0;) {
        const std::size_t got = Receive(Incoming::kDropped);
        if (got == 0) break;
        left -= std::min(left, got);
      }
    }
    return {};
  }

  bool SendGreeting() { return !rfc2217_ || Send(TelnetGreeting()); }

  // What the server said before it closed the connection, for its reason:
  // `, saying "Port already in use"`, or nothing when it said nothing.
  std::string Saying() {
    HearWhatIsLeft();
    const std::string words = ServerWords(heard_);
    return words.empty() ? std::string() : ", saying \"" + words + "\"";
  }

 private:
  // A server such as ser2net turns the next client away until it has let
  // go of its device; it closes its end when it has. Waiting for that (a
  // moment at most) lets the next open, right after a CheckCommPort, in.
  void CloseGracefully() {
    if (dead_ || ::shutdown(fd_, SHUT_WR) != 0) return;
    const Millis deadline = TheClock().NowMs() + kCloseTimeoutMs;
    std::array<std::uint8_t, 512> ignored{};
    while (true) {
      const Millis left = deadline - TheClock().NowMs();
      if (left <= 0 || PollFor(fd_, POLLIN, left) <= 0) return;
      const ssize_t got = ::recv(fd_, ignored.data(), ignored.size(), 0);
      if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) return;
    }
  }

  int WaitingOnSocket() const {
    int waiting = 0;
    return !dead_ && ::ioctl(fd_, FIONREAD, &waiting) == 0 ? waiting : 0;
  }

  // What becomes of the data bytes read: kept for ReadByte, or dropped (a
  // purge, the wait for the server's answers), the first of them kept apart
  // as what the server said: a server that turns the client away says why
  // before it closes the connection, as the open begins.
  enum class Incoming { kKeep, kDropped };

  // Takes up to one buffer of what the socket holds, the Telnet commands in
  // it answered; the bytes taken from the socket, 0 when it held nothing.
  std::size_t Receive(Incoming incoming) {
    if (dead_) return 0;
    std::array<std::uint8_t, 4096> buffer{};
    const ssize_t got = ::recv(fd_, buffer.data(), buffer.size(), 0);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) dead_ = true;
    if (got < static_cast<ssize_t>(buffer.size())) drained_.Set();
    if (got <= 0) return 0;
    const std::span<const std::uint8_t> bytes(buffer.data(), static_cast<std::size_t>(got));
    std::vector<std::uint8_t> reply;
    Take(bytes, incoming, reply);
    if (!reply.empty()) Send(reply);
    return bytes.size();
  }

  void Take(std::span<const std::uint8_t> bytes, Incoming incoming,
            std::vector<std::uint8_t>& reply) {
    if (!rfc2217_) {
      if (incoming == Incoming::kKeep) {
        received_.insert(received_.end(), bytes.begin(), bytes.end());
      }
      return;
    }
    if (incoming == Incoming::kKeep) {
      decoder_.Decode(bytes, received_, reply);
      return;
    }
    if (heard_.size() == kMostBytesHeard) {
      decoder_.Skim(bytes, reply);
      return;
    }
    std::deque<std::uint8_t> words;
    decoder_.Decode(bytes, words, reply);
    const std::size_t room = kMostBytesHeard - heard_.size();
    heard_.insert(heard_.end(), words.begin(),
                  words.begin() + static_cast<std::ptrdiff_t>(std::min(room, words.size())));
  }

  // A connection that failed on a write may still hold what the server sent
  // before it closed; no more of it is read than the reason keeps.
  void HearWhatIsLeft() {
    std::array<std::uint8_t, kMostBytesHeard> buffer{};
    for (std::size_t read = 0; read < kMostBytesHeard;) {
      const ssize_t got = ::recv(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT);
      if (got <= 0) return;
      std::vector<std::uint8_t> unsent_reply;
      Take({buffer.data(), static_cast<std::size_t>(got)}, Incoming::kDropped, unsent_reply);
      read += static_cast<std::size_t>(got);
    }
  }

  bool Send(std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (!dead_ && done < bytes.size()) {
      const ssize_t sent = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (sent > 0) {
        done += static_cast<std::size_t>(sent);
      } else if (sent < 0 && errno == EINTR) {
        continue;
      } else if (sent < 0 && errno == EAGAIN && (PollFor(fd_, POLLOUT, kWriteTimeoutMs) & POLLOUT)) {
        continue;
      } else {
        dead_ = true;
      }
    }
    return !dead_;
  }

  int fd_;
  bool rfc2217_;
  std::string server_;
  bool dead_ = false;
  int low_water_ = 1;  // SO_RCVLOWAT
  LineSettings settings_;
  std::deque<std::uint8_t> received_;
  TelnetDecoder decoder_;
  std::vector<std::uint8_t> heard_;  // the first data bytes dropped, at most kMostBytesHeard
  // Set when a receive came back short, emptying the socket: a reader that
  // reads until nothing comes costs one receive a wake-up.
  mutable WaitMark drained_;
};

// Sends what the network takes now of the bytes' wire form and counts the
// bytes that went out whole. An escape cut in two is completed at once: a
// lone IAC on the wire would start a Telnet command.
PortResult<std::size_t> NetworkPort::WriteSome(const std::uint8_t* data, std::size_t length) {
  if (dead_) return ConnectionClosed();
  std::vector<std::uint8_t> wire;
  if (rfc2217_) {
    AppendEscaped({data, length}, wire);
  } else {
    wire.assign(data, data + length);
  }
  const ssize_t sent = ::send(fd_, wire.data(), wire.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  if (sent < 0) {
    if (errno == EAGAIN || errno == EINTR) return std::size_t{0};
    dead_ = true;
    return PortError{PortFault::kHungUp, SystemError(errno).reason};
  }
  std::size_t on_wire = 0;
  std::size_t taken = 0;
  while (taken < length) {
    const std::size_t size = rfc2217_ && data[taken] == telnet::kIac ? 2 : 1;
    if (on_wire + size > static_cast<std::size_t>(sent)) break;
    on_wire += size;
    ++taken;
  }
  if (on_wire < static_cast<std::size_t>(sent)) {
    const std::uint8_t second = telnet::kIac;
    if (!Send({&second, 1})) return ConnectionClosed();
    ++taken;
  }
  return taken;
}

// The server answers each line command with the value it took; a server
// that stays silent is not waited for longer than a moment, and one that
// took other values than asked has not set the line. Data that comes
// meanwhile was sent before the line was set, and is not given as data; a
// server that closes the connection instead of answering has its words in
// the reason.
PortResult<> NetworkPort::ApplySettings(const LineSettings& settings) {
  settings_ = settings;
  if (!rfc2217_) return {};
  decoder_.ForgetAnswers();
  const Millis deadline = TheClock().NowMs() + kAnswerTimeoutMs;
  if (Send(LineSettingsCommands(settings))) {
    while (!decoder_.AllAnswered() && !dead_) {
      const Millis left = deadline - TheClock().NowMs();
      if (left <= 0 || PollFor(fd_, POLLIN, left) <= 0) break;
      Receive(Incoming::kDropped);
    }
  }
  if (dead_) {
    return PortError{PortFault::kHungUp,
                     "the server closed the connection before it answered the line settings" +
                         Saying()};
  }
  if (!decoder_.AnswersAgree(settings)) {
    return PortError{PortFault::kRefused, "the server answered the line settings with others"};
  }
  return {};
}

}  // namespace

bool IsNetworkName(const std::string& name) {
  return StartsWithScheme(name, kSocketScheme) || StartsWithScheme(name, kRfc2217Scheme);
}

PortResult<std::optional<NetworkAddress>> ParseNetworkName(const std::string& name) {
  if (!IsNetworkName(name)) return std::optional<NetworkAddress>();
  NetworkAddress address;
  address.rfc2217 = StartsWithScheme(name, kRfc2217Scheme);
  const std::string_view rest =
      std::string_view(name).substr((address.rfc2217 ? kRfc2217Scheme : kSocketScheme).size());
  const std::size_t colon = rest.rfind(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == rest.size()) {
    return PortError{PortFault::kNoSuchPort, name + ": not HOST:PORT"};
  }
  const std::string_view port = rest.substr(colon + 1);
  const std::optional<int> number = PortNumber(port);
  if (!number) {
    return PortError{PortFault::kNoSuchPort,
                     name + ": the port \"" + std::string(port) +
                         "\" is not a number from 1 to 65535"};
  }
  std::string_view host = rest.substr(0, colon);
  // [::1]:2001 names an IPv6 address.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  address.host = std::string(host);
  address.port = std::to_string(*number);
  return std::optional<NetworkAddress>(std::move(address));
}

OpenedPort OpenNetworkPort(const NetworkAddress& address) {
  const std::string server = address.host + ":" + address.port;
  const PortResult<int> fd = Connect(address);
  if (!fd) return PortError{fd.fault(), server + ": " + fd.reason()};
  auto port = std::make_unique<NetworkPort>(fd.value(), address.rfc2217, server);
  if (!port->SendGreeting()) {
    return PortError{PortFault::kHungUp,
                     server + ": the server closed the connection at once" + port->Saying()};
  }
  return port;
}

}  // namespace tessaly::platform
