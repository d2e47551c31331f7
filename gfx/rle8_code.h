// The RLE8 row code (rle8RowCode): one row of 8-bit palette indices as a
// byte string of packets, each opened by a control byte cb:
//
//   cb 0x00-0x7F  skip:    cb transparent pels, nothing follows
//   cb 0x80-0xBF  literal: n = cb & 0x3F index bytes follow, one per pel
//   cb 0xC0-0xFF  repeat:  one index byte follows, standing for n = cb & 0x3F pels
//
// A code carries no end marker: every reader counts pels against the width
// it was asked for and never reads a control byte once that width is used
// up. Packets of no pels (0x00, 0x80, 0xC0 with its index byte) are read
// and passed over but never written by the encoder, which writes skips of
// at most 127 pels and literals and repeats of at most 63.
//
//   int len;
//   uint8_t* code = imgRle8EncodeRow(pels, n, key, &len);  // null: only key pels
//   imgRle8DecodeRow(code, 0, n, out);                      // out[0..n-1] back
#pragma once
#include <cstdint>

enum : int {
  rle8MAX_SKIP = 127,
  rle8MAX_RUN = 63,
  rle8LITERAL = 0x80,
  rle8REPEAT = 0xC0,
  rle8COUNT_MASK = 0x3F,
  rle8NO_KEY = 257,  // a key that matches no 8-bit pel
};

// Pels of the packet opened by control byte cb.
inline int rle8PacketPels(int cb) { return cb < rle8LITERAL ? cb : cb & rle8COUNT_MASK; }
// Bytes that follow control byte cb.
inline int rle8PacketData(int cb) { return cb < rle8LITERAL ? 0 : cb < rle8REPEAT ? cb & rle8COUNT_MASK : 1; }

// Codes the n pels p[0..n-1]; pels equal to `key` (an int, so that a value
// above 255 matches none) become skips, trailing ones included. Returns a
// new block (memAlloc) of exactly the code's length and sets *length; null
// with *length 0 when every pel is the key (an empty row), null with
// *length -1 when memory ran out (reported). Reads nothing beyond p[n-1].
uint8_t* imgRle8EncodeRow(const uint8_t* p, int n, int key, int* length);

// Passes over n pels of a code. `p` points just after the current control
// byte, whose value *cb holds. Returns the new read position: when n ends at
// the end of a packet, just after the next control byte (read into *cb);
// when it ends inside one, *cb becomes a control byte of the same kind for
// the rest of it (skip: the rest; literal: 0x80 | rest, the position at the
// first index not passed; repeat: 0xC0 | rest, the position at its index
// byte). The caller keeps n within the row.
inline const uint8_t* imgRle8SkipRow(const uint8_t* p, int n, int* cb) {
  int c = *cb;
  for (;;) {
    const int pels = rle8PacketPels(c);
    if (n < pels) {
      const int rest = pels - n;
      if (c < rle8LITERAL) {
        c = rest;
      } else if (c < rle8REPEAT) {
        p += n;
        c = rle8LITERAL | rest;
      } else {
        c = rle8REPEAT | rest;
      }
      *cb = c;
      return p;
    }
    n -= pels;
    p += rle8PacketData(c);
    c = *p++;
    if (n == 0) {
      *cb = c;
      return p;
    }
  }
}

// Writes pels skip .. skip + count - 1 of a row into row[skip] onward:
// literals copy their indices, repeats their index, skips leave the row's
// pels as they are.
void imgRle8DecodeRow(const uint8_t* code, int skip, int count, uint8_t* row);

// As imgRle8DecodeRow from the row's first pel, for a code that may be cut
// short: reading stops before a control byte or packet that does not lie
// wholly before `end`. Returns the pels covered (count for a whole code).
int imgRle8DecodeRowBounded(const uint8_t* code, const uint8_t* end, int count, uint8_t* row);

// Bytes of a code that covers exactly `width` pels, read from at most
// `avail` bytes: the walk stops where the pels reach the width. -1 when a
// packet runs past the width or the code ends first.
int64_t imgRle8CodeLength(const uint8_t* code, int64_t avail, int width);
