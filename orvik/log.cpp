// Log channels, the log stream and its file buffer, the log file's name and
// folder search with ".prev" rotation, and the framework's channels.
//
// Everything process-wide here is built on first use and never destroyed, so
// channels work from any static constructor or destructor; the default log
// file is flushed and closed by an exit handler.
#include "orvik/log.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/process.h"

namespace orvik {

namespace {

// Same values as orvik's mode bits: append 1, input 8, output 16, truncate 32.
constexpr int mode_append = 1;
constexpr int mode_in = 8;
constexpr int mode_out = 16;
constexpr int mode_trunc = 32;
constexpr std::size_t log_buffer_size = 4096;

struct LogState {
  std::string base;         // log path without ".log"
  std::string exe_dir;      // folders of the search, with a trailing '/'
  std::string temp_dir;
  std::string current_dir;
  std::string log_name;
  std::string ini_name;
  LogStream* default_stream = nullptr;
  bool exit_handler = false;
  // entry exchanges this flag, so only the first entry of any channel reads the ".log.ini".
  std::atomic<bool> ini_read{false};
  // Head of the list of all live channels, linked through next_; new channels are pushed at the
  // front.
  LogChannel* channels = nullptr;
};

// An empty folder stays empty, so the bare name is used relative to the current folder. "logs"
// becomes "logs/".
std::string with_slash(std::string dir) {
  if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
  return dir;
}

// Index just past the last '/' or '\'.
std::size_t file_part(const std::string& path) {
  // For example, "dir/app.exe" gives 4 and "app.exe" gives 0.
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? 0 : slash + 1;
}

// The log's base name is the executable's file name without folder and
// extension; the folder search of open_log_file puts the file beside the
// executable.
void set_paths(LogState& s, const LogTestPaths* paths) {
  const std::string exe = paths && !paths->exe.empty() ? paths->exe : plat::exe_path();
  if (exe.empty()) {
    s.base = "_orvik";
    s.exe_dir.clear();
  } else {
    const std::size_t name = file_part(exe);
    const std::size_t dot = exe.rfind('.');
    // A dot counts only inside the file part. "/bin/app.exe" gives "app", "/opt/x.y/app" gives
    // "app", and ".cfg" has its dot at the name start, so it stays whole.
    s.base = exe.substr(name, dot != std::string::npos && dot > name ? dot - name : std::string::npos);
    s.exe_dir = exe.substr(0, name);
  }
  s.temp_dir = with_slash(plat::temp_dir());
  s.current_dir = "./";
  // Test values are applied after the real ones and win over them. base may carry a folder, which
  // open_log_file then searches first.
  if (paths) {
    if (!paths->base.empty()) s.base = paths->base;
    if (!paths->exe_dir.empty()) s.exe_dir = with_slash(paths->exe_dir);
    if (!paths->temp_dir.empty()) s.temp_dir = with_slash(paths->temp_dir);
    if (!paths->current_dir.empty()) s.current_dir = with_slash(paths->current_dir);
  }
  s.log_name = s.base + ".log";
  s.ini_name = s.base + ".log.ini";
}

LogState& state() {
  static LogState* s = [] {
    auto* created = new LogState;
    set_paths(*created, nullptr);
    return created;
  }();
  return *s;
}

// Registered with atexit by log_init. It takes the lock so that it cannot close the file in the
// middle of another thread's entry.
void close_default_log() {
  std::lock_guard<std::recursive_mutex> hold(log_lock());
  if (LogStream* stream = state().default_stream) stream->buf()->close();
}

// The error bit wins over the warning bit: flags 3 give 0, 2 gives 1, and 0 gives 2 (info).
int severity_of(int flags) { return (flags & 1) ? 0 : (flags & 2) ? 1 : 2; }

// With the input bit: "rb", "r+b" with output, or "w+b" with output and truncate. The "x" flag
// makes fopen fail when the name exists, so open_log_file renames the old file first and otherwise
// falls back to numbered names.
const char* fopen_mode(int mode) {
  if (mode & mode_in) return (mode & mode_out) ? ((mode & mode_trunc) ? "w+b" : "r+b") : "rb";
  // A new file only: never truncate or write through an existing file or a
  // link that someone placed under the name (the temporary folder is shared).
  if (mode & mode_trunc) return "wbx";
  if (mode & mode_append) return "ab";
  return nullptr;  // plain output: open always, write from the start
}

// Plain output opens an existing file with "r+b", so writes overwrite it from offset 0. Otherwise
// the file is created with "wb".
std::FILE* open_path(const std::string& path, int mode) {
  if (const char* how = fopen_mode(mode)) return std::fopen(path.c_str(), how);
  if (std::FILE* f = std::fopen(path.c_str(), "r+b")) return f;
  return std::fopen(path.c_str(), "wb");
}

// Most significant digit first; the do loop makes 0 give "0". For example, 37 gives "11" and 101
// (2·36 + 29) gives "2t".
std::string base36(unsigned n) {
  std::string digits;
  do {
    digits.insert(digits.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[n % 36]);
    n /= 36;
  } while (n);
  return digits;
}

// Reads the ".log.ini" once with logging silenced, then reports what it
// skipped.
void read_log_ini() {
  // The raised global counter filters every message logged during the read. The warnings are
  // therefore collected and written only after the silence and the lock end.
  LogLimitSet& limits = log_limits();
  std::vector<std::string> warnings;
  const std::string ini = log_ini_file_name();
  {
    std::lock_guard<std::recursive_mutex> hold(log_lock());
    struct Silence {
      LogLimits& global;
      explicit Silence(LogLimits& g) : global(g) { ++global.counter; }
      ~Silence() { --global.counter; }
    } silence(limits.global);
    std::FILE* file = nullptr;
    // Input searches only the first folder, so a missing file means default levels and no
    // warnings.
    if (open_log_file(file, ini.c_str(), mode_in)) {
      std::string text;
      char chunk[4096];
      std::size_t got;
      constexpr std::size_t max_size = 1 << 20;
      while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0 && text.size() < max_size) text.append(chunk, got);
      std::fclose(file);
      std::string lf;  // CR LF read as LF
      lf.reserve(text.size());
      // Only a CR directly followed by LF is dropped; a lone CR is kept.
      for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lf += text[i];
      // Any exception becomes a warning, so a failing read never escapes into the entry that
      // triggered it.
      try {
        parse_log_ini(lf, limits, &warnings);
      } catch (...) {
        warnings.push_back("reading failed");
      }
    }
  }
  // ini_read is already set, so this entry does not read the file again.
  for (const std::string& w : warnings) log_warning().entry() << "'" << ini << "': " << w << std::endl;
}

}  // namespace

// ---- file names, lock, records ---------------------------------------------

const char* log_file_name() { return state().log_name.c_str(); }
const char* log_ini_file_name() { return state().ini_name.c_str(); }

// The mutex is recursive because entry calls the getter log_init while holding the lock, and
// log_init locks it again.
std::recursive_mutex& log_lock() {
  static auto* lock = new std::recursive_mutex;
  return *lock;
}

LogLimitSet& log_limits() {
  static auto* limits = new LogLimitSet;
  return *limits;
}

// The name splits at the last dot of its file part. "app.log" gives base "app" and extension
// ".log", so rotation makes "app.prev.log" and the fallbacks are "app_1.log", "app_2.log" and so
// on.
bool open_log_file(std::FILE*& file, const char* name, int mode, std::string* opened_path) {
  file = nullptr;
  if (!name || !*name) return false;
  const std::string full = name;
  const std::size_t file_at = file_part(full);
  const std::string own_dir = full.substr(0, file_at);
  const std::string file_name = full.substr(file_at);
  const std::size_t dot = file_name.rfind('.');
  const std::string base = dot == std::string::npos ? file_name : file_name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : file_name.substr(dot);

  LogState& s = state();
  std::vector<std::string> folders;
  // Repeated folders, such as an executable folder that is also the current folder, are tried
  // once.
  auto add_folder = [&](const std::string& dir) {
    const std::string d = with_slash(dir);
    for (const std::string& f : folders)
      if (f == d) return;
    folders.push_back(d);
  };
  if (!own_dir.empty()) add_folder(own_dir);
  add_folder(s.exe_dir);
  add_folder(s.temp_dir);
  add_folder(s.current_dir);

  for (const std::string& dir : folders) {
    const std::string path = dir + base + ext;
    // Any mode with output or truncate rotates, including read-write.
    if (mode & (mode_out | mode_trunc)) {
      // Keep the previous run's file as base.prev.ext (regular files only,
      // links are left alone).
      std::error_code ec;
      // symlink_status does not follow links, so a link under the name is never moved. Errors land
      // in ec and are ignored: a failed rename leaves the old file, and the exclusive open then
      // fails over to the numbered names.
      if (std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec))) {
        const std::string prev = dir + base + ".prev" + ext;
        std::filesystem::remove(prev, ec);
        std::filesystem::rename(path, prev, ec);
      }
    }
    std::string opened = path;
    file = open_path(path, mode);
    if (!file && (mode & mode_in)) return false;  // only the first folder is searched for reading
    // Up to 101 numbered names, "_1" through "_2t", are tried in this folder before the next
    // folder.
    for (unsigned n = 1; !file && n <= 101; ++n) {
      opened = dir + base + "_" + base36(n) + ext;
      file = open_path(opened, mode);
    }
    if (file) {
      if (opened_path) *opened_path = opened;
      return true;
    }
  }
  return false;
}

// ---- LogFileBuf --------------------------------------------------------------

LogFileBuf::LogFileBuf() : debugger_present_(plat::debugger_present()) {}

LogFileBuf::~LogFileBuf() { close(); }

// Nothing is opened here. The file opens at the first write, and the stored mode always has the
// output bit so that overflow accepts output.
void LogFileBuf::set_file(const char* name, int mode) {
  if (!name || !*name) {
    file_name_.clear();
    open_mode_ = 0;
  } else {
    file_name_ = name;
    open_mode_ = mode | mode_out;
  }
}

// Pending text of another channel or severity is written with the old prefix before the prefix
// changes. A named channel "orvik.io" of severity 0 gets "[orvik.io] error: ".
void LogFileBuf::set_channel(const char* name, int severity, int level) {
  const char* given = name ? name : "";
  if (pptr() > pbase() && (channel_name_ != given || severity != severity_)) pending_write(-1);
  channel_name_ = given;
  has_channel_name_ = name != nullptr;
  severity_ = severity;
  level_ = level;
  prefix_.clear();
  if (has_channel_name_) prefix_ = "[" + channel_name_ + "] ";
  if (severity == 0) prefix_ += "error: ";
  if (severity == 1) prefix_ += "warning: ";
  at_entry_start_ = true;
  after_line_end_ = false;
}

// Writing the pending text may open the file just for it. Clearing the name afterwards keeps later
// output from opening anything.
void LogFileBuf::close() {
  pending_write(-1);
  if (file_) std::fclose(file_);
  file_ = nullptr;
  file_name_.clear();
  opened_path_.clear();
  open_mode_ = 0;
}

// Returns -1 when the text reached neither a file nor a debugger.
int LogFileBuf::sync() { return pending_write(-1) ? 0 : -1; }

// Output is refused until set_file has supplied a name. The buffer is allocated at the first call,
// and the put area stops two bytes short: one for the character pending_write appends and one for
// the '\0' after it.
LogFileBuf::int_type LogFileBuf::overflow(int_type c) {
  if (!(open_mode_ & mode_out)) return traits_type::eof();
  if (!buffer_) {
    buffer_.reset(new char[log_buffer_size]);
    buffer_size_ = log_buffer_size;
    setp(buffer_.get(), buffer_.get() + buffer_size_ - 2);
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  const int ch = traits_type::eq_int_type(c, traits_type::eof()) ? -1 : static_cast<unsigned char>(traits_type::to_char_type(c));
  return pending_write(ch) ? traits_type::not_eof(c) : traits_type::eof();
}

bool LogFileBuf::pending_write(int c) {
  if (!buffer_) return true;
  std::size_t len = static_cast<std::size_t>(pptr() - pbase());
  if (c >= 0) buffer_[len++] = static_cast<char>(c);  // the put area keeps two chars spare
  if (len == 0) return true;
  buffer_[len] = '\0';

  // The file is opened with the global counter raised, so logging inside open_log_file is filtered
  // instead of re-entering this buffer. A failed open clears the name, so later writes do not
  // retry it.
  if (!file_ && !file_name_.empty()) {
    LogLimits& global = log_limits().global;
    ++global.counter;
    if (!open_log_file(file_, file_name_.c_str(), open_mode_, &opened_path_)) file_name_.clear();
    --global.counter;
  }

  // Continuation lines are padded to the prefix width. With the prefix "[a] error: " (11 chars),
  // "x\ny\n" becomes "[a] error: x\n" plus 11 spaces and "y\n". A final LF gets no padding here;
  // after_line_end_ adds it before the next chunk of the same entry.
  const std::string indent(prefix_.size(), ' ');
  std::string out;
  out.reserve(len + prefix_.size() * 2);
  if (at_entry_start_) {
    out += prefix_;
    at_entry_start_ = false;
  } else if (after_line_end_) {
    out += indent;
    after_line_end_ = false;
  }
  for (std::size_t i = 0; i < len; ++i) {
    out += buffer_[i];
    if (buffer_[i] == '\n' && i + 1 < len) out += indent;
  }
  if (buffer_[len - 1] == '\n') after_line_end_ = true;

  // Only errors and warnings go to the debugger.
  if (debugger_present_ && severity_ <= 1) plat::debug_output(out.c_str());

  bool took = false;
  if (file_) {
    std::string text;  // written as text: LF as CR LF
    text.reserve(out.size() + 16);
    for (char ch : out) {
      if (ch == '\n') text += '\r';
      text += ch;
    }
    // Success means any byte was written; a debugger alone also counts as success on return.
    took = std::fwrite(text.data(), 1, text.size(), file_) > 0;
    std::fflush(file_);
  }
  setp(buffer_.get(), buffer_.get() + buffer_size_ - 2);
  return debugger_present_ || took;
}

// ---- LogStream ----------------------------------------------------------------

LogStream::Sentry::Sentry(LogStream& stream) : stream_(stream), ok_(stream.good()) {}

// An entry's text is flushed when its guard ends, if unitbuf is set.
LogStream::Sentry::~Sentry() {
  if (stream_.flags() & std::ios_base::unitbuf) stream_.flush();
}

// A null buffer sets badbit in the base. rdbuf installs buf_ and clears that state.
LogStream::LogStream() : std::ostream(nullptr) {
  rdbuf(&buf_);
  setf(std::ios_base::left);
}

LogStream::LogStream(const char* file_name) : LogStream() {
  // The truncate bit selects the exclusive "wbx" open, which works because open_log_file first
  // renames last run's file to ".prev".
  if (file_name && *file_name) buf_.set_file(file_name, mode_out | mode_trunc);
}

// Pending text is written while buf_ still exists, and the base is detached from it before the
// member is destroyed.
LogStream::~LogStream() {
  buf_.close();
  rdbuf(nullptr);
}

// ---- LogChannel -------------------------------------------------------------------

LogChannel::LogChannel(LogStreamGetter getter, int flags, int level)
    : getter_(getter), severity_(severity_of(flags)), level_(level) {
  link();
}

LogChannel::LogChannel(LogStream* stream, int flags, int level)
    : stream_(stream), severity_(severity_of(flags)), level_(level) {
  link();
}

// The record is made from the defaults if it is missing. unordered_map keeps references valid
// across rehashing, and log_reset_for_tests assigns records in place, so limits_ stays valid.
LogChannel::LogChannel(const char* name, int flags, int level)
    : getter_(log_init), name_(name ? name : ""), severity_(severity_of(flags)), level_(level) {
  std::lock_guard<std::recursive_mutex> hold(log_lock());
  limits_ = &log_limits().entry(name_);
  link();
}

void LogChannel::link() {
  std::lock_guard<std::recursive_mutex> hold(log_lock());
  LogState& s = state();
  next_ = s.channels;
  s.channels = this;
}

LogChannel::~LogChannel() {
  std::lock_guard<std::recursive_mutex> hold(log_lock());
  for (LogChannel** p = &state().channels; *p; p = &(*p)->next_) {
    if (*p == this) {
      *p = next_;
      break;
    }
  }
}

LogEntry LogChannel::entry() { return entry(level_); }

// Both limit checks run before the lock and before any stream is made, so a filtered message costs
// no text and no file.
LogEntry LogChannel::entry(int level) {
  LogState& s = state();
  if (!s.ini_read.exchange(true)) read_log_ini();

  const LogLimitSet& limits = log_limits();
  if (!limits.global.passes(severity_, level)) return {};
  if (!(limits_ ? *limits_ : limits.defaults).passes(severity_, level)) return {};

  std::lock_guard<std::recursive_mutex> hold(log_lock());
  // The stream is fetched once and cached. log_reset_for_tests clears the cache of getter
  // channels.
  if (!stream_ && getter_) stream_ = getter_();
  if (!stream_) return {};
  // The guard records good() before set_channel switches the buffer's prefix for this entry.
  Ptr<LogStream::Sentry> sentry(new LogStream::Sentry(*stream_));
  stream_->buf()->set_channel(name_.c_str(), severity_, level);
  return LogEntry(stream_, std::move(sentry));
}

// ---- the default stream and the framework's channels ---------------------------------

LogStream* log_init() {
  // The default stream is created once, and the exit handler is registered only once.
  std::lock_guard<std::recursive_mutex> hold(log_lock());
  LogState& s = state();
  if (!s.default_stream) {
    s.default_stream = new LogStream(s.log_name.c_str());
    if (!s.exit_handler) {
      s.exit_handler = true;
      std::atexit(close_default_log);
    }
  }
  return s.default_stream;
}

LogChannel& log_error() {
  static auto* channel = new LogChannel(log_init, log_flag_error);
  return *channel;
}
LogChannel& log_warning() {
  static auto* channel = new LogChannel(log_init, log_flag_warning);
  return *channel;
}
LogChannel& log_info() {
  static auto* channel = new LogChannel(log_init, log_flag_info);
  return *channel;
}
LogChannel& exception_log() {
  static auto* channel = new LogChannel("exception", log_flag_error);
  return *channel;
}
LogChannel& assertion_log() {
  static auto* channel = new LogChannel("assertion", log_flag_error);
  return *channel;
}
LogChannel& assertion_log_info() {
  static auto* channel = new LogChannel("assertion", log_flag_info);
  return *channel;
}

namespace io {
LogChannel& log_info() {
  static auto* channel = new LogChannel("orvik.io", log_flag_info);
  return *channel;
}
LogChannel& log_warning() {
  static auto* channel = new LogChannel("orvik.io", log_flag_warning);
  return *channel;
}
LogChannel& log_error() {
  static auto* channel = new LogChannel("orvik.io", log_flag_error);
  return *channel;
}
}  // namespace io

// Builds the framework's channels during static construction, as the
// program's other static objects expect them to exist.
namespace {
// The value itself is unused; initializing it calls every framework channel getter.
const bool channels_built = [] {
  log_error();
  log_warning();
  log_info();
  io::log_info();
  io::log_warning();
  io::log_error();
  exception_log();
  assertion_log();
  assertion_log_info();
  return true;
}();
}  // namespace

// The old file is closed and the stream gets the new name to open at its next write; clear()
// resets its error bits. Records are reset in place, and ini_read is cleared so the next entry
// reads the ".log.ini" again. Channels on a fixed stream keep theirs.
void log_reset_for_tests(const LogTestPaths* paths) {
  std::lock_guard<std::recursive_mutex> hold(log_lock());
  LogState& s = state();
  if (s.default_stream) s.default_stream->buf()->close();
  set_paths(s, paths);
  if (s.default_stream) {
    s.default_stream->buf()->set_file(s.log_name.c_str(), mode_out | mode_trunc);
    s.default_stream->clear();
  }
  LogLimitSet& limits = log_limits();
  const int global_counter = limits.global.counter;  // a reading in progress keeps its silence
  limits.global = LogLimits();
  limits.global.counter = global_counter;
  limits.defaults = LogLimits();
  for (auto& [name, record] : limits.channels) record = LogLimits();
  s.ini_read = false;
  for (LogChannel* c = s.channels; c; c = c->next_)
    if (c->getter_) c->stream_ = nullptr;
}

}  // namespace orvik
