// The orvik streams: state bits against the exception mask, reading and
// writing through the stream buffer, and the file and archive input
// streams.
#include "orvik/stream.h"

#include <cstring>
#include <typeinfo>

#include "orvik/archive.h"
#include "orvik/exception.h"
#include "orvik/registry.h"

namespace orvik::io {
namespace {
// The position a buffer returns for a failed seek; tell and seek turn it into -1.
const std::streampos kBadPos = std::streampos(std::streamoff(-1));
}

// ---- Stream ----

Stream::Stream() = default;

// The registry is deleted only when owned; init always clears ownership.
Stream::~Stream() {
  if (owns_registry) delete registry;
  registry = nullptr;
}

void Stream::init(std::streambuf* buf, Registry* reg) {
  buffer = buf;
  // Buffers that are not StreamBufEx, such as MemBuf, leave no error source.
  error_source = dynamic_cast<StreamBufEx*>(buf);
  registry = reg;
  owns_registry = false;
  state = buf ? 0 : badbit;
  exception_mask = default_mask;
  stream_flags = 2;
}

bool Stream::add_state(int bits) {
  state |= bits;
  if (!buffer) state |= badbit;
  // The whole state is tested, not just the new bits. An end-of-input bit set earlier throws as
  // soon as the mask comes to cover it.
  return (state & exception_mask) != 0;
}

void Stream::fail_with_(int bits, const ErrorInfo* info) {
  if (add_state(bits)) throw_failure_(info);
}

void Stream::exceptions(int mask) {
  exception_mask = mask;
  if (state & exception_mask) throw_failure_(nullptr);
}

void Stream::clear(int bits) {
  state = bits;
  if (!buffer) state |= badbit;
  if (state & exception_mask) throw_failure_(nullptr);
}

void Stream::setstate(int bits) { fail_with_(bits); }

void Stream::throw_failure_(const ErrorInfo* info) {
  TextualErrorInfo io_error("i/o error");
  if (!info) info = &io_error;
  ErrorInfo wrapper(nullptr, info);
  std::string context;
  // A description with its own context keeps it; otherwise the error source's name, or the
  // buffer's class name, is used.
  if (!info->context || !*info->context) {
    if (error_source)
      context = error_source->name();
    else if (buffer)
      context = type_name_of(typeid(*buffer));
    wrapper.context = context.c_str();
  }
  Failure failure(wrapper);
  static const SourceSite site{__FILE__, __LINE__, "orvik::io::Stream::throw_failure_"};
  throw_at(site, failure);
}

// ---- IStream ----

IStream::IStream() = default;

IStream::~IStream() {
  drop_unpacked_();
  // The Stream destructor must not see a pointer to the registry deleted next.
  if (registry == stream_registry) registry = nullptr;
  delete stream_registry;
  stream_registry = nullptr;
}

int IStream::read_raw_(char* data, int n) {
  if (!buffer || n <= 0) return 0;
  try {
    std::streamsize got = buffer->sgetn(data, n);
    return got > 0 ? static_cast<int>(got) : 0;
  } catch (...) {
    // Set directly, without the mask check, since the exception already propagates.
    state |= badbit | failbit;
    throw;
  }
}

int IStream::read(void* data, int n) {
  if (n <= 0) return 0;
  int got = read_raw_(static_cast<char*>(data), n);
  // Example: asking 4 and getting 2 sets end of input and fail here, but only end of input in
  // read_some.
  if (got < n) fail_with_(eofbit | failbit);
  return got;
}

int IStream::read_some(void* data, int n) {
  if (n <= 0) return 0;
  int got = read_raw_(static_cast<char*>(data), n);
  if (got < n) fail_with_(got == 0 ? (eofbit | failbit) : eofbit);
  return got;
}

int IStream::read_guarded(void* data, int n) {
  // A stream that is not good gets the fail bit, which may throw by the mask.
  if (!good()) {
    fail_with_(failbit);
    return 0;
  }
  return read_some(data, n);
}

std::int32_t IStream::read_int32() {
  unsigned char b[4] = {};
  if (read(b, 4) != 4) return 0;
  // Bytes 01 00 00 00 give 1; FF FF FF FF give -1. A short read gives 0, so a 0 here may also mean
  // failure.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                                   (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24));
}

int IStream::tell() {
  // End of input alone does not block tell; only the fail bit or a missing buffer does.
  if (!buffer || (state & failbit)) return -1;
  std::streampos p = buffer->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
  return p == kBadPos ? -1 : static_cast<int>(std::streamoff(p));
}

int IStream::seek(int position) {
  // -1 is refused because it is tell's failure value.
  if (!buffer || (state & failbit) || position == -1) return -1;
  std::streampos p = buffer->pubseekpos(std::streampos(position), std::ios_base::in);
  return p == kBadPos ? -1 : static_cast<int>(std::streamoff(p));
}

void IStream::drop_unpacked_() {
  // The source is restored only while the unpacked body is still the buffer.
  if (unpacked && buffer == unpacked) buffer = packed_source;
  delete unpacked;
  unpacked = nullptr;
  packed_source = nullptr;
}

void IStream::reset_header_state_() {
  if (registry) registry->reset();
  if (unpacked) {
    buffer = packed_source;
    // Unlike drop_unpacked_, this also points the error source back at the packed buffer.
    error_source = dynamic_cast<StreamBufEx*>(packed_source);
    delete unpacked;
    unpacked = nullptr;
    packed_source = nullptr;
  }
  body_offset = 0;
}

// ---- OStream ----

OStream::OStream(std::streambuf* buf) { init(buf, nullptr); }

OStream::~OStream() = default;

void OStream::write(Stream& s, const void* data, int n) {
  // A stream that is not good silently writes nothing.
  if (!s.good()) return;
  if (!s.buffer) {
    s.fail_with_(badbit | failbit);
    return;
  }
  write_buf(s, data, n);
}

bool OStream::write_buf(Stream& s, const void* data, int n) {
  if (n <= 0) return true;
  std::streamsize put = 0;
  if (s.buffer) {
    try {
      put = s.buffer->sputn(static_cast<const char*>(data), n);
    } catch (...) {
      s.state |= badbit | failbit;
      throw;
    }
  }
  // Without a buffer, put stays 0, so any positive n fails with end of input and fail.
  if (put < n) {
    s.fail_with_(eofbit | failbit);
    return false;
  }
  return true;
}

void OStream::write_int32(Stream& s, std::int32_t v) {
  // -1 is written as FF FF FF FF; 258 as 02 01 00 00.
  std::uint32_t u = static_cast<std::uint32_t>(v);
  unsigned char b[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                        static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
  write(s, b, 4);
}

// ---- IFStream ----

IFStream::IFStream() { init(&filebuf, nullptr); }

IFStream::IFStream(const std::string& path, int mode, int mask) : IFStream() { open(path, mode, mask); }

IFStream::~IFStream() {
  // The embedded buffer goes before the bases: nothing may point at it.
  drop_unpacked_();
  buffer = nullptr;
  error_source = nullptr;
}

void IFStream::close() {
  if (filebuf.is_open()) filebuf.close();
}

void IFStream::open(const std::string& path, int mode, int mask) {
  // The file is closed and the header state undone only when a file is open or an unpacked body
  // remains.
  if (filebuf.is_open() || unpacked) {
    filebuf.close();
    reset_header_state_();
  }
  buffer = &filebuf;
  error_source = &filebuf;
  // The mask is installed before clear(0); with the buffer set, clear leaves the state good.
  exception_mask = mask;
  clear(0);
  // The raw flag is only ever set here, never cleared, so it carries over to later opens.
  if (mode & open_raw) set_raw(true);
  // open_raw is stripped, and input and binary are always added.
  int file_mode = (mode & ~open_raw) | orvik::mode::input | orvik::mode::binary;
  if (filebuf.open(path, file_mode)) {
    if (!is_raw()) read_header();
    return;
  }
  // A failed open always sets the fail bit, but throws only when the mask covers the state; the
  // path then becomes the failure's context.
  if (add_state(failbit)) {
    ErrorInfo info(path.c_str(), filebuf.error_info());
    throw_failure_(&info);
  }
}

// ---- IArcStream ----

IArcStream::IArcStream() { init(nullptr, nullptr); }

IArcStream::IArcStream(const std::string& path, int mode, int mask) : IArcStream() { open(path, mode, mask); }

IArcStream::~IArcStream() {
  drop_unpacked_();
  buffer = nullptr;
  error_source = nullptr;
  delete arc_buffer;
  arc_buffer = nullptr;
}

void IArcStream::open(const std::string& path, int mode, int mask) {
  // The new member is opened before the old header state is undone and the old buffer is deleted.
  BasicFileBuf* fresh = ArcFormatsManager::instance().open_member(path);
  // This may point the buffer at the old arc_buffer, so arc_buffer is deleted only afterwards and
  // the buffer replaced next.
  reset_header_state_();
  delete arc_buffer;
  arc_buffer = fresh;
  buffer = fresh;
  error_source = fresh;
  exception_mask = mask;
  clear(0);
  if (mode & open_raw) set_raw(true);
  if (fresh->is_open()) {
    if (!is_raw()) read_header();
    return;
  }
  // The failure is described by the new buffer's own error info.
  if (add_state(failbit)) throw_failure_(fresh->error_info());
}

}  // namespace orvik::io
