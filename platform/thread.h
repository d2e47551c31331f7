// Thread placement: binding the calling thread to one processor and raising
// its scheduling priority. Both are best effort: a system that refuses
// leaves the thread as it was and the call says so, nothing fails.
#pragma once

namespace plat {

// Number of processors online (at least 1).
int cpu_count();
// Processor the calling thread runs on at this moment, or -1 when unknown.
int current_cpu();
// Binds the calling thread to processor `cpu`. Returns false and changes
// nothing when the processor does not exist or lies outside the set the
// process may use.
bool pin_current_thread_to_cpu(int cpu);
// Raises the calling thread to the highest priority the process may use:
// real-time FIFO scheduling when permitted, else the lowest nice value
// allowed. Returns true when the priority was raised at all. The change
// ends with the thread.
bool raise_current_thread_priority();

}  // namespace plat
