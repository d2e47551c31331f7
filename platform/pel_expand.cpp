// The closed-form pel conversion: its shape from the formats' masks, the
// SSE2 kernels and the choice of level (see pel_expand.h).
#include "platform/pel_expand.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#define PLAT_PEL_VECTOR 1
#include "platform/pel_expand_kernel.h"
#else
#define PLAT_PEL_VECTOR 0
#endif

namespace plat::detail {

#if PLAT_PEL_VECTOR
PelExpandRows pel_expand_rows_avx2(const PelExpansion& e);  // pel_expand_avx2.cpp

namespace {
struct V128 {
  using Reg = __m128i;
  static constexpr int kPels = 8;
  static Reg load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static Reg set1(uint16_t v) { return _mm_set1_epi16(short(v)); }
  static Reg and_(Reg a, Reg b) { return _mm_and_si128(a, b); }
  static Reg or_(Reg a, Reg b) { return _mm_or_si128(a, b); }
  static Reg add(Reg a, Reg b) { return _mm_add_epi16(a, b); }
  static Reg srl(Reg a, __m128i n) { return _mm_srl_epi16(a, n); }
  static Reg sll(Reg a, __m128i n) { return _mm_sll_epi16(a, n); }
  static Reg mullo(Reg a, Reg b) { return _mm_mullo_epi16(a, b); }
  static Reg mulhi(Reg a, Reg b) { return _mm_mulhi_epu16(a, b); }
  template <int N>
  static Reg srli(Reg a) { return _mm_srli_epi16(a, N); }
  template <int N>
  static Reg slli(Reg a) { return _mm_slli_epi16(a, N); }
  static void store(uint8_t* p, Reg lo, Reg hi) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_unpacklo_epi16(lo, hi));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), _mm_unpackhi_epi16(lo, hi));
  }
};
}  // namespace

// AVX2 where the processor has it and the system saves the 256-bit
// registers (the compiler's probe checks both).
int pel_vector_widest() {
  static const int widest = __builtin_cpu_supports("avx2") ? 2 : 1;
  return widest;
}

PelExpandRows pel_expand_rows(int level, const PelExpansion& e) {
  if (level == 1) return pel_expand_rows_for<V128>(e);
  if (level == 2) return pel_expand_rows_avx2(e);
  return nullptr;
}
#else
int pel_vector_widest() { return 0; }
PelExpandRows pel_expand_rows(int, const PelExpansion&) { return nullptr; }
#endif

bool pel_same_pieces(const PelExpansion& a, const PelExpansion& b) {
  auto same = [](const PelPiece& x, const PelPiece& y) {
    return x.src_mask == y.src_mask && x.mul == y.mul && x.add == y.add && x.src_shift == y.src_shift &&
           x.drop == y.drop && x.dst_shift == y.dst_shift;
  };
  if (a.nlo != b.nlo || a.nhi != b.nhi) return false;
  for (int i = 0; i < a.nlo; ++i)
    if (!same(a.lo[i], b.lo[i])) return false;
  for (int i = 0; i < a.nhi; ++i)
    if (!same(a.hi[i], b.hi[i])) return false;
  return true;
}

int pel_expand_block(int level) { return level == 2 ? 16 : 8; }

namespace {
// Fits (p * mul + add) >> drop to the values f[p] of a piece of `bits` bits,
// with no sum past 16 bits: for each drop and mul, the adds that keep every
// value within its range of sums. The first fit, fewest dropped bits first.
bool fit_piece(const uint16_t* f, int bits, PelPiece* piece) {
  const int top = (1 << bits) - 1;
  for (int drop = 0; drop < 16; ++drop)
    for (int mul = 0; mul * top <= 0xFFFF; ++mul) {
      long lo = 0, hi = 0xFFFF - long(mul) * top;
      for (int p = 0; p <= top && lo <= hi; ++p) {
        const long base = long(p) * mul;
        lo = std::max(lo, (long(f[p]) << drop) - base);
        hi = std::min(hi, ((long(f[p]) + 1) << drop) - 1 - base);
      }
      if (lo <= hi) {
        piece->mul = uint16_t(mul);
        piece->add = uint16_t(lo);
        piece->drop = uint8_t(drop);
        return true;
      }
    }
  return false;
}
}  // namespace

// Each channel that both formats have is one piece or, when no form fits it
// whole, two cut at the source's byte boundary; a piece's values are the
// table's channel bits for the source values that hold that piece alone. The bits of no such channel come from value 0.
bool pel_expansion_for(const uint32_t src_masks[4], const uint32_t dst_masks[4], const uint32_t* table,
                       PelExpansion* e) {
  *e = PelExpansion{};
  uint32_t covered = 0;
  for (int c = 0; c < 4; ++c) {
    const uint32_t sm = src_masks[c], dm = dst_masks[c];
    if (!dm || !sm) continue;  // nothing of the source: part of the constant
    const int d_shift = __builtin_ctz(dm), wide = __builtin_popcount(dm);
    if (sm > 0xFFFF || (dm >> d_shift) != (1u << wide) - 1 || d_shift / 16 != (d_shift + wide - 1) / 16) return false;
    covered |= dm;
    // The channel whole, else cut at the byte boundary.
    PelPiece pieces[2];
    int count = 0;
    auto fit = [&](uint32_t part) {
      const int s_shift = __builtin_ctz(part), bits = __builtin_popcount(part);
      if ((part >> s_shift) != (1u << bits) - 1 || bits > 8) return false;
      uint16_t f[256];
      for (int p = 0; p < (1 << bits); ++p) f[p] = uint16_t((table[uint32_t(p) << s_shift] & dm) >> d_shift);
      pieces[count] = PelPiece{uint16_t((1u << bits) - 1), 0, 0, uint8_t(s_shift), 0, uint8_t(d_shift % 16)};
      return fit_piece(f, bits, &pieces[count++]);
    };
    if (!fit(sm)) {
      count = 0;
      if (!(sm & 0xFF) || !(sm & 0xFF00) || !fit(sm & 0xFF) || !fit(sm & 0xFF00)) return false;
    }
    for (int i = 0; i < count; ++i) {
      int& n = d_shift < 16 ? e->nlo : e->nhi;
      if (n == kPelPiecesPerHalf) return false;
      (d_shift < 16 ? e->lo : e->hi)[n++] = pieces[i];
    }
  }
  const uint32_t constant = table[0] & ~covered;
  e->klo = uint16_t(constant);
  e->khi = uint16_t(constant >> 16);
  return e->nlo > 0 && e->nhi > 0;
}

PelExpandRows pel_expand_learn(int level, const uint32_t src_masks[4], const uint32_t dst_masks[4],
                               const uint32_t* table, PelExpansion* e) {
  if (level < 1 || !pel_expansion_for(src_masks, dst_masks, table, e)) return nullptr;
  std::vector<uint16_t> values(65536);
  for (uint32_t v = 0; v < 65536; ++v) values[v] = static_cast<uint16_t>(v);
  std::vector<uint32_t> out(65536);
  PelExpandRows rows = nullptr;
  for (int l = 1; l <= level; ++l) {
    rows = pel_expand_rows(l, *e);
    if (!rows) return nullptr;
    rows(*e, 256, 256, reinterpret_cast<const uint8_t*>(values.data()), 512, reinterpret_cast<uint8_t*>(out.data()),
         1024);
    if (std::memcmp(out.data(), table, 65536 * 4) != 0) return nullptr;
  }
  return rows;
}

}  // namespace plat::detail
