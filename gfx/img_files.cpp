// Picture files of the image base class (BMP, TGA, JPEG, float grids).
// Not available yet: each operation reports that it is not implemented and
// leaves the image as it was.
#include "base/err.h"
#include "gfx/img.h"
#include "gfx/img_pel.h"

using gfx_detail::reportNotImplemented;

int imgCTy::LoadBMP(const char*) {
  reportNotImplemented("imgCTy::LoadBMP");
  return errCODE_NOT_IMPLEMENTED;
}

int imgCTy::ReadBMP(orvik::io::IStream&) {
  reportNotImplemented("imgCTy::ReadBMP");
  return errCODE_NOT_IMPLEMENTED;
}

int imgCTy::LoadFloatGrid(const char*) {
  reportNotImplemented("imgCTy::LoadFloatGrid");
  return errCODE_NOT_IMPLEMENTED;
}

int imgCTy::LoadTGA(const char*) {
  reportNotImplemented("imgCTy::LoadTGA");
  return errCODE_NOT_IMPLEMENTED;
}

int imgCTy::ReadTGA(orvik::io::IStream&) {
  reportNotImplemented("imgCTy::ReadTGA");
  return errCODE_NOT_IMPLEMENTED;
}

int imgCTy::LoadJPG(const char*) {
  reportNotImplemented("imgCTy::LoadJPG");
  return errCODE_NOT_IMPLEMENTED;
}

int imgCTy::SaveBMP(const char*) {
  reportNotImplemented("imgCTy::SaveBMP");
  return errCODE_NOT_IMPLEMENTED;
}
