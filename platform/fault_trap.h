// Running a short piece of code that may execute a faulting instruction
// (an illegal opcode, a floating-point or integer trap, a bad access) and
// learning whether it did, instead of the process being killed.
#pragma once
#include <type_traits>

namespace plat {

// Runs fn(arg) with hardware faults trapped. Returns true when fn returned
// normally, false when an instruction in it faulted; in that case fn is
// abandoned where it faulted and the floating-point environment (control
// and status words) is put back as it was before the call.
//
// fn must be plain code: a fault skips the rest of it, so it must not own
// objects with destructors, hold locks or throw. Calls are serialised
// process-wide; a fault in another thread meanwhile goes to the handler
// that was installed before.
bool run_trapping_faults(void (*fn)(void*), void* arg);

// The same for a callable: run_trapping_faults([&] { ... }).
template <class F>
bool run_trapping_faults(F&& f) {
  using Fn = std::remove_reference_t<F>;
  return run_trapping_faults([](void* p) { (*static_cast<Fn*>(p))(); },
                             const_cast<void*>(static_cast<const void*>(&f)));
}

}  // namespace plat
