// What the operating system tells about this process and others on the machine: the facts
// a session record shows (machine, OS user, program, process id) and the facts that tell
// whether the process that wrote a record still runs. Linux (/proc) only.
//
// Thread-safe: the facts of this process are read once, and again in a child of fork().
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace platform::dbserver {

struct ProcessFacts {
  std::string machine;  // host name
  std::string os_user;  // login name of the effective user, else its number
  std::string program;  // the executable's name, without its folder
  pid_t pid = 0;
  std::string boot_id;        // changes with every boot of the machine
  std::string pid_namespace;  // process ids mean the same only within one namespace
  std::string start_time;     // when this process started, in clock ticks since boot
};

ProcessFacts ThisProcess();

// The start time of process `pid` in clock ticks since boot, or nothing when no such
// process runs. Together with the pid it names one process for the life of a boot.
std::optional<std::string> ProcessStartTime(pid_t pid);

}  // namespace platform::dbserver
