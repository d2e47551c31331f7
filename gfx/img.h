// The image base class imgCTy of the CTy layer and the draw-parameters
// record imgDrawPrm.
//
// An image is a rectangle of pels of one pel kind, optionally with a palette
// and a colour key. Its pels are reached only through Lock and Unlock:
//
//   img->Lock(&rect, img_LOCK_READ);   // null rectangle: the whole image
//   ... pel (x, y) of the rectangle is at
//       img->data + (y * img->pitch + x) * pelBytes(img->pelFmt.kind)
//   img->Unlock();
//
// A Lock while the image is locked changes nothing (the first rectangle and
// mode stay); Lock does not clip, so the rectangle must lie in the image.
//
// Writing a subclass: set `storageKind` in the constructor; Lock calls the
// base Lock first (which records `lockRect` and `lockMode`, and does nothing
// when already locked), then points `data` at pel (lockRect.x, lockRect.y)
// of its pels and sets `pitch` (pels per row); Unlock clears `data` (the
// base Unlock does). Clone and FreeBuffer are for every subclass to write;
// SetSize calls the base (which stores the size) and then the subclass
// allocates, sizing its buffer with imgBufferBytes.
#pragma once
#include <cstdint>

#include "base/rect.h"
#include "base/rwbuf.h"
#include "gfx/pelfmt.h"

namespace orvik::io {
class IStream;
}

// Draw modes of imgDrawPrm.
#define IMG_DRAW_MODES(X) \
  X(COPY, 0)              \
  X(BLEND, 1)             \
  X(NONE, 2)              \
  X(BLEND_MAP, 3)         \
  X(MODULATE, 4)          \
  X(MODULATE2X, 5)        \
  X(MODULATE4X, 6)        \
  X(ADD, 7)               \
  X(ADDSIGNED, 8)         \
  X(ADDSIGNED2X, 9)       \
  X(SUBTRACT, 10)         \
  X(ADDSMOOTH, 11)        \
  X(BLEND_PREMUL, 12)     \
  X(STRETCH, 13)          \
  X(ALPHA, 14)            \
  X(ALPHA_K, 15)

#define IMG_DRAW_MODE_ENUM_(name, value) dm_##name = value,
enum imgDrawMode : int { IMG_DRAW_MODES(IMG_DRAW_MODE_ENUM_) dm_COUNT };
#undef IMG_DRAW_MODE_ENUM_

// Lock modes.
enum imgLockMode : int {
  img_LOCK_RW = 0,     // read-write: encoded images rebuild their stored form at Unlock
  img_LOCK_READ = 1,   // read only: encoded images drop the decoded pels at Unlock
  img_LOCK_WRITE = 2,  // write: the caller rewrites the pels (alpha-run images hand out cleared pels)
};

// How a class keeps its pels (`storageKind`).
enum imgStorageKind : int {
  img_STORE_ROWS = 1,     // plain pel rows
  img_STORE_RLE8 = 2,     // 8-bit rows in the RLE8 row code
  img_STORE_ALPHA = 3,    // alpha runs
  img_STORE_SURFACE = 5,  // a device surface
};

class imgCTy;

// Parameters of a draw (slot 19). The three maps are addressed in the
// source image's coordinates.
struct imgDrawPrm {
  int mode = dm_COPY;
  int stretch = 0;           // non-zero: scaled by sx, sy
  int k = 0;                 // constant factor 0..256 (dm_BLEND, dm_BLEND_PREMUL, dm_ALPHA_K)
  float sx = 1.0f;
  float sy = 1.0f;
  imgCTy* alphaMap = nullptr;  // 8-bit factors for dm_BLEND_MAP
  imgCTy* srcDepth = nullptr;  // signed 32-bit depths, read
  imgCTy* dstDepth = nullptr;  // signed 32-bit depths, read and written
};

// The constant factor of a float weight: weight x 256 truncated toward zero,
// held to 0..256 (a weight that is not a number gives 0).
int imgFactorToK(float factor);

// Bytes of a pel buffer of width x height pels of a kind, or -1 after a
// report: -63 "Bad argument" for a negative size, -2 "No memory" when the
// buffer would pass 2 GiB (so pel offsets always fit an int).
int64_t imgBufferBytes(int width, int height, int kind);

// The abstract image.
class imgCTy : public rwObjCTy {
 public:
  int storageKind = 0;
  imgPelFmt pelFmt;
  int width = 0;
  int height = 0;
  uint8_t* data = nullptr;  // first pel of the locked rectangle; null while unlocked
  int pitch = 0;            // pels from one locked row to the next
  imgRect lockRect = {0, 0, 0, 0};
  int lockMode = img_LOCK_RW;
  int hasColorKey = 0;
  uint8_t keyColor[4] = {0, 0, 0, 0};  // B, G, R, A
  uint32_t keyPel = 0;                 // the key as a pel of the image's kind
  int attached = 0;                    // pels lie in a serialisation buffer, not owned

  imgCTy() = default;
  // Copies the kind, a deep copy of the palette, the size and the colour
  // key; the copy starts unlocked and not attached (subclasses copy pels).
  imgCTy(const imgCTy& other);
  imgCTy& operator=(const imgCTy&) = delete;

  // ---- virtual operations, in slot order --------------------------------
  // 0: GetClassName, inherited ("rwObjCTy").
  // 1: releases an owned palette.
  ~imgCTy() override;
  // 2: WriteHeader then WriteData.
  void Write(RwBuffer* buf) override;
  // 3: ReadHeader then, when the header was read, ReadData.
  void Read(RwBuffer* buf) override;
  // 4: a copy of the rectangle into out, or the whole image for null; out.
  virtual imgRect* GetRect(const imgRect* rect, imgRect* out, int mode);
  // 5: the key as a pel of the image's kind; keyColor follows.
  virtual void SetColorKey(uint32_t pel);
  // 6: the key as 4 bytes B, G, R, A; keyPel follows.
  virtual void SetColorKeyRGB(const uint8_t* colour);
  // 7: records lockRect and lockMode unless already locked; sets no data.
  virtual void Lock(const imgRect* rect, int mode);
  // 8: data = null.
  virtual void Unlock();
  // 9: the pel at (x, y) as a value (kind 1: B + G x 256 + R x 65536);
  // 0xFFFFFFFF after a report for an unsupported kind or a point outside.
  virtual uint32_t PelAtXY(int x, int y);
  // 10: the pel at (x, y) as 4 bytes B, G, R, A into out; returns out.
  virtual uint8_t* GetColorAtXY(uint8_t* out, int x, int y);
  // 11-13: lines of pels of the image's kind; bit i mod 32 of the pattern
  // says whether pel i of a horizontal or vertical line is written.
  virtual void DrawHLine(uint32_t pel, int x, int y, int length, uint32_t pattern);
  virtual void DrawVLine(uint32_t pel, int x, int y, int length, uint32_t pattern);
  virtual void DrawLine(uint32_t pel, int x0, int y0, int x1, int y1, uint32_t pattern);
  // 14: writes the pel into every pel of the rectangle (null: the whole
  // image), held to the image.
  virtual void Fill(uint32_t pel, const imgRect* rect);
  // 15: reserved; reports that it is not implemented.
  virtual void LockImages(imgCTy* image, int x, int y, const imgRect* rect, imgCTy* image2, imgCTy* image3);
  // 16: DrawEx in dm_COPY.
  virtual void Draw(imgCTy* target, int x, int y, const imgRect* rect);
  // 17, 18: mirrored draws; the base draws nothing (logged).
  virtual void DrawMirrorH(imgCTy* target, int x, int y, imgRect* rect);
  virtual void DrawExMirrorH(imgCTy* target, int x, int y, imgRect* rect, const imgDrawPrm* prm);
  // 19: draws the source rectangle (null: GetBounds) with its corner at
  // (x + rect.x, y + rect.y) of the target.
  virtual void DrawEx(imgCTy* target, int x, int y, const imgRect* rect, const imgDrawPrm* prm);
  // 20: DrawEx in dm_BLEND_MAP with the alpha map.
  virtual void DrawBlendMap(imgCTy* target, int x, int y, const imgRect* rect, imgCTy* alphaMap);
  // 21: DrawEx in dm_BLEND with k = imgFactorToK(factor).
  virtual void DrawAlpha(imgCTy* target, int x, int y, const imgRect* rect, float factor);
  // 22: {0, 0, width, height} into out; returns out.
  virtual imgRect* GetBounds(imgRect* out);
  // 23: a new image with a copy of the pels (null when not supported).
  virtual imgCTy* Clone() = 0;
  // 24: releases the pels.
  virtual void FreeBuffer() = 0;
  // 25: stores width and height (subclasses take the format and allocate).
  virtual void SetSize(int width, int height, const imgPelFmt* fmt);
  // 26-32: picture files; 0 or a negative code after a report.
  virtual int LoadBMP(const char* fileName);
  virtual int ReadBMP(orvik::io::IStream& stream);
  virtual int LoadFloatGrid(const char* fileName);
  virtual int LoadTGA(const char* fileName);
  virtual int ReadTGA(orvik::io::IStream& stream);
  virtual int LoadJPG(const char* fileName);
  virtual int SaveBMP(const char* fileName);
  // 33-38: stream form; 0 or a negative code after a report. ReadHeader
  // changes nothing unless the whole header was read and is consistent.
  // The base ReadInPlace, WriteData, ReadData and AttachData do nothing.
  virtual int ReadInPlace(RwBuffer* buf);
  virtual int WriteHeader(RwBuffer* buf);
  virtual int WriteData(RwBuffer* buf);
  virtual int ReadHeader(RwBuffer* buf);
  virtual int ReadData(RwBuffer* buf);
  virtual int AttachData(RwBuffer* buf);

  // ---- helpers ----------------------------------------------------------
  // The colour (4 bytes B, G, R, A) as a pel of the image's kind.
  uint32_t ColorToPel(const uint8_t* colour) const;
  void FillRGB(const uint8_t* colour, const imgRect* rect);
  void FillAll(uint32_t pel) { Fill(pel, nullptr); }
  void DrawHLineRGB(const uint8_t* colour, int x, int y, int length, uint32_t pattern);
  void DrawVLineRGB(const uint8_t* colour, int x, int y, int length, uint32_t pattern);
  const imgPelFmt& GetPelFmt() const { return pelFmt; }
  // An owned copy of the palette; keyPel follows a set colour key.
  void SetPalette(const palCTy& palette);
  // The palette's table in a target kind (the image must have a palette).
  uint8_t* BuildPalTbl(int kind);
  int BytesPerPel() const { return pelBytes(pelFmt.kind); }

  // Back ends of DrawEx, defined by the software blitter (blit/): with the
  // source, the target and the maps locked, they pick one span loop for a
  // palettised source onto a target without palette (DrawPalSrc) or any
  // other pair (DrawPelSrc) and run it.
  void DrawPalSrc(imgCTy* target, const imgRect* rect, const imgDrawPrm* prm);
  void DrawPelSrc(imgCTy* target, const imgRect* rect, const imgDrawPrm* prm);
};
