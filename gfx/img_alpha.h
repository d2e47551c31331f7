// The alpha-run image imgAlpha: an image with per-pel alpha kept as one run
// list over all its pels, the alpha bytes of the translucent pels and the
// colours of the visible pels. It is drawn straight from that form.
//
// The run list (alphaRunList). The pels of the whole image, row 0 first,
// each row left to right and rows running on without a break, are cut into
// runs of one class; each run is one 16-bit word in `runs`:
//
//   class  = runs[i] & 3      (alphaRUN_CLASS_MASK)
//   length = runs[i] >> 2     (1 .. 16383, alphaRUN_MAX_LENGTH)
//
//   class 0 transparent  alpha 0, or B, G, R equal to keyColor while the
//                        image has a colour key: no alpha byte, no colour
//   class 1 translucent  alpha 1 .. 254: one alpha byte, one colour
//   class 2 opaque       alpha 255: one colour
//   class 3              never written
//
// A run may cross the end of a row; a stretch longer than 16383 pels is cut
// into runs of 16383 and a rest. The runs cover exactly width x height
// pels. `alphas` holds one byte per class-1 pel in pel order (a, or 255 - a
// when `premultiplied` is set); `colors` holds one colour per class-1 or
// class-2 pel in pel order, alphaColorBytes(colorKind) bytes each:
//
//   kind 1  bytes B, G, R
//   kind 2  bytes B, G, R, A (A: the pel's alpha; not read by the draws)
//   kind 4  16-bit R5G6B5, low byte first
//   kind 5  16-bit X1R5G5B5, low byte first (bit 15 clear)
//
// In a premultiplied image each channel of a class-1 colour is
// (channel x a) >> 8 before it is packed; class-2 colours are unchanged.
//
// So a reader walks the runs and moves the alpha position by one per
// class-1 pel and the colour position by one colour per class-1 or class-2
// pel. runCount, alphaCount and colorCount always match the runs (the
// encoder and the stream reader see to it).
//
// The pels are reached through Lock/Unlock as with every image: Lock
// decodes the whole image into 32-bit B, G, R, A pels (lock mode 2 hands
// out cleared pels instead), and Unlock encodes them again unless the lock
// was for reading.
#pragma once
#include <cstdint>

#include "gfx/img.h"

enum : int {
  alphaRUN_TRANSPARENT = 0,
  alphaRUN_TRANSLUCENT = 1,
  alphaRUN_OPAQUE = 2,
  alphaRUN_CLASS_MASK = 3,
  alphaRUN_SHIFT = 2,
  alphaRUN_MAX_LENGTH = 16383,
};

// Bytes of one stored colour of a colour kind (1, 2, 4 or 5); 0 for any
// other kind.
int alphaColorBytes(int colorKind);

// Whether a colour kind can be stored (1, 2, 4 or 5).
inline bool alphaColorKindOk(int colorKind) { return alphaColorBytes(colorKind) != 0; }

class imgAlpha : public imgCTy {
 public:
  int unmatte = 0;                    // Encode removes the background from translucent pels
  int colorKind = pel_FMT_R8G8B8;     // kind of the stored colours: 1, 2, 4 or 5
  int runCount = 0;
  uint16_t* runs = nullptr;           // the run list
  int alphaCount = 0;
  uint8_t* alphas = nullptr;          // one byte per translucent pel
  int colorCount = 0;
  uint8_t* colors = nullptr;          // one colour per translucent or opaque pel
  imgRect opaqueBox = {0, 0, 1, 1};   // box of the pels of class 1 and 2
  uint8_t* decodeBuffer = nullptr;    // the decoded pels while locked
  int premultiplied = 0;              // colours times alpha, alpha bytes 255 - a

  imgAlpha();
  imgAlpha(const imgAlpha&) = delete;
  ~imgAlpha() override;

  const char* GetClassName() const override;

  // Reads the common header and the data; when the data are refused the
  // image gets its old header back and the buffer its old position.
  void Read(RwBuffer* buf) override;
  // Always the whole image.
  imgRect* GetRect(const imgRect* rect, imgRect* out, int mode) override;
  // A new key colour re-encodes the runs (pels equal to it in B, G, R turn
  // transparent); the same key again changes nothing. keyPel stays.
  void SetColorKeyRGB(const uint8_t* colour) override;
  // Decodes the whole image; `data` points at the rectangle's corner (null:
  // the whole image) with a pitch of `width`. Mode 2 gives cleared pels.
  // A corner outside the image is refused with -62 "Bad range" and the
  // image stays unlocked.
  void Lock(const imgRect* rect, int mode) override;
  // Encodes the pels again unless the lock was in mode 1, then frees them.
  void Unlock() override;
  // DrawEx in dm_ALPHA.
  void Draw(imgCTy* target, int x, int y, const imgRect* rect) override;
  // Draws the runs onto the target (see img_alpha_draw.cpp).
  void DrawEx(imgCTy* target, int x, int y, const imgRect* rect, const imgDrawPrm* prm) override;
  // DrawEx in dm_ALPHA_K with k = imgFactorToK(factor).
  void DrawAlpha(imgCTy* target, int x, int y, const imgRect* rect, float factor) override;
  // The opaque box.
  imgRect* GetBounds(imgRect* out) override;
  // Not supported: null.
  imgCTy* Clone() override;
  // Frees runs, alphas and colours.
  void FreeBuffer() override;
  // Stores the size (the runs stay until the next encode). A format whose
  // kind is not 1 or 3 is reported; a negative or too large size is
  // refused.
  void SetSize(int width, int height, const imgPelFmt* fmt) override;
  // A TGA picture through the imaging library's decoder; decoder failures
  // pass on as exceptions and leave the image as it was.
  int LoadTGA(const char* fileName) override;
  int ReadTGA(orvik::io::IStream& stream) override;
  // The data after the common header: flags, colour kind, runs, alphas,
  // colours, opaque box. ReadData changes nothing unless the whole form was
  // read and is consistent with the image's size (-73 or -5, reported).
  int WriteData(RwBuffer* buf) override;
  int ReadData(RwBuffer* buf) override;

  // Rebuilds runs, alphas, colours and the opaque box from width x height
  // pels of 4 bytes B, G, R, A. 0, or -2 after a report when memory ran out
  // (the image keeps its old form).
  int Encode(const uint8_t* pels);
  // Converts the stored colours into another kind (1, 2, 4 or 5). Another
  // kind is refused with -63 "Bad argument" and changes nothing.
  int SetColorKind(const int* newKind);
  // Sets the opaque box from the runs.
  void ComputeBounds();

 private:
  void DecodeInto(uint8_t* pels) const;
  void ReleaseDecodeBuffer();
};

// Creator of the class-factory name map ("imgAlpha").
rwObjCTy* imgAlphaCreate();
