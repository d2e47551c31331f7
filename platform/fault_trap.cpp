// Fault trapping over sigaction and sigsetjmp: while a guarded call runs,
// SIGILL, SIGFPE, SIGSEGV and SIGBUS raised by the calling thread jump back
// to the guard; the previous handlers are restored when the call ends.
#include "platform/fault_trap.h"

#include <atomic>
#include <cfenv>
#include <csetjmp>
#include <mutex>
#include <pthread.h>
#include <signal.h>

namespace plat {
namespace {

constexpr int kSignals[] = {SIGILL, SIGFPE, SIGSEGV, SIGBUS};
constexpr int kCount = sizeof kSignals / sizeof kSignals[0];

std::mutex g_lock;                 // one guarded call at a time
struct sigaction g_old[kCount];    // handlers to restore
sigjmp_buf g_env;
pthread_t g_owner;
std::atomic<bool> g_active{false};

int index_of(int sig) {
  for (int i = 0; i < kCount; ++i)
    if (kSignals[i] == sig) return i;
  return -1;
}

void on_fault(int sig, siginfo_t* info, void*) {
  if (g_active.load() && pthread_equal(pthread_self(), g_owner)) siglongjmp(g_env, sig);
  // Not ours: hand the signal to the previous handler. A fault re-executes
  // the instruction on return; a sent signal is sent again.
  const int i = index_of(sig);
  if (i >= 0) sigaction(sig, &g_old[i], nullptr);
  if (info == nullptr || info->si_code <= 0) raise(sig);
}

// Kept apart from the caller so that nothing of the caller's lives in the
// frame that sigsetjmp returns to twice.
bool guarded_call(void (*fn)(void*), void* arg) {
  if (sigsetjmp(g_env, 1) != 0) return false;
  g_active.store(true);
  fn(arg);
  g_active.store(false);
  return true;
}

}  // namespace

bool run_trapping_faults(void (*fn)(void*), void* arg) {
  std::lock_guard<std::mutex> hold(g_lock);
  std::fenv_t fp;
  std::fegetenv(&fp);

  struct sigaction sa {};
  sa.sa_sigaction = on_fault;
  sa.sa_flags = SA_SIGINFO;
  sigemptyset(&sa.sa_mask);
  for (int i = 0; i < kCount; ++i) sigaction(kSignals[i], &sa, &g_old[i]);
  g_owner = pthread_self();

  // Puts the handlers back however the call ends (fn may throw).
  struct Restore {
    ~Restore() {
      g_active.store(false);
      for (int i = 0; i < kCount; ++i) sigaction(kSignals[i], &g_old[i], nullptr);
    }
  } restore;

  const bool completed = guarded_call(fn, arg);
  if (!completed) std::fesetenv(&fp);
  return completed;
}

}  // namespace plat
