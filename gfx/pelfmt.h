// Pel kinds of the CTy images, the palette of 8-bit images (palCTy) with its
// table of entries converted into a target kind, and the pel-format record
// (imgPelFmt) that every image carries: its kind and palette, the
// conversions between a pel and a 32-bit colour B, G, R, A, and the stream
// form of both.
#pragma once
#include <cstddef>
#include <cstdint>

struct RwBuffer;

// Pel kinds; bit positions are those of the little-endian pel value.
#define PEL_FMT_KINDS(X)   \
  X(NONE, 0, 4)            \
  X(R8G8B8, 1, 3)          \
  X(X8R8G8B8, 2, 4)        \
  X(A8R8G8B8, 3, 4)        \
  X(R5G6B5, 4, 2)          \
  X(X1R5G5B5, 5, 2)        \
  X(A1R5G5B5, 6, 2)        \
  X(X4R4G4B4, 7, 2)        \
  X(A4R4G4B4, 8, 2)        \
  X(P8, 9, 1)              \
  X(FIXED16_16, 10, 4)

#define PEL_FMT_ENUM_(name, kind, bytes) pel_FMT_##name = kind,
enum pelFmtKind : int { PEL_FMT_KINDS(PEL_FMT_ENUM_) pel_FMT_COUNT };
#undef PEL_FMT_ENUM_

// Bytes per pel of kinds 0..10.
extern const int pelBytesTbl[pel_FMT_COUNT];

// Bytes per pel of a kind; a kind outside 0..10 counts 4, as kind 0 does.
inline int pelBytes(int kind) { return kind >= 0 && kind < pel_FMT_COUNT ? pelBytesTbl[kind] : 4; }

// Packing of a colour's B, G, R bytes into 16-bit pels (top bits of each
// channel, no rounding) and widening back (low bits left 0).
inline uint32_t pelPack565(uint32_t b, uint32_t g, uint32_t r) {
  return ((r & 0xF8u) << 8) | ((g & 0xFCu) << 3) | ((b & 0xF8u) >> 3);
}
inline uint32_t pelPack555(uint32_t b, uint32_t g, uint32_t r) {
  return ((r & 0xF8u) << 7) | ((g & 0xF8u) << 2) | ((b & 0xF8u) >> 3);
}

// Entries the palette's storage and conversion table always hold at least,
// so that any 8-bit index finds an entry (the unused ones are zero bytes).
enum { palMIN_ENTRIES = 256 };

// The palette of 8-bit images: `count` entries of 4 bytes B, G, R, A and one
// cached table of the entries in a target pel kind.
struct palCTy {
  uint32_t count = 0;
  uint8_t* entries = nullptr;  // max(count, 256) entries of 4 bytes
  uint8_t* table = nullptr;    // max(count, 256) pels of `tableKind`, or null
  int tableKind = 0;           // 0: `table` is not valid

  palCTy() = default;
  palCTy(const palCTy& other) { Assign(other); }
  palCTy& operator=(const palCTy& other) {
    Assign(other);
    return *this;
  }
  ~palCTy() { Free(); }

  // Replaces the entries by n records of 4 bytes: B, G, R are taken, the
  // fourth byte is ignored and A = 255. The table becomes invalid.
  void SetEntries(const void* records, uint32_t n);
  // Copies the count and all four bytes of every entry of another palette.
  void Assign(const palCTy& other);
  // Releases entries and table; the palette is empty afterwards.
  void Free();
  // The entries in a target kind 1 to 6 (kept until the entries change or
  // another kind is asked for). For any other kind a zeroed table of that
  // kind's pel size is kept and "palCTy::BuildTbl: not impelmetned yet" is
  // reported, once: the next call for the kind returns the table at once.
  // Null only when memory ran out.
  uint8_t* BuildTbl(int kind);
  // Index of the entry nearest to the colour bytes B, G, R (squared
  // distance, alpha ignored): an exact match at once, else the first of the
  // smallest distance below 10000, else 0.
  int FindNearest(const uint8_t* bgr) const;
  // The 4 bytes of entry i; indices past the stored entries give a zeroed
  // entry.
  const uint8_t* Entry(uint32_t i) const;

  // Stream form: the count, then R, G, B of each entry. Read checks the
  // count against the buffer before allocating and changes nothing unless
  // the whole form was read; it returns 0 or a negative code (reported).
  int Write(RwBuffer* buf) const;
  int Read(RwBuffer* buf);

  void Swap(palCTy& other);
};

// The pel-format record of an image.
struct imgPelFmt {
  int kind = pel_FMT_NONE;
  palCTy* palette = nullptr;
  int ownsPalette = 0;

  imgPelFmt() = default;
  // A short-lived record: the palette is not owned (as Init).
  explicit imgPelFmt(int kind, palCTy* palette = nullptr) { Init(kind, palette); }
  // Same kind and a deep copy of the palette, owned.
  imgPelFmt(const imgPelFmt& other);
  imgPelFmt& operator=(const imgPelFmt& other) {
    Assign(other);
    return *this;
  }
  ~imgPelFmt() { Clear(); }

  // No palette (an owned one is released).
  void Clear();
  // Sets kind and palette; the palette is not owned.
  void Init(int kind, palCTy* palette);
  // As the copy constructor, for an existing record; self-assignment
  // changes nothing.
  void Assign(const imgPelFmt& other);
  // A deep copy of the palette becomes this record's own palette.
  void SetPalette(const palCTy& palette);

  // A value of the source kind as a pel of this record's kind. Only source
  // kind 2 (a 32-bit colour, bytes B, G, R, A) converts; others return the
  // value unchanged.
  uint32_t ColorToPel(uint32_t value, int srcKind) const;
  // A pel of this record's kind in the target kind. With a palette the pel
  // is an index and converts into kinds 1 to 6; without, only target kind 2
  // converts.
  uint32_t PelToColor(uint32_t pel, int dstKind) const;
  // BuildTbl of the palette; null (and a report) without one.
  uint8_t* BuildTbl(int kind);

  // Stream form: the kind, the palette kind (0 none, 1 an owned palette
  // follows, 2 a palette not owned, not stored), then the palette. Read
  // leaves the record unchanged unless the whole form was read and is
  // consistent; it returns 0 or a negative code (reported).
  int Write(RwBuffer* buf) const;
  int Read(RwBuffer* buf);

  void Swap(imgPelFmt& other);
};
