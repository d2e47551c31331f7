// The plain image imgRowCTy: one buffer of pel rows in the image's pel kind,
// `rowPitch` (= width) pels apart, exposed directly by Lock.
//
// The pels are owned (released with the image) unless they were attached
// to a serialisation buffer by ReadInPlace/AttachData; then the buffer must
// outlive the image and must not be written to (a write may move it).
//
// Stream form: the common header, the rectangle {0, 0, width, height} as
// four ints, then width x height pels, row 0 first. ReadHeader checks the
// whole form, including that the buffer holds all the pels, before it
// changes the image.
#pragma once
#include <cstdint>

#include "gfx/img.h"

class imgRowCTy : public imgCTy {
 public:
  imgRect rowRect = {0, 0, 0, 0};  // {0, 0, width, height}, for the stream form
  uint8_t* pels = nullptr;         // height rows of rowPitch pels, or null
  int rowPitch = 0;                // pels per row: width
  uint8_t ownsPels = 0;            // the image allocated `pels`

  imgRowCTy();
  // The base copy and, when the source has pels, an owned copy of them.
  imgRowCTy(const imgRowCTy& other);
  imgRowCTy& operator=(const imgRowCTy&) = delete;
  ~imgRowCTy() override;

  const char* GetClassName() const override;

  // The base Lock, then `data` at the lock rectangle's corner of the pels
  // (null without pels) and `pitch` = rowPitch.
  void Lock(const imgRect* rect, int mode) override;
  void Unlock() override;
  imgCTy* Clone() override;
  // Releases owned pels (attached ones are left alone); no pels afterwards.
  void FreeBuffer() override;
  // Stores the size and, with a format, takes it (a colour key is
  // recomputed for the new kind); then a new buffer of width x height pels
  // replaces the old one. A size that no buffer can have, or no memory,
  // is reported and leaves the image as it was.
  void SetSize(int width, int height, const imgPelFmt* fmt) override;

  int WriteHeader(RwBuffer* buf) override;
  int WriteData(RwBuffer* buf) override;
  // Common header and rectangle; refuses (reported, image unchanged) a
  // rectangle other than {0, 0, width, height} with -5 and a buffer that
  // does not hold the pels with -73. On success the old pels are released;
  // ReadData or AttachData supply the new ones.
  int ReadHeader(RwBuffer* buf) override;
  // A new owned buffer read from the buffer's position.
  int ReadData(RwBuffer* buf) override;
  // The pels stay in the buffer at its position (not moved); attached = 1.
  int AttachData(RwBuffer* buf) override;
  // ReadHeader, then AttachData.
  int ReadInPlace(RwBuffer* buf) override;

  // Bytes of the pel buffer: width x height x bytes per pel.
  int64_t PelBytes() const { return int64_t(width) * height * BytesPerPel(); }
};

// Creator of the class-factory name map.
rwObjCTy* imgRowCTyCreate();
