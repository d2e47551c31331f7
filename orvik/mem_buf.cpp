// MemBuf: a stream buffer over one growable heap block, read from its start
// and written at a write position.
#include <cstdint>
#include <cstdlib>

#include "orvik/stream_buf.h"

namespace orvik::io {
namespace {
const std::streampos kBadPos = std::streampos(std::streamoff(-1));
}

MemBuf::MemBuf() = default;

// The block is released with std::free and grown with std::realloc, so it must come from
// malloc-family storage.
MemBuf::~MemBuf() { std::free(block_); }

// Takes ownership of block, freeing a different previous one; a null block gives zero capacity.
// The read range spans the whole capacity, and writing resumes after length, clipped to capacity.
// For example, attach(b, 10, 64) reads b[0..64) and writes from b[10].
void MemBuf::attach(char* block, std::size_t length, std::size_t capacity) {
  if (block_ && block_ != block) std::free(block_);
  block_ = block;
  capacity_ = block ? capacity : 0;
  if (length > capacity_) length = capacity_;
  setg(block_, block_, block_ + capacity_);
  setp(block_ + length, block_ + capacity_);
}

// Bytes in front of the write position, or 0 before any block is attached.
std::size_t MemBuf::written() const { return pptr() ? static_cast<std::size_t>(pptr() - block_) : 0; }

MemBuf::int_type MemBuf::underflow() {
  if (gptr() && gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (pptr() && pptr() > egptr()) {
    // Data written after the read range: extend the range to it.
    setg(block_, gptr() ? gptr() : block_, pptr());
    return traits_type::to_int_type(*gptr());
  }
  return traits_type::eof();
}

MemBuf::int_type MemBuf::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::eof();
  // Positions are saved as offsets because realloc may move the block.
  std::size_t used = epptr() ? static_cast<std::size_t>(epptr() - block_) : 0;
  std::size_t wpos = pptr() ? static_cast<std::size_t>(pptr() - block_) : 0;
  std::size_t rpos = gptr() ? static_cast<std::size_t>(gptr() - block_) : 0;
  // Capacity doubles, with a minimum of 4096, so 4096 becomes 8192. Above SIZE_MAX/2 the size
  // becomes 0, then 4096, which is not above used, so no reallocation is tried.
  std::size_t grown = used > SIZE_MAX / 2 ? 0 : used * 2;
  if (grown < 4096) grown = 4096;
  char* bigger = grown > used ? static_cast<char*>(std::realloc(block_, grown)) : nullptr;
  if (!bigger) {
    // No memory: both ranges become empty.
    setg(block_, block_, block_);
    setp(block_, block_);
    return traits_type::eof();
  }
  block_ = bigger;
  capacity_ = grown;
  // The character goes at the old write position. The read range then ends just after it, with the
  // read position clamped into that range.
  block_[wpos] = traits_type::to_char_type(c);
  if (rpos > wpos + 1) rpos = wpos + 1;
  setg(block_, block_ + rpos, block_ + wpos + 1);
  setp(block_ + wpos + 1, block_ + capacity_);
  return c;
}

MemBuf::pos_type MemBuf::seekpos(pos_type pos, std::ios_base::openmode which) {
  off_type p = off_type(pos);
  if (p < 0) return kBadPos;
  std::size_t at = static_cast<std::size_t>(p);
  if (which & std::ios_base::in) {
    // Reading never passes the data: the read range or what was written.
    std::size_t end = egptr() ? static_cast<std::size_t>(egptr() - block_) : 0;
    std::size_t wend = pptr() ? static_cast<std::size_t>(pptr() - block_) : 0;
    if (wend > end) end = wend;
    if (at > end) return kBadPos;
    setg(block_, block_ + at, block_ + end);
  }
  if (which & std::ios_base::out) {
    // Output may be positioned anywhere up to the capacity, even past the written data.
    if (at > capacity_) return kBadPos;
    setp(block_ + at, block_ + capacity_);
  }
  return pos;
}

MemBuf::pos_type MemBuf::seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) {
  off_type base;
  if (dir == std::ios_base::beg) {
    base = 0;
  } else if (dir == std::ios_base::cur) {
    // For cur, the read position is used whenever in is requested, even together with out.
    if (which & std::ios_base::in)
      base = gptr() ? gptr() - block_ : 0;
    else if (which & std::ios_base::out)
      base = pptr() ? pptr() - block_ : 0;
    else
      return kBadPos;
  } else {
    // For end, the offset counts from the end of the write area, which is the capacity, not the
    // data. seekoff(-10, end) on a 4096-byte block targets 4086.
    base = epptr() ? epptr() - block_ : 0;
  }
  return seekpos(pos_type(base + off), which);
}

}  // namespace orvik::io
