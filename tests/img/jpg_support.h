// libjpeg used directly by the JPEG decoder tests: pictures compressed here
// and the reference decode of the same bytes with the decoder's settings
// (B, G, R output, fast integer DCT, no dithering).
#pragma once
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include "decode_support.h"

namespace jpgtest {

using decodetest::Bytes;

struct Picture {
  int width = 0, height = 0, components = 3;
  Bytes samples;  // R, G, B (or grey) rows, top-down
};

// Gradients with some noise, so that every block has detail.
inline Picture make_picture(int width, int height, int components, std::uint32_t seed) {
  Picture p{width, height, components, {}};
  decodetest::Noise noise(seed);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < components; ++c)
        p.samples.push_back(static_cast<std::uint8_t>((x * 7 + y * 3 + c * 80 + (noise.next() & 31)) & 0xFF));
  return p;
}

struct CompressOptions {
  int quality = 85;
  bool progressive = false;
  bool full_chroma = false;  // 4:4:4 instead of 4:2:0
};

inline Bytes compress(const Picture& p, CompressOptions o = {}) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = static_cast<JDIMENSION>(p.width);
  c.image_height = static_cast<JDIMENSION>(p.height);
  c.input_components = p.components;
  c.in_color_space = p.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, o.quality, TRUE);
  if (o.progressive) jpeg_simple_progression(&c);
  if (o.full_chroma && p.components == 3)
    for (int i = 0; i < 3; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(&p.samples[std::size_t(c.next_scanline) * p.width * p.components]);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  Bytes bytes(out, out + size);
  jpeg_destroy_compress(&c);
  std::free(out);
  return bytes;
}

// The reference: B, G, R rows of the whole picture, top-down.
inline Bytes reference_decode(const Bytes& jpeg, int* width = nullptr, int* height = nullptr) {
  jpeg_decompress_struct d{};
  jpeg_error_mgr err{};
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&d, TRUE);
  d.out_color_space = JCS_EXT_BGR;
  d.dct_method = JDCT_IFAST;
  d.dither_mode = JDITHER_NONE;
  jpeg_start_decompress(&d);
  const std::size_t row = std::size_t(d.output_width) * d.output_components;
  Bytes out(row * d.output_height);
  while (d.output_scanline < d.output_height) {
    JSAMPROW r = &out[row * d.output_scanline];
    jpeg_read_scanlines(&d, &r, 1);
  }
  if (width) *width = static_cast<int>(d.output_width);
  if (height) *height = static_cast<int>(d.output_height);
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return out;
}

}  // namespace jpgtest
