// IStream::read_header: recognises native, g1rw ("rw1", "rw2") and legacy
// streams, chooses the stream's factory registry and unpacks zlib-packed
// g1rw bodies into memory.
#include "orvik/stream_header.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <ostream>

#include "orvik/exception.h"
#include "orvik/log.h"
#include "orvik/registry.h"
#include "orvik/stream.h"
#include "orvik/stream_buf.h"
#include "orvik/stream_error.h"

namespace orvik::io {
namespace {

std::uint32_t le32(const unsigned char* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Frees a malloc'd block unless it was handed on.
struct Block {
  char* data = nullptr;
  ~Block() { std::free(data); }
  char* release() {
    char* d = data;
    data = nullptr;
    return d;
  }
};

// Reads `size` bytes into a block that grows with the bytes that arrive, so
// a size larger than the stream costs no more memory than the stream holds.
// Returns false when memory runs out (out_of_memory set) or fewer bytes
// arrive.
bool read_body(IStream& stream, std::uint32_t size, Block& block, bool& out_of_memory) {
  constexpr std::uint32_t first_step = 64u << 10;
  std::uint32_t capacity = size < first_step ? size : first_step;
  block.data = static_cast<char*>(std::malloc(capacity ? capacity : 1));
  if (!block.data) {
    out_of_memory = true;
    return false;
  }
  std::uint32_t have = 0;
  while (have < size) {
    if (have == capacity) {
      const std::uint32_t grown = capacity > size / 2 ? size : capacity * 2;
      char* bigger = static_cast<char*>(std::realloc(block.data, grown));
      if (!bigger) {
        out_of_memory = true;
        return false;
      }
      block.data = bigger;
      capacity = grown;
    }
    const int want = static_cast<int>(capacity - have);
    const int got = stream.read_guarded(block.data + have, want);
    if (got <= 0) return false;
    have += static_cast<std::uint32_t>(got);
    if (got < want) return false;
  }
  return true;
}

}  // namespace

void IStream::read_header() {
  // Start position; without one the stream cannot go back to it.
  const int start = (buffer && !(state & failbit)) ? tell() : -1;
  if (start == -1) stream_flags &= ~2;

  // Forget the registry of an earlier header.
  if (owns_registry && registry != stream_registry) delete registry;
  owns_registry = false;
  delete stream_registry;
  stream_registry = nullptr;
  registry = nullptr;

  // The tag. A short tag throws nothing: state and mask are put back.
  unsigned char tag_bytes[4] = {};
  int got = 0;
  {
    // The mask comes back even when the buffer throws.
    struct MaskGuard {
      IStream& s;
      int mask;
      ~MaskGuard() { s.exception_mask = mask; }
    } guard{*this, exception_mask};
    const int saved_state = state;
    exception_mask &= badbit;
    got = read(tag_bytes, 4);
    state = saved_state | (buffer ? 0 : badbit);
  }
  const std::uint32_t tag = got == 4 ? le32(tag_bytes) : 0;

  BasicRegistry* g1rw = nullptr;
  if (got == 4 && tag == rw1_tag) g1rw = new G1RwRegistry1;
  if (got == 4 && tag == rw2_tag) g1rw = new G1RwRegistry2;

  if (got == 4 && tag == native_tag) {
    constexpr int rest = static_cast<int>(sizeof native_stream_tag - 1 - 4);
    char text[rest] = {};
    if (read_guarded(text, rest) == rest && std::memcmp(text, native_stream_tag + 4, rest) == 0) {
      unsigned char word[4] = {};
      if (read(word, 4) == 4) {
        stream_flags |= static_cast<int>(le32(word) & ~1u);
        body_offset = tell() - start;
        return;
      }
    }
  }

  if (!g1rw) {
    // Legacy: no header, read from the start.
    clear(0);
    stream_registry = new Registry1;
    registry = stream_registry;
    stream_flags &= ~2;
    if (seek(start) == -1) {
      state |= failbit;
      if (!buffer) state |= badbit;
      if (state & exception_mask) {
        TextualErrorInfo info("Failed to open legacy stream.");
        throw_failure_(&info);
      }
    }
    return;
  }

  // g1rw.
  stream_registry = g1rw;
  registry = g1rw;
  stream_flags &= ~2;
  const int remembered_flags = stream_flags;

  int code = 0;
  const ErrorInfo* inner = nullptr;
  ZipError zip_error(Z_OK);
  TextualErrorInfo own_error("");

  unsigned char fields[20] = {};
  if (read(fields, 20) != 20) {
    code = 1;
    log_error().entry() << stream_error_text(1) << std::endl;
  } else {
    const std::uint32_t flags = le32(fields);
    const std::uint32_t packer = le32(fields + 4);
    const std::uint32_t packed_size = le32(fields + 12);
    const std::uint32_t unpacked_size = le32(fields + 16);

    if (flags & g1rw_encrypted) {
      code = 3;
      log_error().entry() << stream_error_text(3) << std::endl;
    } else if (flags & g1rw_packed) {
      Block packed;
      bool out_of_memory = false;
      if (packed_size > max_g1rw_body_size) {
        own_error.text = "g1rw stream packed size is too large";
      } else if (!read_body(*this, packed_size, packed, out_of_memory)) {
        own_error.text = out_of_memory ? "not enough memory for the g1rw stream body"
                                       : "g1rw stream body is shorter than its packed size";
      } else if (packer == g1rw_packer_zembric) {
        code = 2;
        log_error().entry() << stream_error_text(2) << std::endl;
      } else if (packer != g1rw_packer_zlib) {
        code = 4;
        log_error().entry() << stream_error_text(4) << std::endl;
      } else if (unpacked_size > max_g1rw_body_size ||
                 std::uint64_t(unpacked_size) > std::uint64_t(packed_size) * max_deflate_ratio + 1024) {
        own_error.text = "g1rw stream unpacked size is too large";
      } else {
        Block result;
        result.data = static_cast<char*>(std::malloc(unpacked_size ? unpacked_size : 1));
        uLongf length = unpacked_size;
        int rc = Z_OK;
        if (result.data)
          rc = uncompress(reinterpret_cast<Bytef*>(result.data), &length,
                          reinterpret_cast<const Bytef*>(packed.data), packed_size);
        // The memory buffer comes into being only for a body it can take.
        MemBuf* memory = result.data && rc == Z_OK ? (unpacked ? unpacked : new (std::nothrow) MemBuf) : nullptr;
        if (!result.data || (rc == Z_OK && !memory)) {
          own_error.text = "not enough memory for the g1rw stream body";
        } else if (rc != Z_OK) {
          code = 5;
          zip_error.code = rc;
          inner = &zip_error;
          log_error().entry() << stream_error_text(5) << ": " << zError(rc) << "." << std::endl;
        } else {
          unpacked = memory;
          unpacked->attach(result.release(), length, length);
          if (buffer != unpacked) packed_source = buffer;
          buffer = unpacked;
          error_source = nullptr;
        }
      }
      if (*own_error.text) {
        inner = &own_error;
        log_error().entry() << own_error.text << "." << std::endl;
      }
    } else {
      body_offset = tell();
    }
  }

  stream_flags = remembered_flags;
  if (code != 0 || inner) {
    state |= failbit;
    if (!buffer) state |= badbit;
    if (state & exception_mask) {
      if (code != 0) {
        Stream::Error error(code, *this, nullptr, inner);
        throw_failure_(&error);
      }
      throw_failure_(inner);
    }
  }
}

}  // namespace orvik::io
