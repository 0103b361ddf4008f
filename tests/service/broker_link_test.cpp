// The MQTT link against a real mosquitto broker on a free loopback port:
// round trips both ways, the last will after a kill and none after a clean
// end, messages queued in the session while the client was away, a broker
// that restarts, a session taken over and a payload over the limit; and
// against a broker of MQTT 3.1.1 only. Skipped when the mosquitto binary is
// missing.
#include "service/broker_link.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>

#include "support/loopback.h"
#include "support/temp_dir.h"

namespace tessaly::service {
namespace {

using test_support::TempDir;

constexpr const char* kMosquitto = "/usr/sbin/mosquitto";
constexpr const char* kMosquittoSub = "/usr/bin/mosquitto_sub";
constexpr std::int64_t kPatienceMs = 10000;

std::int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A port of 127.0.0.1 nobody listens on right now.
int FreeLoopbackPort() {
  int port = 0;
  ::close(test::BindLoopback(port));
  return port;
}

// A mosquitto broker of the test's own, its sessions persisted in a
// temporary directory, on 127.0.0.1 only.
class Broker {
 public:
  Broker() : port_(FreeLoopbackPort()) {
    std::ofstream(dir_.path() + "mosquitto.conf")
        << "listener " << port_ << " 127.0.0.1\n"
        << "allow_anonymous true\n"
        << "persistence true\n"
        << "persistence_location " << dir_.path() << "\n"
        << "log_dest file " << dir_.path() << "broker.log\n"
        // Started as root, mosquitto would become the user mosquitto, who
        // cannot write this directory.
        << "user " << ::getpwuid(::getuid())->pw_name << "\n";
  }
  ~Broker() { Stop(); }

  bool Start() {
    pid_ = ::fork();
    if (pid_ == 0) {
      const std::string conf = dir_.path() + "mosquitto.conf";
      ::execl(kMosquitto, kMosquitto, "-c", conf.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    const std::int64_t give_up = SteadyMs() + kPatienceMs;
    while (!test::Listens(port_)) {
      if (SteadyMs() > give_up) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  int port() const { return port_; }

 private:
  TempDir dir_;
  int port_;
  pid_t pid_ = -1;
};

MqttOptions Options(const Broker& broker, const std::string& client_id) {
  MqttOptions options;
  options.broker = {false, "127.0.0.1", broker.port()};
  options.client_id = client_id;
  options.first_retry_ms = 50;
  options.longest_retry_ms = 400;
  return options;
}

// Serves the links as the daemon's wait does (one poll for all, woken by
// the earliest deadline) until `done` holds; false after kPatienceMs.
bool ServeUntil(std::vector<BrokerLink*> links, const std::function<bool()>& done) {
  const std::int64_t give_up = SteadyMs() + kPatienceMs;
  while (!done()) {
    const std::int64_t now = SteadyMs();
    if (now > give_up) return false;
    std::vector<pollfd> waits;
    std::int64_t deadline = give_up;
    for (BrokerLink* link : links) {
      waits.push_back({link->Descriptor(), POLLIN, 0});
      deadline = std::min(deadline, link->NextDeadlineMs());
    }
    ::poll(waits.data(), waits.size(), static_cast<int>(std::clamp<std::int64_t>(deadline - now, 0, 1000)));
    for (BrokerLink* link : links) link->Serve();
  }
  return true;
}

// Serves the link until the broker acknowledged `ticket`.
bool Acknowledged(BrokerLink& link, BrokerLink::Ticket ticket) {
  bool seen = false;
  return ServeUntil({&link}, [&] {
    for (BrokerLink::Ticket acknowledged : link.TakeAcknowledged()) seen = seen || acknowledged == ticket;
    return seen;
  });
}

// Collects what a link receives until `count` messages came.
bool Receive(std::vector<BrokerLink*> links, BrokerLink& receiver, std::vector<MqttMessage>& got,
             std::size_t count) {
  return ServeUntil(links, [&] {
    for (MqttMessage& message : receiver.TakeMessages()) got.push_back(std::move(message));
    return got.size() >= count;
  });
}

class BrokerLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access(kMosquitto, X_OK) != 0) GTEST_SKIP() << kMosquitto << " is not installed (package mosquitto)";
    ASSERT_TRUE(broker_.Start()) << "the broker did not start";
  }

  std::unique_ptr<BrokerLink> Connected(MqttOptions options) {
    auto link = std::make_unique<BrokerLink>(std::move(options), SteadyMs);
    EXPECT_TRUE(link->Start()) << link->LastError();
    EXPECT_TRUE(ServeUntil({link.get()}, [&] { return link->Connected(); })) << link->LastError();
    return link;
  }
  MqttOptions Subscriber(const std::string& id, std::vector<std::string> topics) {
    MqttOptions options = Options(broker_, id);
    options.subscriptions = std::move(topics);
    return options;
  }

  Broker broker_;
};

TEST_F(BrokerLinkTest, PublishesAndReceivesAtQos1WithRetain) {
  auto service = Connected(Subscriber("plant1/dnc/press07", {"plant1/dnc/press07/cmd"}));
  auto mes = Connected(Subscriber("mes", {"plant1/dnc/press07/result"}));
  mes->Publish("plant1/dnc/press07/cmd", R"({"id":"c-1","op":"ReceiveDirectory"})", 1, false);
  std::vector<MqttMessage> commands;
  ASSERT_TRUE(Receive({service.get(), mes.get()}, *service, commands, 1));
  EXPECT_EQ(commands, (std::vector<MqttMessage>{
                          {"plant1/dnc/press07/cmd", R"({"id":"c-1","op":"ReceiveDirectory"})"}}));
  service->Publish("plant1/dnc/press07/result", R"({"id":"c-1"})", 1, false);
  std::vector<MqttMessage> results;
  ASSERT_TRUE(Receive({service.get(), mes.get()}, *mes, results, 1));
  EXPECT_EQ(results.front().payload, R"({"id":"c-1"})");

  // A retained message reaches a subscriber that comes later, as
  // mosquitto_sub sees it.
  ASSERT_TRUE(Acknowledged(*service, service->Publish("plant1/dnc/press07/state", R"({"link":"idle"})", 1, true)));
  if (::access(kMosquittoSub, X_OK) != 0) {
    GTEST_SKIP() << kMosquittoSub << " is not installed (package mosquitto-clients)";
  }
  const std::string sub = std::string(kMosquittoSub) + " -h 127.0.0.1 -p " + std::to_string(broker_.port()) +
                          " -t plant1/dnc/press07/state -C 1 -W 5";
  std::FILE* out = ::popen(sub.c_str(), "r");
  ASSERT_NE(out, nullptr);
  char line[256] = {};
  const bool read = std::fgets(line, sizeof line, out) != nullptr;
  ::pclose(out);
  ASSERT_TRUE(read) << "mosquitto_sub saw nothing";
  EXPECT_STREQ(line, "{\"link\":\"idle\"}\n");
}

TEST_F(BrokerLinkTest, AKilledClientLeavesItsLastWillAndACleanEndNone) {
  MqttOptions with_will = Options(broker_, "plant1/dnc/press07");
  with_will.will_topic = "plant1/dnc/press07/state";
  with_will.will_payload = R"({"machine":"press07","link":"offline"})";

  // Forked while this process has no thread besides its own (each link
  // starts one).
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    BrokerLink doomed(with_will, SteadyMs);
    doomed.Start();
    ServeUntil({&doomed}, [&] { return doomed.Connected(); });
    const char byte = doomed.Connected() ? 'y' : 'n';
    (void)::write(ready[1], &byte, 1);
    ServeUntil({&doomed}, [] { return false; });
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  ::close(ready[1]);
  ASSERT_EQ(byte, 'y');
  auto watcher = Connected(Subscriber("watcher", {"plant1/dnc/+/state", "marker"}));
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  std::vector<MqttMessage> got;
  ASSERT_TRUE(Receive({watcher.get()}, *watcher, got, 1));
  EXPECT_EQ(got.front(), (MqttMessage{"plant1/dnc/press07/state",
                                      R"({"machine":"press07","link":"offline"})"}));

  // The same client ending cleanly: its own last state stands, no will.
  got.clear();
  auto clean = Connected(with_will);
  clean->Publish("plant1/dnc/press07/state", R"({"link":"offline-by-itself"})", 1, true);
  ASSERT_TRUE(Receive({watcher.get(), clean.get()}, *watcher, got, 1));
  clean->Disconnect();
  clean.reset();
  watcher->Publish("marker", "after", 1, false);
  ASSERT_TRUE(Receive({watcher.get()}, *watcher, got, 2));
  EXPECT_EQ(got, (std::vector<MqttMessage>{
                     {"plant1/dnc/press07/state", R"({"link":"offline-by-itself"})"},
                     {"marker", "after"}}));
}

TEST_F(BrokerLinkTest, CommandsSentWhileTheServiceWasAwayArriveWhenItComesBack) {
  const MqttOptions service_options = Subscriber("plant1/dnc/press07", {"plant1/dnc/press07/cmd"});
  Connected(service_options)->Disconnect();
  auto mes = Connected(Options(broker_, "mes"));
  mes->Publish("plant1/dnc/press07/cmd", "first", 1, false);
  mes->Publish("plant1/dnc/press07/cmd", "second", 1, false);
  ASSERT_TRUE(ServeUntil({mes.get()}, [&] { return mes->Settled(); }));
  auto back = Connected(service_options);
  std::vector<MqttMessage> got;
  ASSERT_TRUE(Receive({back.get(), mes.get()}, *back, got, 2));
  EXPECT_EQ(got, (std::vector<MqttMessage>{{"plant1/dnc/press07/cmd", "first"},
                                           {"plant1/dnc/press07/cmd", "second"}}));
}

// A connection made again (not the first) asks the broker to keep the
// session as well.
TEST_F(BrokerLinkTest, TheSessionOutlivesAConnectionMadeAgain) {
  const MqttOptions service_options = Subscriber("plant1/dnc/press07", {"plant1/dnc/press07/cmd"});
  {
    auto service = Connected(service_options);
    broker_.Stop();
    ASSERT_TRUE(ServeUntil({service.get()}, [&] { return !service->Connected(); }));
    ASSERT_TRUE(broker_.Start());
    ASSERT_TRUE(ServeUntil({service.get()}, [&] { return service->Connected(); }));
  }  // gone without a Disconnect, as if killed
  auto mes = Connected(Options(broker_, "mes"));
  mes->Publish("plant1/dnc/press07/cmd", "while away", 1, false);
  ASSERT_TRUE(ServeUntil({mes.get()}, [&] { return mes->Settled(); }));
  auto back = Connected(service_options);
  std::vector<MqttMessage> got;
  ASSERT_TRUE(Receive({back.get(), mes.get()}, *back, got, 1));
  EXPECT_EQ(got, (std::vector<MqttMessage>{{"plant1/dnc/press07/cmd", "while away"}}));
}

TEST_F(BrokerLinkTest, ReconnectsAfterTheBrokerRestartsAndSendsWhatWaited) {
  auto service = Connected(Subscriber("plant1/dnc/press07", {"plant1/dnc/press07/cmd"}));
  EXPECT_EQ(service->TakeEvents(), (std::vector<BrokerEvent>{{BrokerEvent::Kind::kConnected, ""}}));
  broker_.Stop();
  ASSERT_TRUE(ServeUntil({service.get()}, [&] { return !service->Connected(); }));
  EXPECT_EQ(service->LastError().rfind("the connection to the broker ended: ", 0), 0u)
      << service->LastError();
  const BrokerLink::Ticket away = service->Publish("plant1/dnc/press07/result", "made while away", 1, false);
  EXPECT_NE(away, 0u);
  EXPECT_EQ(service->Publish("plant1/dnc/press07/progress", "dropped", 0, false), 0u);
  // Of the retained messages of a topic, only the latest waits.
  service->Publish("plant1/dnc/press07/state", "busy", 1, true);
  const BrokerLink::Ticket state = service->Publish("plant1/dnc/press07/state", "idle", 1, true);
  // Attempts fail while the broker is down, each after a longer pause.
  ASSERT_TRUE(ServeUntil({service.get()}, [&] { return service->LastError().find("refused") != std::string::npos; }))
      << service->LastError();

  ASSERT_TRUE(broker_.Start());
  auto mes = Connected(Subscriber("mes", {"plant1/dnc/press07/#"}));
  std::vector<MqttMessage> got;
  ASSERT_TRUE(Receive({service.get(), mes.get()}, *mes, got, 2));
  EXPECT_TRUE(service->Connected());
  EXPECT_EQ(got, (std::vector<MqttMessage>{{"plant1/dnc/press07/result", "made while away"},
                                           {"plant1/dnc/press07/state", "idle"}}));
  // The messages that waited are acknowledged once the broker has them
  // (the replaced one never is, and keeps nothing unsettled); the
  // connection's losses and its return were told in order.
  ASSERT_TRUE(ServeUntil({service.get()}, [&] { return service->Settled(); }));
  EXPECT_EQ(service->TakeAcknowledged(), (std::vector<BrokerLink::Ticket>{away, state}));
  const std::vector<BrokerEvent> events = service->TakeEvents();
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events.front().kind, BrokerEvent::Kind::kLost);
  EXPECT_EQ(events.back(), (BrokerEvent{BrokerEvent::Kind::kConnected, ""}));
  // Its subscription came back with it.
  mes->Publish("plant1/dnc/press07/cmd", "after the restart", 1, false);
  std::vector<MqttMessage> commands;
  ASSERT_TRUE(Receive({service.get(), mes.get()}, *service, commands, 1));
  EXPECT_EQ(commands.front().payload, "after the restart");
}

// A topic MQTT forbids to publish on: libmosquitto refuses the message for
// good, and nothing waits for it.
TEST_F(BrokerLinkTest, AMessageThatCanNeverGoLeavesNothingUnsettled) {
  auto service = Connected(Options(broker_, "plant1/dnc/press07"));
  service->Publish("plant1/dnc/+/result", "nowhere", 1, false);
  ASSERT_TRUE(ServeUntil({service.get()}, [&] { return service->Settled(); }));
  EXPECT_TRUE(service->TakeAcknowledged().empty());
}

TEST_F(BrokerLinkTest, APayloadOverTheLimitComesWithItsSizeAlone) {
  MqttOptions limited = Subscriber("plant1/dnc/press07", {"plant1/dnc/press07/cmd"});
  limited.largest_payload = 16;
  auto service = Connected(limited);
  auto mes = Connected(Options(broker_, "mes"));
  mes->Publish("plant1/dnc/press07/cmd", std::string(17, 'x'), 1, false);
  mes->Publish("plant1/dnc/press07/cmd", std::string(16, 'y'), 1, false);
  std::vector<MqttMessage> got;
  ASSERT_TRUE(Receive({service.get(), mes.get()}, *service, got, 2));
  EXPECT_EQ(got, (std::vector<MqttMessage>{{"plant1/dnc/press07/cmd", "", 17},
                                           {"plant1/dnc/press07/cmd", std::string(16, 'y'), 0}}));
}

// A broker of the test's own, on a thread: it answers each CONNECT with
// the bytes `answer` gives for the CONNECT's protocol level, and keeps the
// connection open until the test ends.
class ScriptedBroker {
 public:
  using Answer = std::function<std::string(int level)>;
  explicit ScriptedBroker(Answer answer) : answer_(std::move(answer)), listening_(test::BindLoopback(port_)) {
    ::listen(listening_, 4);
    server_ = std::thread([this] { Serve(); });
  }
  ~ScriptedBroker() {
    ::shutdown(listening_, SHUT_RDWR);
    server_.join();
    for (int connection : connections_) ::close(connection);
    ::close(listening_);
  }
  int port() const { return port_; }
  // The protocol level of each CONNECT so far, in order.
  std::vector<int> levels() {
    const std::lock_guard lock(mutex_);
    return levels_;
  }

 private:
  void Serve() {
    for (int connection; (connection = ::accept(listening_, nullptr, nullptr)) >= 0;) {
      connections_.push_back(connection);
      // A CONNECT: its type, a one-byte length, then "\0\4MQTT" and the level.
      unsigned char head[2] = {};
      std::string body;
      if (::recv(connection, head, 2, MSG_WAITALL) != 2) continue;
      body.resize(head[1]);
      if (::recv(connection, body.data(), body.size(), MSG_WAITALL) != static_cast<ssize_t>(body.size())) continue;
      const int level = body.size() > 6 ? body[6] : 0;
      {
        const std::lock_guard lock(mutex_);
        levels_.push_back(level);
      }
      const std::string reply = answer_(level);
      (void)!::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
    }
  }

  Answer answer_;
  int port_ = 0;
  int listening_;
  std::vector<int> connections_;  // the server thread's until it ends
  std::mutex mutex_;
  std::vector<int> levels_;  // under mutex_
  std::thread server_;
};

constexpr int kMqtt311 = 4;
const std::string kAccepted311("\x20\x02\x00\x00", 4);
// 3.1.1's "unacceptable protocol version", as a broker of 3.1.1 says it.
const std::string kUnacceptable311("\x20\x02\x00\x01", 4);
// MQTT 5: accepted, no properties; then the broker's Disconnect with
// 0x8E, "Session taken over".
const std::string kAcceptedThenTakenOver("\x20\x03\x00\x00\x00" "\xE0\x01\x8E", 8);

MqttOptions ScriptedOptions(const ScriptedBroker& broker) {
  MqttOptions options;
  options.broker = {false, "127.0.0.1", broker.port()};
  options.client_id = "plant1/dnc/press07";
  return options;
}

TEST(BrokerLinkScripted, SpeaksMqtt311ToABrokerThatKnowsNothingNewer) {
  ScriptedBroker broker([](int level) { return level == kMqtt311 ? kAccepted311 : kUnacceptable311; });
  BrokerLink link(ScriptedOptions(broker), SteadyMs);
  ASSERT_TRUE(link.Start());
  ASSERT_TRUE(ServeUntil({&link}, [&] { return link.Connected(); })) << link.LastError();
  EXPECT_EQ(link.TakeEvents(), (std::vector<BrokerEvent>{{BrokerEvent::Kind::kConnected, ""}}));
  EXPECT_EQ(broker.levels(), (std::vector<int>{5, kMqtt311}));
}

TEST(BrokerLinkScripted, ABrokersReasonForEndingTheConnectionIsTold) {
  ScriptedBroker broker([](int) { return kAcceptedThenTakenOver; });
  BrokerLink link(ScriptedOptions(broker), SteadyMs);
  ASSERT_TRUE(link.Start());
  std::vector<BrokerEvent> events;
  ASSERT_TRUE(ServeUntil({&link}, [&] {
    for (BrokerEvent& event : link.TakeEvents()) events.push_back(std::move(event));
    return events.size() >= 2;
  }));
  EXPECT_EQ(events, (std::vector<BrokerEvent>{
                        {BrokerEvent::Kind::kConnected, ""},
                        {BrokerEvent::Kind::kLost, "the connection to the broker ended: Session taken over"}}));
}

TEST(MqttLinkRetry, WaitsLongerAfterEachFailureUpToTheLongest) {
  std::int64_t now = 0;
  MqttOptions options;
  options.broker = {false, "127.0.0.1", FreeLoopbackPort()};
  options.client_id = "press07";
  options.first_retry_ms = 1000;
  options.longest_retry_ms = 4000;
  BrokerLink link(options, [&] { return now; });
  ASSERT_TRUE(link.Start());
  std::vector<std::int64_t> pauses;
  for (int attempt = 0; attempt < 5; ++attempt) {
    // Nothing listens: the broker's thread tells of each attempt's failure.
    while (link.NextDeadlineMs() == std::numeric_limits<std::int64_t>::max()) {
      pollfd wait{link.Descriptor(), POLLIN, 0};
      ::poll(&wait, 1, 1000);
      link.Serve();
    }
    pauses.push_back(link.NextDeadlineMs() - now);
    now = link.NextDeadlineMs();
    link.Serve();
  }
  EXPECT_EQ(pauses, (std::vector<std::int64_t>{1000, 2000, 4000, 4000, 4000}));
  EXPECT_FALSE(link.Connected());
}

}  // namespace
}  // namespace tessaly::service
