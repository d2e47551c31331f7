// LZ77 compressor: an 8192-byte ring window whose last 253 positions hold the
// look-ahead, and a bit-flagged output of literals, short matches and long
// matches. The match of a position is the longest one among every earlier
// window position whose first byte and the low four bits of the second equal
// its own (the newest of equally long ones wins).
//
// Every position is linked into the chain of that two-byte key. Where such a
// chain is long, comparing each of its positions would be slow, so the
// positions are also linked (late, when first needed) into chains keyed by
// their first 3 and 8 bytes (hashed), and the search starts from the
// longest key: a chain holds every position whose first k bytes equal those
// of the current one, so when one of them matches k bytes or more, the
// longest match is among them; when none does, no match reaches k bytes,
// which ends the walk of the next chain as soon as a match that long turns
// up. Chains list positions newest first, as the plain walk meets them, so
// the same match wins. A candidate is first tested at the bytes that end
// the best match so far, then compared eight bytes at a time.
#include "base/lz.h"

#include <bit>
#include <cstring>
#include <memory>

#include "base/err.h"
#include "base/mem.h"
#include "platform/process.h"

namespace {

static_assert(std::endian::native == std::endian::little, "match lengths are read from little-endian words");

constexpr int kMask = lzWINDOW - 1;
// The window's first bytes are repeated after its end, so that a match or a
// key read across the ring's end is read from one run of memory.
constexpr int kMirror = 264;
// Positions more than this far back have left the window (their slots hold
// the look-ahead).
constexpr uint32_t kReach = lzWINDOW - lzMAX_MATCH;
// Key lengths of the chains; chain 0 is keyed by the first byte and the low
// four bits of the second.
constexpr int kKeyLength[] = {2, 3, 8};
constexpr int kChains = int(std::size(kKeyLength));
static_assert(kChains == 3, "search() walks three chains");
// A two-byte chain with no more positions than this is walked alone.
constexpr int kShortChain = 16;
constexpr int kHashBits = 15;
constexpr uint32_t kNoLink = 0;  // a chain's end
constexpr uint32_t kFar = 0x10000;  // a position this far back links nowhere

// Working memory of one compression, allocated through the memory hooks.
// Each chain has the newest position of each key (absolute, modulo 2^32)
// and, for each window slot, how far back the next older position of its
// key lies (kNoLink for none, or too far); the links of one slot lie
// together.
struct LzWork {
  uint8_t window[lzWINDOW + kMirror + 8];
  uint32_t head0[1 << 12];
  uint32_t heads[kChains - 1][1 << kHashBits];
  uint16_t back0[lzWINDOW];
  uint16_t back[lzWINDOW][kChains - 1];
};

struct WorkFree {
  void operator()(LzWork* w) const { memFree(w); }
};

int reportCode(int code) {
  if (errReportCode(code) == errANSWER_RETRY) plat::debug_break();
  return code;
}

inline uint64_t load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

inline uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;

inline uint32_t fold(uint64_t h) { return uint32_t(h >> (64 - kHashBits)); }

// Key of the bytes at p for chain `level`.
template <int level>
inline uint32_t keyAt(const uint8_t* p) {
  constexpr int k = kKeyLength[level];
  static_assert(k <= 8, "keys are read from one word");
  if constexpr (level == 0)
    return p[0] | (p[1] & 0x0Fu) << 8;
  else
    return fold((load64(p) & (~0ull >> (64 - 8 * k))) * kMul);
}

// Number of equal bytes at a and b, at most lzMAX_MATCH.
inline int matchLength(const uint8_t* a, const uint8_t* b) {
  for (int i = 0; i < lzMAX_MATCH; i += 8) {
    const uint64_t x = load64(a + i) ^ load64(b + i);
    if (x) {
      const int n = i + (std::countr_zero(x) >> 3);
      return n < lzMAX_MATCH ? n : lzMAX_MATCH;
    }
  }
  return lzMAX_MATCH;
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
    std::fill(std::begin(w_.head0), std::end(w_.head0), 0u - kFar);
    for (auto& heads : w_.heads) std::fill(std::begin(heads), std::end(heads), 0u - kFar);

    int lookAhead = 0;
    uint8_t b;
    while (lookAhead < lzMAX_MATCH && readByte(b)) put(lookAhead++, b);

    int pos = 0, length = 0, distance = 0;
    uint32_t at = 0;  // absolute position of pos, modulo 2^32
    if (lookAhead > 0) {
      insert(pos, at);
      length = search(pos, at, distance);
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
      // Each byte passed gives its slot 253 ahead (the oldest position,
      // which leaves the window) to the next input byte.
      for (int i = 0; i < taken; ++i) {
        const int oldest = (pos + lzMAX_MATCH) & kMask;
        if (readByte(b))
          put(oldest, b);
        else
          --lookAhead;
        pos = (pos + 1) & kMask;
        ++at;
        if ((at & 0x3FFFFFFF) == 0) age(at);
        if (i < taken - 1) insert(pos, at);
      }
      if (lookAhead > 0) {
        insert(pos, at);
        length = search(pos, at, distance);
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

  void put(int slot, uint8_t b) {
    w_.window[slot] = b;
    if (slot < kMirror) w_.window[lzWINDOW + slot] = b;
  }

  template <int level>
  void link(const uint8_t* p, int pos, uint32_t at) {
    uint32_t& head = level == 0 ? w_.head0[keyAt<0>(p)] : w_.heads[level - 1][keyAt<level>(p)];
    const uint32_t back = at - head;
    (level == 0 ? w_.back0[pos] : w_.back[pos][level - 1]) = static_cast<uint16_t>(back < kFar ? back : kNoLink);
    head = at;
  }

  void insert(int pos, uint32_t at) {
    link<0>(w_.window + pos, pos, at);
  }

  // Links the positions up to `at` into the longer-keyed chains (those
  // that have left the window need no link).
  void linkLong(uint32_t at) {
    if (at - linked_ > kReach) linked_ = at - kReach;
    for (; linked_ != at + 1; ++linked_) {
      const int slot = int(linked_ & kMask);
      link<1>(w_.window + slot, slot, linked_);
      link<2>(w_.window + slot, slot, linked_);
    }
  }

  // Heads not renewed for a long time are pulled to kFar, so that the
  // position counter's wrap never makes them look near.
  void age(uint32_t at) {
    auto pull = [at](uint32_t& h) {
      if (at - h > kFar) h = at - kFar;
    };
    for (uint32_t& h : w_.head0) pull(h);
    pull(linked_);
    for (auto& heads : w_.heads)
      for (uint32_t& h : heads) pull(h);
  }

  // Longest match for the chain of pos (the newest of equally long ones).
  // Chains are tried from the longest key down: a chain holds every
  // position whose first k bytes equal those of pos, so when one of them
  // matches k bytes or more, the longest match is among them; when none
  // does, no match reaches k bytes, which bounds the walk of the next chain.
  inline __attribute__((always_inline)) int search(int pos, uint32_t at, int& distance) {
    // After a long chain, the next ones are mostly long too: only every
    // 64th search tries the short walk then.
    if (!longChains_ || (++searches_ & 63) == 0) {
      const int shortBest = walk<0>(pos, 0, lzMAX_MATCH, distance, kShortChain);
      longChains_ = shortBest < 0;
      if (!longChains_) return shortBest;
    }
    return searchLong(pos, at, distance);
  }

  // The walk from the longest key down (see search).
  __attribute__((noinline)) int searchLong(int pos, uint32_t at, int& distance) {
    linkLong(at);
    int best = walk<2>(pos, kKeyLength[2] - 1, lzMAX_MATCH, distance);
    if (distance) return best;
    best = walk<1>(pos, kKeyLength[1] - 1, kKeyLength[2] - 1, distance);
    if (distance) return best;
    return walk<0>(pos, 0, kKeyLength[1] - 1, distance);
  }

  // Walks the chain of pos newest first for a match longer than `best`;
  // a match of `cap` bytes (the longest there can be) ends the walk.
  template <int level>
  uint32_t linkAt(int slot) const {
    return level == 0 ? w_.back0[slot] : w_.back[slot][level - 1];
  }

  // With a `budget`, a chain longer than that gives -1 instead.
  template <int level>
  int walk(int pos, int best, int cap, int& distance, int budget = -1) const {
    const uint8_t* const window = w_.window;
    const uint8_t* const cur = window + pos;
    distance = 0;
    uint32_t dist = linkAt<level>(pos);
    if (dist == kNoLink) return best;
    while (dist <= kReach) {
      const int cand = (pos - int(dist)) & kMask;
      const uint8_t* const m = window + cand;
      // A longer match agrees up to the byte after the best one.
      const bool may = best >= 3 ? load32(m + best - 3) == load32(cur + best - 3) : m[best] == cur[best];
      if (may) {
        const int n = matchLength(m, cur);
        if (n > best) {
          best = n;
          distance = int(dist);
          if (n >= cap) break;
        }
      }
      const uint32_t step = linkAt<level>(cand);
      if (step == kNoLink) break;
      if (--budget == 0) return -1;
      dist += step;
    }
    return best;
  }

  void putBit(int bit) {
    if (bit) flags_ |= static_cast<uint16_t>(1u << bits_);
    if (++bits_ == 16) writeGroup();
  }

  void putByte(uint8_t b) { group_[groupLen_++] = b; }

  void writeGroup() {
    if (outSize_ - outPos_ >= size_t(groupLen_) + 2 && !overflow_) {
      out_[outPos_] = static_cast<uint8_t>(flags_);
      out_[outPos_ + 1] = static_cast<uint8_t>(flags_ >> 8);
      std::memcpy(out_ + outPos_ + 2, group_, size_t(groupLen_));
      outPos_ += size_t(groupLen_) + 2;
      flags_ = 0;
      bits_ = 0;
      groupLen_ = 0;
      return;
    }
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
  uint32_t linked_ = 0;   // first position not yet in the longer-keyed chains
  bool longChains_ = false;  // the last short walk found a long chain
  unsigned searches_ = 0;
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
