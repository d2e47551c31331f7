// Closed-form conversion of 2-byte pels into 4-byte ones in vector lanes.
// Each channel of the source is cut at the byte boundary into pieces (a
// 5-6-5 pel's green has 3 bits in each byte); a piece p becomes
// ((p * mul + add) >> drop) at its channel's place in the destination, and
// the pieces of a channel are ORed. The arithmetic fits SDL's own widening,
// which for a channel cut in two adds up the rounded widening of each piece
// (5-6-5 green 63 gives 254), and covers plain bit repetition (mul 33, drop
// 2 for 5 bits) too. A pel is built as two 16-bit halves, so every
// destination channel lies in one half; the bits no source channel fills
// (alpha, the unused byte) are a constant.
#pragma once
#include <cstdint>

namespace plat::detail {

struct PelPiece {
  uint16_t src_mask;   // the piece's bits, shifted down to bit 0
  uint16_t mul, add;   // p * mul + add stays below 65536
  uint8_t src_shift;   // where the piece starts in the source
  uint8_t drop;        // low bits dropped after the product
  uint8_t dst_shift;   // where the channel starts in its half of the destination
};

constexpr int kPelPiecesPerHalf = 3;

struct PelExpansion {
  PelPiece lo[kPelPiecesPerHalf], hi[kPelPiecesPerHalf];  // pieces of the low and of the high half
  int nlo = 0, nhi = 0;
  uint16_t klo = 0, khi = 0;  // bits set in every pel
};

// Whether two expansions have the same pieces (the constants aside). Not
// inline: the AVX2 file, built for AVX2, must not give the program its copy.
bool pel_same_pieces(const PelExpansion& a, const PelExpansion& b);

// Expansions with kernels built for their very numbers (shifts by
// constants, needless steps left out): those SDL's pels give for a 5-6-5 or
// 1-5-5-5 back buffer into 8-bit channels in either order. Any other goes
// through a kernel for its shape alone; both are checked on every value.
inline constexpr PelExpansion kPelForms[] = {
    {{{7, 4, 0, 5, 0, 8}, {7, 259, 0, 8, 3, 8}, {0x1F, 1053, 0, 0, 7, 0}}, {{0x1F, 1053, 0, 11, 7, 0}}, 3, 1},
    {{{0x1F, 1053, 0, 11, 7, 0}, {7, 4, 0, 5, 0, 8}, {7, 259, 0, 8, 3, 8}}, {{0x1F, 1053, 0, 0, 7, 0}}, 3, 1},
    {{{0x1F, 1053, 0, 5, 7, 8}, {0x1F, 1053, 0, 0, 7, 0}}, {{0x1F, 1053, 0, 10, 7, 0}}, 2, 1},
    {{{0x1F, 1053, 0, 10, 7, 0}, {0x1F, 1053, 0, 5, 7, 8}}, {{0x1F, 1053, 0, 0, 7, 0}}, 2, 1},
};
inline constexpr int kPelFormCount = int(sizeof kPelForms / sizeof kPelForms[0]);

// Rows of at least the kernel's block (8 pels for SSE2, 16 for AVX2); the
// last block of a row may overlap the one before it.
using PelExpandRows = void (*)(const PelExpansion& e, int width, int height, const uint8_t* src, int src_pitch,
                               uint8_t* dst, int dst_pitch);

// The widest level the processor runs: 0 none, 1 SSE2, 2 AVX2.
int pel_vector_widest();
// The kernel of a level (1 or 2) for an expansion's shape; null when none.
PelExpandRows pel_expand_rows(int level, const PelExpansion& e);
int pel_expand_block(int level);  // pels a kernel converts at once

// The kernel of `level` for the expansion between two formats' masks (R, G,
// B, A; little-endian pels of 2 and 4 bytes) fitted to `table`, the 4-byte
// pel of each of the 65536 source values: only when the kernels of every
// level from 1 to `level` give the table's pel for every value; else null.
PelExpandRows pel_expand_learn(int level, const uint32_t src_masks[4], const uint32_t dst_masks[4],
                               const uint32_t* table, PelExpansion* e);

// The fit alone: false when the masks or the values do not fit the form.
bool pel_expansion_for(const uint32_t src_masks[4], const uint32_t dst_masks[4], const uint32_t* table,
                       PelExpansion* e);

}  // namespace plat::detail
