// JPEG writer and decoder over libjpeg, in memory.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "tools/datagen/image_files.h"

namespace datagen {

namespace {

// mgr comes first, so the pointer libjpeg holds to it can be cast back to the whole struct to
// reach jump.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

// error_exit must not return to libjpeg, so control jumps back to the setjmp in the caller.
void onJpegError(j_common_ptr info) {
  auto* err = reinterpret_cast<JpegError*>(info->err);
  std::longjmp(err->jump, 1);
}

}  // namespace

Bytes encodeJpeg(const Picture24& p, int quality) {
  jpeg_compress_struct c{};
  JpegError err{};
  c.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = onJpegError;
  // libjpeg's memory destination allocates and grows this buffer. It is released with free on both
  // the success and the error paths.
  unsigned char* mem = nullptr;
  unsigned long memSize = 0;
  std::vector<JSAMPLE> row(static_cast<size_t>(p.w) * 3);
  // setjmp returns nonzero when an error jumps back here. The encoder then tears down and returns
  // empty bytes.
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&c);
    std::free(mem);
    return {};
  }
  jpeg_create_compress(&c);
  jpeg_mem_dest(&c, &mem, &memSize);
  c.image_width = p.w;
  c.image_height = p.h;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  // TRUE keeps the quantization tables baseline-compatible. optimize_coding makes libjpeg compute
  // Huffman tables for this picture.
  jpeg_set_quality(&c, quality, TRUE);
  c.optimize_coding = TRUE;
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    const uint8_t* s = &p.bgr[static_cast<size_t>(c.next_scanline) * p.w * 3];
    for (int x = 0; x < p.w; ++x) {
      // The picture stores BGR but libjpeg is told to expect RGB, so each pel is swapped.
      row[x * 3] = s[x * 3 + 2];
      row[x * 3 + 1] = s[x * 3 + 1];
      row[x * 3 + 2] = s[x * 3];
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // The bytes are copied out before the libjpeg-allocated buffer is freed.
  Bytes out(mem, mem + memSize);
  std::free(mem);
  return out;
}

std::optional<Picture24> decodeJpeg(const Bytes& file) {
  jpeg_decompress_struct d{};
  JpegError err{};
  d.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = onJpegError;
  Picture24 p;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&d);
    // Any libjpeg error, such as a truncated or non-JPEG file, ends here with nothing.
    return std::nullopt;
  }
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&d, TRUE);
  // Set after the header is read and before decompression starts, so the output is three-channel
  // RGB.
  d.out_color_space = JCS_RGB;
  jpeg_start_decompress(&d);
  p.w = static_cast<int>(d.output_width);
  p.h = static_cast<int>(d.output_height);
  p.bgr.assign(static_cast<size_t>(p.w) * p.h * 3, 0);
  std::vector<JSAMPLE> row(static_cast<size_t>(p.w) * d.output_components);
  while (d.output_scanline < d.output_height) {
    size_t y = d.output_scanline;
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&d, rows, 1);
    for (int x = 0; x < p.w; ++x) {
      uint8_t* t = &p.bgr[(y * p.w + x) * 3];
      // Converted back to the BGR order of Picture24.
      t[0] = row[x * 3 + 2];
      t[1] = row[x * 3 + 1];
      t[2] = row[x * 3];
    }
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return p;
}

}  // namespace datagen
