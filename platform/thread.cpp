// Thread placement over sched_setaffinity, sched_setscheduler and
// setpriority on the calling thread.
#include "platform/thread.h"

#include <cerrno>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace plat {

int cpu_count() {
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

int current_cpu() { return sched_getcpu(); }

bool pin_current_thread_to_cpu(int cpu) {
  if (cpu < 0 || cpu >= CPU_SETSIZE) return false;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  // pid 0 is the calling thread.
  return sched_setaffinity(0, sizeof set, &set) == 0;
}

bool raise_current_thread_priority() {
  sched_param prm{};
  prm.sched_priority = sched_get_priority_max(SCHED_FIFO);
  if (prm.sched_priority >= 0 && sched_setscheduler(0, SCHED_FIFO, &prm) == 0) return true;
  // Without real-time rights, try the best nice value the limits allow.
  const pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
  errno = 0;
  const int before = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
  if (errno != 0) return false;
  for (int nice = -20; nice < before; ++nice)
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0) return true;
  return false;
}

}  // namespace plat
