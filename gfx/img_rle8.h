// The RLE8 image imgRle8CTy: an 8-bit palettised image kept as one row code
// (gfx/rle8_code.h) per row of its trimmed box, the smallest rectangle that
// holds every pel other than the colour key's index (the whole image when
// it has no key). Nothing outside the box is stored, transparent pels cost
// one byte per run, and the image draws straight from the codes.
//
//   imgRle8CTy img;
//   img.SetSize(w, h, &fmt);            // kind 9 with its palette; rows empty
//   img.Lock(nullptr, img_LOCK_RW);     // decoded into w x h indices at img.data
//   ... write indices ...
//   img.Unlock();                       // trimmed box and row codes rebuilt
//   img.DrawEx(target, x, y, nullptr, &prm);
//
// Row i of the box (0 <= i < rowCount) covers picture pels (boxX .. boxX +
// boxW - 1, boxY + i); rows[i] is null for a row without a drawn pel.
//
// Drawing. The five draw slots take the rectangle (null: the box; for the
// mirrored draws the box mirrored), hold it to the box, the target and the
// depth maps, lock the target over it moved by (x, y), refuse palettised
// targets with "imgRle8CTy::<slot>: This is not impelmetned yet", and hand
// the locked target and the row rectangle (the rectangle relative to the
// box) to the row drawing that the blitter installs (blit/rle8_draw.h).
//
//   Draw           copy, no key test             DrawAlpha  blend, k = factor x 256, no key test
//   DrawEx         any mode (DrawExRows)          DrawMirrorH, DrawExMirrorH  the same mirrored
//
// Mirrored draws take the rectangle in mirrored columns: source column u
// shows at column W - u of the rectangle's coordinates (W the image width),
// so source column u lands on target column x + W - u. When a rectangle's
// last column lies right of the mirrored box's last column, DrawExMirrorH
// shows the box's first stored column there (the picture moves right with
// the rectangle); DrawMirrorH leaves such columns alone. In dm_STRETCH the
// rectangle is in the scaled image's units and the box origin is scaled
// with it; only the row codes' skips are transparent then.
#pragma once
#include <cstdint>
#include <vector>

#include "gfx/img.h"
#include "gfx/rle8_code.h"

struct imgStreamHeader;

class imgRle8CTy : public imgCTy {
 public:
  int version = 1;               // stream form version
  uint8_t** rows = nullptr;      // rowCount row codes, null for an empty row; the table is always owned
  int boxX = 0, boxY = 0;        // trimmed box corner
  int boxW = 0;                  // pels of every row code
  int rowCount = 0;              // rows of the box
  uint8_t* decodeBuffer = nullptr;  // width x height indices while locked
  int endOffset = 0;             // closing entry of the offsets table last read

  imgRle8CTy();
  imgRle8CTy(const imgRle8CTy& other);  // deep copy of the codes
  ~imgRle8CTy() override;

  const char* GetClassName() const override;

  // Whole image, whatever the rectangle.
  imgRect* GetRect(const imgRect* rect, imgRect* out, int mode) override;
  // Decodes the whole image (key index around the box when keyed, else 0);
  // `data` points at the rectangle's corner (null: 0, 0) with a pitch of
  // `width`. A corner outside the image is refused with -62 "Bad range" and
  // the image stays unlocked.
  void Lock(const imgRect* rect, int mode) override;
  // Unless the lock was for reading: the box from the pels (FindKeyBounds of
  // the key index; without key the whole image, keyPel 257; an image
  // without pels has no rows) and the codes again. Then the decoded pels go.
  void Unlock() override;

  void Draw(imgCTy* target, int x, int y, const imgRect* rect) override;
  // Also writes the rectangle's source x (W - w - x + 1) back into *rect.
  void DrawMirrorH(imgCTy* target, int x, int y, imgRect* rect) override;
  void DrawExMirrorH(imgCTy* target, int x, int y, imgRect* rect, const imgDrawPrm* prm) override;
  void DrawEx(imgCTy* target, int x, int y, const imgRect* rect, const imgDrawPrm* prm) override;
  // k = factor x 256 truncated, held to 0..256.
  void DrawAlpha(imgCTy* target, int x, int y, const imgRect* rect, float factor) override;

  // The trimmed box {boxX, boxY, boxW, rowCount}.
  imgRect* GetBounds(imgRect* out) override;
  imgCTy* Clone() override;
  // Frees the codes (unless attached) and the row table.
  void FreeBuffer() override;
  // A format of another kind than 9 is reported ("Unsupported pel's
  // format") and the size still taken; a negative or too large size is
  // refused. Every row becomes empty, the box the whole image (none for an
  // image without pels); a palette of the format is copied in; a lock in
  // progress is dropped.
  void SetSize(int width, int height, const imgPelFmt* fmt) override;

  // Stream form: version 1, common header, box, offsets table, row codes.
  // Read and ReadInPlace change nothing unless the whole form was read and
  // is consistent: version 0 or 1, kind 9, the box inside the image, the
  // offsets rising and inside the data, every code covering exactly boxW
  // pels within its bytes (-61, -5 or -73, reported; the buffer's position
  // back where it was).
  void Read(RwBuffer* buf) override;
  int ReadInPlace(RwBuffer* buf) override;
  int WriteHeader(RwBuffer* buf) override;
  int WriteData(RwBuffer* buf) override;
  int ReadHeader(RwBuffer* buf) override;
  int ReadData(RwBuffer* buf) override;
  int AttachData(RwBuffer* buf) override;

  // Bytes of row i's code: 0 for an empty row or a row outside the box.
  int RowBytes(int row) const;
  // The box of the pels other than the key byte in a block of pels;
  // {0, 0, 0, 0} when there is none.
  static void FindKeyBounds(const uint8_t* pels, int pitch, int width, int height, uint8_t key, imgRect* box);

  // The row dispatchers, defined by the blitter (blit/rle8_select.cpp):
  // with the target locked and without palette, they pick the one row
  // driver of the draw by target kind, mode, depth maps and key and run it
  // over the row rectangle (x, y are not read).
  void DrawExRows(imgCTy* target, int x, int y, const imgRect* rowRect, const imgDrawPrm* prm);
  void DrawExRowsMirrorH(imgCTy* target, int x, int y, const imgRect* rowRect, const imgDrawPrm* prm);

 private:
  std::vector<int32_t> offsets_;  // offsets table read by ReadHeader, for ReadData and AttachData

  void ReleaseDecodeBuffer();
  // Frees the rows and takes a new table (codes owned, or in a buffer).
  void ReplaceRows(uint8_t** table, int attachedCodes);
  // Takes a header, a box and a row table read from a stream.
  void TakeForm(imgStreamHeader& header, int formVersion, const imgRect& box, std::vector<int32_t>&& offsets,
                uint8_t** table, int attachedCodes);
  // ReadData (copies) and AttachData (in place).
  int ReadCodes(RwBuffer* buf, bool inPlace);
  // Read and ReadInPlace: the whole form or nothing.
  int ReadForm(RwBuffer* buf, bool inPlace);
};

// Creator of the class-factory name map ("imgRle8CTy").
rwObjCTy* imgRle8CTyCreate();

// ---- the row drawing, installed by the blitter ----------------------------

// The draw slot that hands rows over.
enum imgRle8Entry : int {
  rle8_DRAW = 0,
  rle8_DRAW_ALPHA = 1,
  rle8_DRAW_EX = 2,
  rle8_DRAW_MIRROR_H = 3,
  rle8_DRAW_EX_MIRROR_H = 4,
};

// Draws the rows of `rowRect` (the rectangle relative to the box: y the
// first row, x the pels skipped at the start of every code) into `target`,
// which is locked at the draw rectangle and has no palette. `prm` holds
// the mode (dm_COPY for Draw and DrawMirrorH, dm_BLEND with k for
// DrawAlpha), k, the scales and, locked over the picture rectangle, the
// depth maps when imgRle8DrawReadsDepth says so.
using imgRle8RowsFn = void (*)(imgRle8CTy* image, imgCTy* target, int x, int y, const imgRect* rowRect,
                               const imgDrawPrm* prm, int entry);

// Installs the row drawing (null: none).
void imgSetRle8RowsHook(imgRle8RowsFn fn);
imgRle8RowsFn imgGetRle8RowsHook();

// The 16.16 step of a dm_STRETCH scale, as every scaled draw takes it
// (imgScaleStep of gfx/img_scale.h): 0 for scales above 65536, where every
// target pel shows the first stored pel; false, with *step 0, for a scale
// that refuses the draw.
bool imgRle8ScaleStep(float scale, uint32_t* step);

// Whether a draw from a slot reads the depth maps: DrawEx in dm_COPY or
// modes 4..11 with a source depth map.
inline bool imgRle8DrawReadsDepth(int entry, const imgDrawPrm& prm) {
  return entry == rle8_DRAW_EX && prm.srcDepth != nullptr &&
         (prm.mode == dm_COPY || (prm.mode >= dm_MODULATE && prm.mode <= dm_ADDSMOOTH));
}
