// Log channels, the log stream and its file buffer (being filled in).
#include "orvik/log.h"

namespace orvik {

// Returns the limits stored under name, inserting a copy of defaults the first time a name is
// asked for; later changes to defaults leave entries already made as they were.
LogLimits& LogLimitSet::entry(const std::string& name) {
  auto it = channels.find(name);
  if (it == channels.end()) it = channels.emplace(name, defaults).first;
  return it->second;
}
void parse_log_ini(std::string_view, LogLimitSet&, std::vector<std::string>*) {}

LogFileBuf::LogFileBuf() : debugger_present_(false) {}
LogFileBuf::~LogFileBuf() = default;
void LogFileBuf::set_file(const char*, int) {}
void LogFileBuf::set_channel(const char*, int, int) {}
void LogFileBuf::close() {}
int LogFileBuf::sync() { return 0; }
LogFileBuf::int_type LogFileBuf::overflow(int_type) { return traits_type::eof(); }
bool LogFileBuf::pending_write(int) { return false; }

LogStream::Sentry::Sentry(LogStream& stream) : stream_(stream), ok_(stream.good()) {}
LogStream::Sentry::~Sentry() = default;
// The ostream base is built before buf_, so it starts with no buffer, which sets badbit; rdbuf
// then attaches buf_ and, since that buffer is not null, clears the state back to good.
LogStream::LogStream() : std::ostream(nullptr) { rdbuf(&buf_); }
LogStream::LogStream(const char*) : LogStream() {}
LogStream::~LogStream() = default;

LogChannel::LogChannel(LogStreamGetter getter, int flags, int level) : getter_(getter), level_(level) {}
LogChannel::LogChannel(LogStream* stream, int flags, int level) : stream_(stream), level_(level) {}
// A null name is stored as the empty string.
LogChannel::LogChannel(const char* name, int flags, int level) : name_(name ? name : ""), level_(level) {}
LogChannel::~LogChannel() = default;
// Uses the level given at construction.
LogEntry LogChannel::entry() { return entry(level_); }
LogEntry LogChannel::entry(int) { return {}; }
void LogChannel::link() {}

LogStream* log_init() { return nullptr; }
const char* log_file_name() { return ""; }
const char* log_ini_file_name() { return ""; }
// Allocated once and never destroyed, so the lock and the limits below stay usable from code that
// runs while static objects are torn down at exit; being recursive, the lock can be taken again by
// a thread that already holds it.
std::recursive_mutex& log_lock() {
  static auto* lock = new std::recursive_mutex;
  return *lock;
}
LogLimitSet& log_limits() {
  static auto* limits = new LogLimitSet;
  return *limits;
}
bool open_log_file(std::FILE*&, const char*, int, std::string*) { return false; }
// Each channel is built on the first call and then shared; these three get their stream through
// log_init, while the named ones below carry a name instead.
LogChannel& log_error() { static auto* c = new LogChannel(log_init, log_flag_error); return *c; }
LogChannel& log_warning() { static auto* c = new LogChannel(log_init, log_flag_warning); return *c; }
LogChannel& log_info() { static auto* c = new LogChannel(log_init, log_flag_info); return *c; }
LogChannel& exception_log() { static auto* c = new LogChannel("exception", log_flag_error); return *c; }
LogChannel& assertion_log() { static auto* c = new LogChannel("assertion", log_flag_error); return *c; }
LogChannel& assertion_log_info() { static auto* c = new LogChannel("assertion", log_flag_info); return *c; }
namespace io {
// All three share the name orvik.io and differ only in their flag.
LogChannel& log_info() { static auto* c = new LogChannel("orvik.io", log_flag_info); return *c; }
LogChannel& log_warning() { static auto* c = new LogChannel("orvik.io", log_flag_warning); return *c; }
LogChannel& log_error() { static auto* c = new LogChannel("orvik.io", log_flag_error); return *c; }
}  // namespace io
void log_reset_for_tests(const LogTestPaths*) {}

}  // namespace orvik
