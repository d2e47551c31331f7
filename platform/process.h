// Process facilities: executable path, working folder, environment,
// temporary folder, exit, debugger detection and sleeping.
#pragma once
#include <cstdint>
#include <string>

namespace plat {

// Full path of the running executable ("" when it cannot be read).
std::string exe_path();
// Working folder of the process; set_current_dir returns false on failure.
std::string current_dir();
bool set_current_dir(const std::string& dir);
// Environment variable, or "" when unset.
std::string get_env(const char* name);
bool has_env(const char* name);
// Folder for temporary files, with a trailing '/'.
std::string temp_dir();
// Ends the process at once with the code, running no further program code
// (no atexit handlers, no static destructors).
[[noreturn]] void exit_now(int code);
// True when a debugger (ptrace tracer) is attached to the process.
bool debugger_present();
// Stops in the debugger when one is attached; otherwise does nothing.
void debug_break();
void sleep_ms(uint32_t ms);
// Debugger output: the text goes to stderr while a debugger is attached,
// nowhere otherwise.
void debug_output(const char* text);
// Id of the calling thread (small, stable for the thread's life).
uint64_t thread_id();

}  // namespace plat
