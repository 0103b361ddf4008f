// What the machine says about a serial port, read from /dev, /sys, /proc and
// /run under a root directory ("/" for the machine itself, a fake tree in
// tests): whether the device is there and who may use it, which processes
// hold it, its driver and USB identity, and the lock files serial tools share.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/serial_port.h"

namespace tessaly::platform {

struct Holder {
  int pid = 0;
  std::string program;  // its command name, e.g. "minicom"
  bool operator==(const Holder&) const = default;
};

// Who runs the program: what decides access to a device, and whose open
// files it may see in /proc (its own processes', or everyone's for root).
struct Identity {
  unsigned uid = 0;
  std::vector<unsigned> groups;  // the primary group and the others
  std::string user;
};
Identity CurrentIdentity();

struct PortFacts {
  std::string device;      // "/dev/ttyUSB0", as seen from the root, links followed
  std::string by_id;       // its /dev/serial/by-id/ link, or empty
  std::string driver;      // "ftdi_sio", "serial8250", ... or empty
  // A USB adapter's vendor "0403", product "6001" and serial "A10KXYZ" as
  // sysfs gives them; empty off USB (the serial also when it has none).
  std::string usb_vendor;
  std::string usb_product;
  std::string usb_serial;
  std::vector<Holder> holders;  // other processes with it open
  std::vector<int> lockers;     // those of them with a flock on it (/proc/locks)
  int unseen = 0;  // processes whose open files could not be looked at
};

struct DeviceAccess {
  bool exists = false;
  bool allowed = false;     // read and write for `identity`
  bool group_may = false;   // its group may read and write it
  std::string owner;        // the user and the group that own it, e.g. "dialout"
  std::string group;
  std::string mode;         // "crw-rw----"
};

class SystemTree {
 public:
  // `root` ends with '/'.
  explicit SystemTree(std::string root);

  // The device path a port name stands for ("COM1" is /dev/ttyS0).
  static std::string DeviceFor(const std::string& port);

  // `path` with every symbolic link in it followed inside the root, e.g. a
  // /dev/serial/by-id/ name or a socat link to /dev/pts/3; a relative path
  // is taken from the current directory, as an open would.
  std::string Resolve(const std::string& path) const;

  // Serial ports the kernel lists, in name order.
  std::vector<PortFacts> Ports() const;
  // The port as `who` may see it: the open files of other users' processes
  // are hidden from all but root, and counted as unseen.
  PortFacts Describe(const std::string& device, const Identity& who) const;
  DeviceAccess Access(const std::string& device, const Identity& identity) const;
  // True when the device is held for exclusive use (TIOCEXCL or a lock
  // taken with flock), so that an open as fOpenComm does it fails.
  bool HeldExclusively(const std::string& device) const;
  // The process that the library's UUCP lock file for the device names
  // (its name and directory as the library makes them, TESSALY_LOCK_DIR
  // included, read under the root), with whether it still runs; nothing
  // without a lock file.
  struct Lock {
    std::string path;
    int pid = 0;  // 0 with `live`: not a file, so held by someone unnamed
    bool live = false;
  };
  std::optional<Lock> LockOf(const std::string& device) const;
  // Running processes whose command name is `program`.
  std::vector<Holder> Running(const std::string& program) const;
  // The control groups of process `pid` as /proc/PID/cgroup lists them, a
  // line each ("0::/system.slice/cron.service"); empty when it is gone.
  std::string ControlGroups(int pid) const;
  // The FTDI latency timer of a USB serial device, in milliseconds.
  std::optional<int> LatencyTimerMs(const std::string& device) const;

 private:
  std::string Under(const std::string& path) const;
  void FindHolders(PortFacts& facts, const Identity& who) const;
  std::vector<int> LockersOf(const std::string& device) const;

  std::string root_;
};

}  // namespace tessaly::platform
