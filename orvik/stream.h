// The orvik binary streams: Stream (state bits bad, end of input, fail and
// an exception mask), IStream (exact, partial and guarded reads, tell and
// absolute seek), OStream (writing), IFStream (a file) and IArcStream (a
// file or a member of an archive found on the path).
#pragma once
#include <cstdint>
#include <streambuf>
#include <string>

#include "orvik/stream_buf.h"

namespace orvik {

class ErrorInfo;

namespace io {

class Registry;

class Stream {
 public:
  // State bits; 0 is good.
  static constexpr int badbit = 1;
  static constexpr int eofbit = 2;
  static constexpr int failbit = 4;
  // The exception mask after `init`: bad and fail throw.
  static constexpr int default_mask = badbit | failbit;
  // `stream_flags` bit: no stream header is read at open.
  static constexpr int raw = 4;

  // Error description of the stream header reader (codes 1 to 5); defined
  // in orvik/stream_error.h.
  class Error;

  virtual const char* description() const { return ""; }
  virtual ~Stream();
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // Sets buffer and error source, the registry (not owned), state good (bad
  // without a buffer), the exception mask 5 and `stream_flags` 2. When
  // `buffer` is a file stream buffer it also becomes the error source.
  void init(std::streambuf* buffer, Registry* registry = nullptr);

  int rdstate() const { return state; }
  bool good() const { return state == 0; }
  bool eof() const { return (state & eofbit) != 0; }
  bool fail() const { return (state & (failbit | badbit)) != 0; }
  bool bad() const { return (state & badbit) != 0; }
  int exceptions() const { return exception_mask; }
  // Installs the mask; a state that it covers throws at once.
  void exceptions(int mask);
  // `state` becomes `bits` (plus bad without a buffer); throws when the
  // mask covers the result.
  void clear(int bits = 0);
  // Adds `bits` (plus bad without a buffer); throws when the mask covers
  // the result.
  void setstate(int bits);
  bool is_raw() const { return (stream_flags & raw) != 0; }
  void set_raw(bool on) { stream_flags = on ? (stream_flags | raw) : (stream_flags & ~raw); }

  // Builds the failure for `info` (null: "i/o error"), wrapped with the
  // error source's name (or the buffer's class name) as context unless the
  // description has its own, logs the throw site and throws io::Failure.
  [[noreturn]] void throw_failure_(const ErrorInfo* info);

  // Adds `bits` to the state (plus bad without a buffer); true when the
  // exception mask covers the state, so the caller throws its description
  // through throw_failure_.
  bool add_state(int bits);
  // add_state, then throw_failure_(info) when the mask covers the state.
  void fail_with_(int bits, const ErrorInfo* info = nullptr);

  std::streambuf* buffer = nullptr;      // read and written through
  StreamBufEx* error_source = nullptr;   // describes failures; null for memory
  Registry* registry = nullptr;          // factory registry of serialised objects
  bool owns_registry = false;
  int state = badbit;
  int exception_mask = default_mask;
  int stream_flags = 2;

 protected:
  Stream();
};

class MemBuf;

class IStream : public virtual Stream {
 public:
  IStream();
  ~IStream() override;

  // Reads exactly n bytes; a short read sets end of input and fail. When
  // the buffer throws, bad and fail are set and the exception passes on.
  int read(void* buffer, int n);
  // Reads up to n bytes; a short read sets end of input, and fail only
  // when nothing was read.
  int read_some(void* buffer, int n);
  // read_some on a good stream; a stream that is not good gets the fail
  // bit and reads nothing.
  int read_guarded(void* buffer, int n);
  // Little-endian 32-bit integer with `read`; 0 when short.
  std::int32_t read_int32();
  // Input position; -1 without a buffer or with the fail bit.
  int tell();
  // Absolute input seek; -1 without a buffer, with the fail bit or for -1.
  int seek(int position);

  // Reads the stream header at the current position (native, rw1/rw2 or
  // legacy): chooses the registry and may replace `buffer` by an unpacked
  // body. Defined with the header reader (orvik/stream_header.cpp).
  void read_header();

  MemBuf* unpacked = nullptr;              // owned unpacked body
  std::streambuf* packed_source = nullptr; // the buffer `unpacked` replaced
  Registry* stream_registry = nullptr;     // owned registry of the header
  int body_offset = 0;

 protected:
  // Undoes what the last header reading did (registry reset, unpacked
  // body dropped), before a new open.
  void reset_header_state_();
  // Deletes the unpacked body of a packed stream and reads from its source
  // again (or from nothing); the destructors start with it.
  void drop_unpacked_();
  int read_raw_(char* buffer, int n);  // sgetn, bad+fail when it throws
};

// Writing, on any stream (the factory registry writes through these).
class OStream : public virtual Stream {
 public:
  // A stream that writes into `buffer` (not owned); the error source is set
  // when the buffer is a file stream buffer.
  explicit OStream(std::streambuf* buffer = nullptr);
  ~OStream() override;

  // Nothing unless good; without a buffer bad and fail; else write_buf.
  void write(const void* data, int n) { write(*this, data, n); }
  bool write_buf(const void* data, int n) { return write_buf(*this, data, n); }
  // 4 bytes, little-endian.
  void write_int32(std::int32_t v) { write_int32(*this, v); }

  static void write(Stream& s, const void* data, int n);
  // Puts n bytes; a short write sets end of input and fail, returns false.
  static bool write_buf(Stream& s, const void* data, int n);
  static void write_int32(Stream& s, std::int32_t v);
};

// Marker bases.
class FStreamMixin {};
class ArcStreamMixin {};

// Open-mode bit of IFStream/IArcStream: set the raw flag before opening,
// so that no stream header is read.
inline constexpr int open_raw = 0x100;

// An input stream over a file.
class IFStream : public IStream, public FStreamMixin {
 public:
  IFStream();
  // Opens at once (see open).
  IFStream(const std::string& path, int mode = 0, int mask = Stream::default_mask);
  ~IFStream() override;

  // Closes any open file (undoing its header state), installs `mask`, opens
  // the path for binary input and reads the header unless raw. A failed
  // open sets the fail bit and throws when the mask covers it, naming the
  // path.
  void open(const std::string& path, int mode = 0, int mask = Stream::default_mask);
  bool is_open() const { return filebuf.is_open(); }
  void close();

  FileBuf filebuf;  // keeps the empty name
};

// An input stream over a file or, where no such file exists, a member of
// an archive on the path (data/pack/img.bmp reads img.bmp of data/pack.zip).
class IArcStream : public IStream, public ArcStreamMixin {
 public:
  IArcStream();
  IArcStream(const std::string& path, int mode = 0, int mask = Stream::default_mask);
  ~IArcStream() override;

  // The buffer comes from the archive formats manager; `mode` is used only
  // for open_raw (files and members are read as binary input).
  void open(const std::string& path, int mode = 0, int mask = Stream::default_mask);
  bool is_open() const { return arc_buffer != nullptr && arc_buffer->is_open(); }

  BasicFileBuf* arc_buffer = nullptr;  // owned
};

}  // namespace io
}  // namespace orvik
