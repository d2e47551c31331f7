// Streaming LZ77 compressor. Input comes through a buffer that a callback
// refills; output goes through a buffer that a callback empties.
//
// Stream format: groups of a 16-bit little-endian flag word followed by the
// bytes of the items whose bits it holds; bits are taken from bit 0 upward
// and a new flag word follows as soon as the 16th bit of the current one has
// been taken (so an item's bytes follow every flag word its bits needed).
//   1             + byte            literal
//   0 0 h l       + A               length 2 + 2h + l, distance 1..255
//   0 1           + A B             length 3..9 (B & 7 = length - 2)
//   0 1           + A B C           length 10..253 (B & 7 = 0, C = length - 1)
//   0 1           + 00 F0 00        end of stream
// A and the top five bits of B are the low 13 bits of the negated distance
// (distance 1..8191); a match may overlap the bytes it produces.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

// Refills the input buffer from its start; returns the bytes now in it,
// 0 at the end of the input.
using LzRefill = std::function<size_t()>;
// Takes the given number of bytes from the start of the output buffer.
using LzFlush = std::function<void(size_t)>;

enum : int { lzMAX_MATCH = 253, lzWINDOW = 8192 };

// Compresses the input into the output buffer. Without a refill callback the
// input is the given buffer alone; without a flush callback the output must
// fit into the buffer. Returns the number of compressed bytes, or -2 (no
// memory), -9 (output buffer full without a flush callback) or -63 (no
// output buffer), each also reported.
int64_t LzPack(const LzRefill& refill, const uint8_t* input, size_t inputLength,
               const LzFlush& flush, uint8_t* output, size_t outputSize);
