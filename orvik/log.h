// The log: named channels that write into one log file beside the
// executable, with per-channel verbosity from a ".log.ini" file.
//
// A channel is a cheap object; it finds its stream lazily, checks the
// verbosity limits before any text is built and hands the writer a LogEntry
// into which the writer streams text ending with a line end:
//
//   orvik::io::log_error().entry() << "'" << name << "' open failed" << std::endl;
//
// Every entry is written with the prefix "[name] " and, for errors and
// warnings, "error: " or "warning: "; further lines of the entry are
// indented to the prefix's width. Errors and warnings also go to the
// debugger output while a debugger is attached.
#pragma once
#include <climits>
#include <cstdio>
#include <memory>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "orvik/ptr.h"

namespace orvik {

// Severities and the channel flags that select them.
enum LogSeverity : int { log_severity_error = 0, log_severity_warning = 1, log_severity_info = 2 };
inline constexpr int log_flag_error = 1;
inline constexpr int log_flag_warning = 2;
inline constexpr int log_flag_info = 0;

// A verbosity record: a message of level L passes a severity when L is at
// most the level; nothing passes while counter is above 0.
struct LogLimits {
  int counter = 0;
  bool is_default = true;
  int levels[3] = {INT_MAX, INT_MAX, INT_MAX};

  bool passes(int severity, int level) const { return counter <= 0 && level <= levels[severity]; }
};

// The records: the global one ("!") that every message must pass, the
// default one ("*") of unnamed channels and new entries, and one per name.
struct LogLimitSet {
  LogLimits global;
  LogLimits defaults;
  std::unordered_map<std::string, LogLimits> channels;

  // The entry of a name, made as a copy of the default record when missing.
  LogLimits& entry(const std::string& name);
};

// Applies the text of a ".log.ini" file to a set of records. Never throws
// for bad input: unsupported tokens are skipped and described in warnings
// (when given).
void parse_log_ini(std::string_view text, LogLimitSet& limits, std::vector<std::string>* warnings = nullptr);

// Stream buffer of a log stream: collects an entry's text and writes it with
// the channel's prefix into the log file, which is opened at the first write.
class LogFileBuf : public std::streambuf {
 public:
  LogFileBuf();
  ~LogFileBuf() override;

  // An empty or null name means no file; otherwise the name and the mode with
  // the output bit are kept for the first write.
  void set_file(const char* name, int mode);
  // Switches the buffer to a channel; pending text of another channel is
  // written out first.
  void set_channel(const char* name, int severity, int level);
  // Writes pending text and closes the file; later output opens nothing.
  void close();

  const std::string& file_name() const { return file_name_; }
  // The path of the open file ("" while none is open).
  const std::string& opened_path() const { return opened_path_; }
  int open_mode() const { return open_mode_; }
  bool is_open() const { return file_ != nullptr; }

 protected:
  int sync() override;
  int_type overflow(int_type c) override;

 private:
  bool pending_write(int c);

  bool debugger_present_;
  std::FILE* file_ = nullptr;
  int open_mode_ = 0;
  std::string file_name_;
  std::string opened_path_;
  std::unique_ptr<char[]> buffer_;
  std::size_t buffer_size_ = 0;
  std::string channel_name_;
  bool has_channel_name_ = false;
  int severity_ = 2;
  int level_ = 0;
  std::string prefix_;
  bool at_entry_start_ = true;
  bool after_line_end_ = false;
};

class LogStream : public std::ostream {
 public:
  // Holds the stream and the result of its output check for the life of a
  // log entry.
  class Sentry {
   public:
    explicit Sentry(LogStream& stream);
    ~Sentry();
    Sentry(const Sentry&) = delete;
    Sentry& operator=(const Sentry&) = delete;
    bool ok() const { return ok_; }
    LogStream& stream() const { return stream_; }

   private:
    LogStream& stream_;
    bool ok_;
  };

  // Without a name the stream has no file.
  LogStream();
  explicit LogStream(const char* file_name);
  ~LogStream() override;

  LogFileBuf* buf() { return &buf_; }

 private:
  LogFileBuf buf_;
};

// A stream plus a shared guard; copies share the guard. An empty entry has
// no stream and every output to it is skipped.
class LogEntry {
 public:
  LogEntry() = default;
  LogEntry(LogStream* stream, Ptr<LogStream::Sentry> sentry) : stream(stream), sentry(std::move(sentry)) {}

  explicit operator bool() const { return stream != nullptr; }

  template <class T>
  const LogEntry& operator<<(const T& value) const {
    if (stream) *stream << value;
    return *this;
  }
  const LogEntry& operator<<(const char* text) const {
    if (stream) *stream << (text ? text : "(null)");
    return *this;
  }
  const LogEntry& operator<<(char* text) const { return *this << static_cast<const char*>(text); }
  const LogEntry& operator<<(std::ostream& (*manip)(std::ostream&)) const {
    if (stream) manip(*stream);
    return *this;
  }
  const LogEntry& operator<<(std::ios_base& (*manip)(std::ios_base&)) const {
    if (stream) manip(*stream);
    return *this;
  }

  LogStream* stream = nullptr;
  Ptr<LogStream::Sentry> sentry;
};

using LogStreamGetter = LogStream* (*)();
struct LogTestPaths;

class LogChannel {
 public:
  // Unnamed channel whose stream comes from the getter.
  LogChannel(LogStreamGetter getter, int flags, int level = 0);
  // Unnamed channel on a fixed stream.
  LogChannel(LogStream* stream, int flags, int level = 0);
  // Named channel on the default log stream.
  LogChannel(const char* name, int flags, int level = 0);
  ~LogChannel();
  LogChannel(const LogChannel&) = delete;
  LogChannel& operator=(const LogChannel&) = delete;

  // An entry for a message of the channel's own level or the given one;
  // empty when the message is filtered out or there is no stream.
  LogEntry entry();
  LogEntry entry(int level);

  const std::string& name() const { return name_; }
  int severity() const { return severity_; }
  int level() const { return level_; }
  // True once the channel has its stream.
  bool has_stream() const { return stream_ != nullptr; }
  LogStream* stream() const { return stream_; }

 private:
  friend void log_reset_for_tests(const LogTestPaths*);
  void link();

  LogStream* stream_ = nullptr;
  LogStreamGetter getter_ = nullptr;
  std::string name_;
  LogLimits* limits_ = nullptr;
  int severity_ = 2;
  int level_ = 0;
  LogChannel* next_ = nullptr;  // list of every channel, for test resets
};

// The default log stream, created on first call (the getter of named
// channels).
LogStream* log_init();
// The log file's name (the executable's file name without folder and
// extension, + ".log") and the verbosity file's name (+ ".log.ini"); the
// folder search of open_log_file places them beside the executable.
const char* log_file_name();
const char* log_ini_file_name();
// The process-wide log lock.
std::recursive_mutex& log_lock();
// The live verbosity records.
LogLimitSet& log_limits();

// Opens a log-like file (mode: open-mode bits, 8 input, 16 output, 32
// truncate): the name's own folder, the executable's folder, the
// temporary folder, then the current folder; an existing file opened for
// output is first moved to base + ".prev" + extension; when a name cannot be
// opened, base + "_" + counter (base 36) + extension is tried. For input,
// only the first folder is tried. On success the path opened is stored in
// opened_path when given.
bool open_log_file(std::FILE*& file, const char* name, int mode, std::string* opened_path = nullptr);

// The framework's channels, built on first use.
LogChannel& log_error();    // unnamed, error
LogChannel& log_warning();  // unnamed, warning
LogChannel& log_info();     // unnamed, info
LogChannel& exception_log();       // "exception", error
LogChannel& assertion_log();       // "assertion", error
LogChannel& assertion_log_info();  // "assertion", info

namespace io {
LogChannel& log_info();     // "orvik.io", info
LogChannel& log_warning();  // "orvik.io", warning
LogChannel& log_error();    // "orvik.io", error
}  // namespace io

// Test hook: where the log lives. exe stands for the executable's path;
// base, when set, replaces the log's name without ".log" (a path or a bare
// name); the folders replace the executable's, the temporary and the
// current folder in the search of open_log_file (empty = the real one).
struct LogTestPaths {
  std::string exe;
  std::string base;
  std::string exe_dir;
  std::string temp_dir;
  std::string current_dir;
};
// Closes the log file, forgets the ".log.ini" and every level, and points the
// log at the given paths (null: the real ones). Channels fetch their stream
// anew.
void log_reset_for_tests(const LogTestPaths* paths);

}  // namespace orvik
