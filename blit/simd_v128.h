// The 128-bit vector type of the span kernels: SSE2, and with Shuffle the
// SSSE3 byte shuffle. Built into each kernel file with that file's
// instruction set (the AVX2 file uses it for the last half block of a row).
#pragma once
#include <immintrin.h>

#include <cstdint>
#include <cstring>

namespace blit {
namespace {

template <bool Shuffle>
struct V128 {
  using Reg = __m128i;
  using Half = V128;
  static constexpr int kBytes = 16;
  static constexpr bool kShuffle = Shuffle;

  static Reg load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static Reg load2(const uint8_t* p, const uint8_t*) { return load(p); }
  static void store(uint8_t* p, Reg v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  // 16 + 8 bytes of 3-byte pels.
  static void storeLanes24(uint8_t* p, Reg lo, Reg hi) {
    store(p, lo);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), hi);
  }
  static Reg lanes(const int8_t* m, const int8_t*) { return load(reinterpret_cast<const uint8_t*>(m)); }
  // Four words zero-extended to 32-bit lanes.
  static Reg widen16(const uint8_t* p) {
    return _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero());
  }
  static uint16_t word(const uint8_t* t, uint8_t i) {
    uint16_t v;
    std::memcpy(&v, t + size_t(i) * 2, 2);
    return v;
  }
  // The words table[i[0..7]].
  static Reg gather16(const uint8_t* t, const uint8_t* i) {
    return _mm_setr_epi16(short(word(t, i[0])), short(word(t, i[1])), short(word(t, i[2])), short(word(t, i[3])),
                          short(word(t, i[4])), short(word(t, i[5])), short(word(t, i[6])), short(word(t, i[7])));
  }
  // Table entry i of Bytes bytes (3 or 4) as a 32-bit pel, 3-byte entries
  // with byte 3 zero (read without passing the entry's last byte).
  template <int Bytes>
  static uint32_t entry(const uint8_t* t, uint8_t i) {
    const uint8_t* e = t + size_t(i) * Bytes;
    if constexpr (Bytes == 4) {
      uint32_t v;
      std::memcpy(&v, e, 4);
      return v;
    } else {
      uint16_t lo;
      std::memcpy(&lo, e, 2);
      return lo | uint32_t(e[2]) << 16;
    }
  }
  // The entries table[i[0..3]] as 32-bit pels (the indices read at once).
  template <int Bytes>
  static Reg lookup(const uint8_t* t, const uint8_t* i, const uint8_t*) {
    uint32_t x;
    std::memcpy(&x, i, 4);
    return _mm_setr_epi32(int(entry<Bytes>(t, uint8_t(x))), int(entry<Bytes>(t, uint8_t(x >> 8))),
                          int(entry<Bytes>(t, uint8_t(x >> 16))), int(entry<Bytes>(t, uint8_t(x >> 24))));
  }
  static bool none(Reg m) { return _mm_movemask_epi8(m) == 0; }
  static bool all(Reg m) { return _mm_movemask_epi8(m) == 0xFFFF; }

  static Reg zero() { return _mm_setzero_si128(); }
  static Reg set32(uint32_t v) { return _mm_set1_epi32(int(v)); }
  static Reg set16(int16_t v) { return _mm_set1_epi16(v); }
  static Reg and_(Reg a, Reg b) { return _mm_and_si128(a, b); }
  static Reg or_(Reg a, Reg b) { return _mm_or_si128(a, b); }
  static Reg andnot(Reg m, Reg a) { return _mm_andnot_si128(m, a); }
  // Where m is all ones a, else b.
  static Reg select(Reg m, Reg a, Reg b) { return or_(and_(m, a), andnot(m, b)); }
  static Reg addsU8(Reg a, Reg b) { return _mm_adds_epu8(a, b); }
  static Reg subsU8(Reg a, Reg b) { return _mm_subs_epu8(a, b); }
  static Reg subsU16(Reg a, Reg b) { return _mm_subs_epu16(a, b); }
  static Reg add16(Reg a, Reg b) { return _mm_add_epi16(a, b); }
  static Reg sub16(Reg a, Reg b) { return _mm_sub_epi16(a, b); }
  static Reg mullo16(Reg a, Reg b) { return _mm_mullo_epi16(a, b); }
  static Reg min16(Reg a, Reg b) { return _mm_min_epi16(a, b); }
  static Reg max16(Reg a, Reg b) { return _mm_max_epi16(a, b); }
  static Reg srli16(Reg a, int n) { return _mm_srli_epi16(a, n); }
  static Reg slli16(Reg a, int n) { return _mm_slli_epi16(a, n); }
  static Reg srli32(Reg a, int n) { return _mm_srli_epi32(a, n); }
  static Reg slli32(Reg a, int n) { return _mm_slli_epi32(a, n); }
  static Reg srai32(Reg a, int n) { return _mm_srai_epi32(a, n); }
  static Reg cmpeq32(Reg a, Reg b) { return _mm_cmpeq_epi32(a, b); }
  static Reg cmpeq16(Reg a, Reg b) { return _mm_cmpeq_epi16(a, b); }
  static Reg unpacklo8(Reg a, Reg b) { return _mm_unpacklo_epi8(a, b); }
  static Reg unpackhi8(Reg a, Reg b) { return _mm_unpackhi_epi8(a, b); }
  static Reg unpacklo16(Reg a, Reg b) { return _mm_unpacklo_epi16(a, b); }
  static Reg unpackhi16(Reg a, Reg b) { return _mm_unpackhi_epi16(a, b); }
  static Reg unpacklo32(Reg a, Reg b) { return _mm_unpacklo_epi32(a, b); }
  static Reg unpackhi32(Reg a, Reg b) { return _mm_unpackhi_epi32(a, b); }
  static Reg unpacklo64(Reg a, Reg b) { return _mm_unpacklo_epi64(a, b); }
  static Reg unpackhi64(Reg a, Reg b) { return _mm_unpackhi_epi64(a, b); }
  static Reg packus16(Reg a, Reg b) { return _mm_packus_epi16(a, b); }
  static Reg packs32(Reg a, Reg b) { return _mm_packs_epi32(a, b); }
  static Reg shuffle8(Reg a, Reg m)
    requires Shuffle
  {
    return _mm_shuffle_epi8(a, m);
  }
};

}  // namespace
}  // namespace blit
