// LZ77 compressor: an 8192-byte ring window whose last 253 positions hold the
// look-ahead, hash chains over window positions keyed by the first byte and
// the low four bits of the second, and a bit-flagged output of literals,
// short matches and long matches.
#include "base/lz.h"

#include <cstring>
#include <memory>

#include "base/err.h"
#include "base/mem.h"
#include "platform/process.h"

namespace {

constexpr int kMask = lzWINDOW - 1;
constexpr int kHashSize = 4096;
constexpr int16_t kNil = -1;   // end of a chain / not in a chain
constexpr int16_t kHead = -2;  // "newer" link of a chain's head

// Working memory of one compression, allocated through the memory hooks.
struct LzWork {
  uint8_t window[lzWINDOW];
  int16_t head[kHashSize];
  int16_t older[lzWINDOW];
  int16_t newer[lzWINDOW];
  int16_t keyOf[lzWINDOW];
};

struct WorkFree {
  void operator()(LzWork* w) const { memFree(w); }
};

int reportCode(int code) {
  if (errReportCode(code) == errANSWER_RETRY) plat::debug_break();
  return code;
}

class Packer {
 public:
  Packer(LzWork& work, const LzRefill& refill, const uint8_t* input, size_t inputLength,
         const LzFlush& flush, uint8_t* output, size_t outputSize)
      : w_(work), refill_(refill), in_(input), inLen_(inputLength), flush_(flush),
        out_(output), outSize_(outputSize) {}

  // Returns the number of bytes delivered, or -1 when the output overflowed.
  int64_t run() {
    std::memset(w_.window, 0, sizeof w_.window);
    std::fill(std::begin(w_.head), std::end(w_.head), kNil);
    std::fill(std::begin(w_.keyOf), std::end(w_.keyOf), kNil);

    int lookAhead = 0;
    uint8_t b;
    while (lookAhead < lzMAX_MATCH && readByte(b)) w_.window[lookAhead++] = b;

    int pos = 0, length = 0, distance = 0;
    if (lookAhead > 0) {
      insert(pos);
      length = search(pos, distance);
    }
    while (lookAhead > 0 && !overflow_) {
      if (length > lookAhead) length = lookAhead;
      int taken;
      if (length < 2 || (length == 2 && distance >= 256)) {
        putBit(1);
        putByte(w_.window[pos]);
        taken = 1;
      } else {
        const unsigned neg = static_cast<unsigned>(-distance) & 0x1FFF;
        if (length <= 5 && distance < 256) {
          const int code = length - 2;
          putBit(0);
          putBit(0);
          putBit((code >> 1) & 1);
          putBit(code & 1);
          putByte(static_cast<uint8_t>(neg));
        } else {
          putBit(0);
          putBit(1);
          putByte(static_cast<uint8_t>(neg));
          const uint8_t high = static_cast<uint8_t>((neg >> 8) << 3);
          if (length <= 9) {
            putByte(static_cast<uint8_t>(high | (length - 2)));
          } else {
            putByte(high);
            putByte(static_cast<uint8_t>(length - 1));
          }
        }
        taken = length;
      }
      for (int i = 0; i < taken; ++i) {
        const int oldest = (pos + lzMAX_MATCH) & kMask;
        drop(oldest);
        if (readByte(b))
          w_.window[oldest] = b;
        else
          --lookAhead;
        pos = (pos + 1) & kMask;
        if (i < taken - 1) insert(pos);
      }
      if (lookAhead > 0) {
        insert(pos);
        length = search(pos, distance);
      }
    }

    // End item, the open group and the last partial buffer.
    putBit(0);
    putBit(1);
    putByte(0x00);
    putByte(0xF0);
    putByte(0x00);
    writeGroup();
    if (!overflow_ && flush_ && outPos_ > 0) {
      delivered_ += outPos_;
      flush_(outPos_);
      outPos_ = 0;
    }
    if (overflow_) return -1;
    return static_cast<int64_t>(delivered_ + outPos_);
  }

 private:
  bool readByte(uint8_t& b) {
    while (inPos_ >= inLen_) {
      if (!refill_) return false;
      inLen_ = refill_();
      inPos_ = 0;
      if (inLen_ == 0) {
        refill_ = nullptr;  // the input has ended; ask no more
        return false;
      }
    }
    b = in_[inPos_++];
    return true;
  }

  int keyAt(int pos) const {
    return w_.window[pos] | ((w_.window[(pos + 1) & kMask] & 0x0F) << 8);
  }

  void insert(int pos) {
    const int key = keyAt(pos);
    const int16_t first = w_.head[key];
    w_.keyOf[pos] = static_cast<int16_t>(key);
    w_.older[pos] = first;
    w_.newer[pos] = kHead;
    if (first != kNil) w_.newer[first] = static_cast<int16_t>(pos);
    w_.head[key] = static_cast<int16_t>(pos);
  }

  void drop(int pos) {
    const int key = w_.keyOf[pos];
    if (key == kNil) return;
    const int16_t older = w_.older[pos], newer = w_.newer[pos];
    if (newer == kHead)
      w_.head[key] = older;
    else
      w_.older[newer] = older;
    if (older != kNil) w_.newer[older] = newer;
    w_.keyOf[pos] = kNil;
  }

  // Longest match for the chain of pos (the newest of equally long ones);
  // the first byte is equal through the key.
  int search(int pos, int& distance) const {
    int best = 0;
    distance = 0;
    for (int cand = w_.older[pos]; cand != kNil; cand = w_.older[cand]) {
      int n = 1;
      while (n < lzMAX_MATCH && w_.window[(cand + n) & kMask] == w_.window[(pos + n) & kMask]) ++n;
      if (n > best) {
        best = n;
        distance = (pos - cand) & kMask;
        if (n == lzMAX_MATCH) break;
      }
    }
    return best;
  }

  void putBit(int bit) {
    if (bit) flags_ |= static_cast<uint16_t>(1u << bits_);
    if (++bits_ == 16) writeGroup();
  }

  void putByte(uint8_t b) { group_[groupLen_++] = b; }

  void writeGroup() {
    outByte(static_cast<uint8_t>(flags_));
    outByte(static_cast<uint8_t>(flags_ >> 8));
    for (int i = 0; i < groupLen_; ++i) outByte(group_[i]);
    flags_ = 0;
    bits_ = 0;
    groupLen_ = 0;
  }

  void outByte(uint8_t b) {
    if (overflow_) return;
    if (outPos_ == outSize_) {
      if (!flush_) {
        overflow_ = true;
        return;
      }
      delivered_ += outPos_;
      flush_(outPos_);
      outPos_ = 0;
    }
    out_[outPos_++] = b;
  }

  LzWork& w_;
  LzRefill refill_;
  const uint8_t* in_;
  size_t inLen_, inPos_ = 0;
  const LzFlush& flush_;
  uint8_t* out_;
  size_t outSize_, outPos_ = 0;
  uint64_t delivered_ = 0;
  bool overflow_ = false;
  uint16_t flags_ = 0;
  int bits_ = 0;
  uint8_t group_[64];  // at most 16 items of 3 bytes
  int groupLen_ = 0;
};

}  // namespace

int64_t LzPack(const LzRefill& refill, const uint8_t* input, size_t inputLength,
               const LzFlush& flush, uint8_t* output, size_t outputSize) {
  if (!output || outputSize == 0 || (!input && inputLength > 0)) return reportCode(-63);
  std::unique_ptr<LzWork, WorkFree> work(static_cast<LzWork*>(memAlloc(sizeof(LzWork))));
  if (!work) return -2;  // the allocator has reported "No memory"
  Packer packer(*work, refill, input, inputLength, flush, output, outputSize);
  const int64_t result = packer.run();
  if (result < 0) return reportCode(-9);
  return result;
}
