// Picture files of the image base class other than BMP: TGA and JPEG
// through the imaging library's decoders, and the float grid, a text file
// of numbers read into a 16.16 fixed-point image.
//
// The decoder loaders catch nothing: a missing or short file raises
// orvik::io::Failure and a damaged or unsupported one orvik::Exception out
// of LoadTGA, ReadTGA and LoadJPG, and the caller decides what to do. The
// whole picture is decoded before the image changes, so an exception
// leaves the image as it was.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/err.h"
#include "gfx/img.h"
#include "img/image_decoder.h"
#include "img/image_row.h"
#include "img/jpg_decoder.h"
#include "img/tga_decoder.h"
#include "orvik/stream.h"
#include "platform/files.h"

namespace {

int report(int code) {
  errDebugOnRetry(errReportCode(code));
  return code;
}

// Sizes the image as the decoded row (the imaging library's format ids 1
// to 9 are the pel kinds 1 to 9; no palette is passed on) and copies the
// row's pels into it.
int takeRow(imgCTy* img, orvik::g::ImageRow& row) {
  const int kind = row.format.id;
  if (kind < pel_FMT_R8G8B8 || kind > pel_FMT_P8 || row.width < 0 || row.height < 0) return report(errCODE_DATA);
  orvik::g::Image::Lock source(row, nullptr, orvik::g::lock_read);
  if (!source.bits && row.width > 0 && row.height > 0) return report(errCODE_DATA);

  imgPelFmt fmt(kind);
  img->SetSize(row.width, row.height, &fmt);
  if (img->width != row.width || img->height != row.height || img->pelFmt.kind != kind)
    return errCODE_NO_MEMORY;  // reported by SetSize
  const size_t rowBytes = size_t(row.width) * size_t(pelBytes(kind));
  img->Lock(nullptr, img_LOCK_RW);
  if (img->data && rowBytes > 0) {
    for (int y = 0; y < row.height; ++y)
      std::memcpy(img->data + int64_t(y) * img->pitch * pelBytes(kind), source.row(y), rowBytes);
  }
  img->Unlock();
  return 0;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

int imgCTy::LoadTGA(const char* fileName) {
  orvik::g::TgaDecoder decoder;
  orvik::g::ImageRow row;
  decoder.load_file(fileName ? fileName : "", row);
  return takeRow(this, row);
}

int imgCTy::ReadTGA(orvik::io::IStream& stream) {
  orvik::g::TgaDecoder decoder;
  orvik::g::ImageRow row;
  decoder.load(stream, row);
  return takeRow(this, row);
}

int imgCTy::LoadJPG(const char* fileName) {
  orvik::g::JpgDecoder decoder;
  orvik::g::ImageRow row;
  decoder.load_file(fileName ? fileName : "", row);
  return takeRow(this, row);
}

// The float grid: width and height, then width x height numbers, the first
// row first. Each number is stored as value x 65536 truncated toward zero
// (held to the int range); a stored 0 becomes 0x8AD00000 (-30000.0). A file
// that cannot be opened (-17), a bad size, a missing number or one that is
// not a number (-5) is reported and leaves the image as it was.
int imgCTy::LoadFloatGrid(const char* fileName) {
  const std::string name = fileName ? fileName : "";
  std::unique_ptr<std::FILE, FileCloser> file(plat::open_stream(name, "r", false));
  if (!file) {
    errDebugOnRetry(errReportCodeFile(errCODE_CANT_OPEN, name.c_str()));
    return errCODE_CANT_OPEN;
  }
  int w = 0, h = 0;
  if (std::fscanf(file.get(), "%d\n", &w) != 1 || std::fscanf(file.get(), "%d\n", &h) != 1 || w < 0 || h < 0 ||
      int64_t(w) * h > INT32_MAX / 4)
    return report(errCODE_DATA);

  std::vector<int32_t> values;
  const int64_t count = int64_t(w) * h;
  for (int64_t i = 0; i < count; ++i) {
    float number = 0.0f;
    if (std::fscanf(file.get(), "%f\n", &number) != 1 || std::isnan(number)) return report(errCODE_DATA);
    const double scaled = std::trunc(double(number) * 65536.0);
    int32_t v = scaled >= 2147483647.0 ? INT32_MAX : scaled <= -2147483648.0 ? INT32_MIN : int32_t(scaled);
    if (v == 0) v = int32_t(0x8AD00000u);
    values.push_back(v);
  }

  imgPelFmt fmt(pel_FMT_FIXED16_16);
  SetSize(w, h, &fmt);
  if (width != w || height != h || pelFmt.kind != pel_FMT_FIXED16_16) return errCODE_NO_MEMORY;  // reported
  Lock(nullptr, img_LOCK_RW);
  if (data) {
    for (int y = 0; y < h; ++y) {
      uint8_t* out = data + int64_t(y) * pitch * 4;
      for (int x = 0; x < w; ++x) {
        const uint32_t v = uint32_t(values[size_t(y) * w + x]);
        for (int b = 0; b < 4; ++b) out[4 * x + b] = uint8_t(v >> (8 * b));
      }
    }
  }
  Unlock();
  return 0;
}
