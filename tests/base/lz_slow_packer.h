// The compressor's first, plain form, kept as the model of its output: a
// ring window, doubly linked hash chains keyed by the first byte and the low
// four bits of the second, and a byte-by-byte comparison of every chain
// entry. The compressor must deliver exactly these bytes.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace lzslow {

using Bytes = std::vector<uint8_t>;

// Compresses one whole input in a single call to run(), which does not rewind the input or clear
// the output, so each object serves one run.
class Packer {
 public:
  // Keeps only a reference, so the input must outlive the packer.
  explicit Packer(const Bytes& input) : in_(input) {}

  Bytes run() {
    std::fill(std::begin(head_), std::end(head_), kNil);
    std::fill(std::begin(keyOf_), std::end(keyOf_), kNil);
    int lookAhead = 0;
    uint8_t b;
    while (lookAhead < kMaxMatch && readByte(b)) window_[lookAhead++] = b;
    int pos = 0, length = 0, distance = 0;
    if (lookAhead > 0) {
      insert(pos);
      length = search(pos, distance);
    }
    while (lookAhead > 0) {
      if (length > lookAhead) length = lookAhead;
      int taken;
      // A pair may only use the short form, which reaches 255 bytes back, so a farther pair goes
      // out as a literal.
      if (length < 2 || (length == 2 && distance >= 256)) {
        putBit(1);
        group_.push_back(window_[pos]);
        taken = 1;
      } else {
        // 13-bit two's complement of the distance: for 200 this is 7992 (0x1F38), and the decoder
        // rebuilds 8192 − (0x38 | 0x1F00) = 200.
        const unsigned neg = static_cast<unsigned>(-distance) & 0x1FFF;
        if (length <= 5 && distance < 256) {
          const int code = length - 2;
          putBit(0);
          putBit(0);
          putBit((code >> 1) & 1);
          putBit(code & 1);
          group_.push_back(static_cast<uint8_t>(neg));
        } else {
          putBit(0);
          putBit(1);
          group_.push_back(static_cast<uint8_t>(neg));
          const uint8_t high = static_cast<uint8_t>((neg >> 8) << 3);
          // Lengths 3 to 9 leave a nonzero low field of 1 to 7. A zero field means a length byte
          // follows, holding length − 1 (9 to 252), which never equals the end marker's 0.
          if (length <= 9) {
            group_.push_back(static_cast<uint8_t>(high | (length - 2)));
          } else {
            group_.push_back(high);
            group_.push_back(static_cast<uint8_t>(length - 1));
          }
        }
        taken = length;
      }
      for (int i = 0; i < taken; ++i) {
        // The slot one past the look-ahead, 253 ahead of pos, holds the oldest byte. It leaves its
        // chain before a new byte overwrites it, so no candidate is more than 7939 bytes back.
        const int oldest = (pos + kMaxMatch) & kMask;
        drop(oldest);
        if (readByte(b))
          window_[oldest] = b;
        else
          --lookAhead;
        pos = (pos + 1) & kMask;
        // The last taken position is inserted after the loop, and only while bytes remain.
        if (i < taken - 1) insert(pos);
      }
      if (lookAhead > 0) {
        insert(pos);
        length = search(pos, distance);
      }
    }
    // End item: long-form flags, a zero low length field and a zero length byte; writeGroup then
    // flushes the partial flag word.
    putBit(0);
    putBit(1);
    group_.insert(group_.end(), {0x00, 0xF0, 0x00});
    writeGroup();
    return out_;
  }

 private:
  static constexpr int kMaxMatch = 253, kWindow = 8192, kMask = kWindow - 1;
  static constexpr int16_t kNil = -1, kHead = -2;

  bool readByte(uint8_t& b) {
    if (inPos_ >= in_.size()) return false;
    b = in_[inPos_++];
    return true;
  }
  // 12-bit key: the byte at pos plus the low four bits of the next byte, indexing the 4096 heads.
  int keyAt(int pos) const { return window_[pos] | ((window_[(pos + 1) & kMask] & 0x0F) << 8); }
  // Pushes pos onto the head of its key's chain: newer_ holds kHead at the head, and older_ holds
  // kNil at the tail.
  void insert(int pos) {
    const int key = keyAt(pos);
    const int16_t first = head_[key];
    keyOf_[pos] = static_cast<int16_t>(key);
    older_[pos] = first;
    newer_[pos] = kHead;
    if (first != kNil) newer_[first] = static_cast<int16_t>(pos);
    head_[key] = static_cast<int16_t>(pos);
  }
  // Unlinks in constant time. Slots never inserted or already dropped have kNil in keyOf_ and are
  // skipped.
  void drop(int pos) {
    const int key = keyOf_[pos];
    if (key == kNil) return;
    const int16_t older = older_[pos], newer = newer_[pos];
    if (newer == kHead)
      head_[key] = older;
    else
      older_[newer] = older;
    if (older != kNil) newer_[older] = newer;
    keyOf_[pos] = kNil;
  }
  int search(int pos, int& distance) const {
    int best = 0;
    distance = 0;
    // Walks from newest to oldest, so among equal lengths the nearest match wins. Comparison
    // starts at 1 because the key already guarantees the first byte.
    for (int cand = older_[pos]; cand != kNil; cand = older_[cand]) {
      int n = 1;
      while (n < kMaxMatch && window_[(cand + n) & kMask] == window_[(pos + n) & kMask]) ++n;
      if (n > best) {
        best = n;
        distance = (pos - cand) & kMask;
        if (n == kMaxMatch) break;
      }
    }
    return best;
  }
  void putBit(int bit) {
    // A flag word goes out as soon as its 16th bit is set, before that item's bytes. This matches
    // the decoder, which loads the next word right after using the 16th bit.
    if (bit) flags_ |= static_cast<uint16_t>(1u << bits_);
    if (++bits_ == 16) writeGroup();
  }
  void writeGroup() {
    out_.push_back(static_cast<uint8_t>(flags_));
    out_.push_back(static_cast<uint8_t>(flags_ >> 8));
    out_.insert(out_.end(), group_.begin(), group_.end());
    group_.clear();
    flags_ = 0;
    bits_ = 0;
  }

  const Bytes& in_;
  size_t inPos_ = 0;
  uint8_t window_[kWindow] = {};
  int16_t head_[4096];
  int16_t older_[kWindow];
  int16_t newer_[kWindow];
  int16_t keyOf_[kWindow];
  uint16_t flags_ = 0;
  int bits_ = 0;
  Bytes group_;
  Bytes out_;
};

inline Bytes pack(const Bytes& input) {
  // Places the object, with its roughly 64 KB of tables, on the heap.
  auto p = std::make_unique<Packer>(input);
  return p->run();
}

}  // namespace lzslow
