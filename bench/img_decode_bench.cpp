// Decoding speed: JpgDecoder::load of 800x600 and 1920x1080 JPEG pictures
// (quality 85, made here with libjpeg) beside libjpeg decoding the same
// bytes directly with the same settings, which shows the cost of the
// decoder's layer (stream source, jump points, row copies); both write
// into a freshly allocated picture each time, as a load does; and
// TgaDecoder::load of an 800x600 24-bit run-length coded TGA made here.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>

#include "img/image_row.h"
#include "img/jpg_decoder.h"
#include "img/tga_decoder.h"
#include "orvik/stream.h"
#include "orvik/stream_buf.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A photo-like picture: smooth gradients, a few hard edges, light noise.
Bytes make_rgb(int width, int height) {
  Bytes rgb(std::size_t(width) * height * 3);
  std::uint32_t noise = 12345;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      noise = noise * 1664525u + 1013904223u;
      const int n = int(noise >> 29);
      std::uint8_t* p = &rgb[(std::size_t(y) * width + x) * 3];
      const bool edge = ((x / 97) + (y / 61)) % 3 == 0;
      p[0] = static_cast<std::uint8_t>((x * 255 / width + n) & 0xFF);
      p[1] = static_cast<std::uint8_t>(((y * 255 / height) + (edge ? 90 : 0) + n) & 0xFF);
      p[2] = static_cast<std::uint8_t>(((x + y) / 7 + n) & 0xFF);
    }
  return rgb;
}

Bytes compress(int width, int height) {
  const Bytes rgb = make_rgb(width, height);
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = JDIMENSION(width);
  c.image_height = JDIMENSION(height);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 85, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(&rgb[std::size_t(c.next_scanline) * width * 3]);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  Bytes bytes(out, out + size);
  jpeg_destroy_compress(&c);
  std::free(out);
  return bytes;
}

// An 800x600 24-bit type 10 file: rows of runs and short raw stretches.
Bytes make_tga_rle(int width, int height) {
  Bytes f = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, std::uint8_t(width), std::uint8_t(width >> 8),
             std::uint8_t(height), std::uint8_t(height >> 8), 24, 0};
  for (int y = 0; y < height; ++y) {
    int x = 0;
    while (x < width) {
      const int run = std::min(width - x, 1 + (x * 7 + y) % 40);
      if ((x / 3 + y) % 2) {
        f.push_back(std::uint8_t(0x80 | (run - 1)));
        f.insert(f.end(), {std::uint8_t(x), std::uint8_t(y), std::uint8_t(x + y)});
      } else {
        f.push_back(std::uint8_t(run - 1));
        for (int i = 0; i < run; ++i) f.insert(f.end(), {std::uint8_t(x + i), std::uint8_t(y), std::uint8_t(i * 5)});
      }
      x += run;
    }
  }
  return f;
}

// An input stream over a copy of the bytes, read again from 0 each time.
struct MemStream {
  explicit MemStream(const Bytes& bytes) {
    char* block = static_cast<char*>(std::malloc(bytes.size()));
    std::memcpy(block, bytes.data(), bytes.size());
    buf.attach(block, bytes.size(), bytes.size());
    in.init(&buf);
  }
  orvik::io::IStream& rewound() {
    in.clear();
    in.seek(0);
    return in;
  }
  orvik::io::MemBuf buf;
  orvik::io::IStream in;
};

const Bytes& jpeg_of(int width) {
  static const Bytes small = compress(800, 600);
  static const Bytes large = compress(1920, 1080);
  return width == 800 ? small : large;
}

void BM_JpgDecoderLoad(benchmark::State& state) {
  const Bytes& jpeg = jpeg_of(int(state.range(0)));
  MemStream stream(jpeg);
  orvik::g::JpgDecoder decoder;
  for (auto _ : state) {
    orvik::g::ImageRow row;
    decoder.load(stream.rewound(), row);
    benchmark::DoNotOptimize(row.bits);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(jpeg.size()));
}

void BM_LibjpegDirect(benchmark::State& state) {
  const Bytes& jpeg = jpeg_of(int(state.range(0)));
  for (auto _ : state) {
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
    // A new, uninitialised picture, like the ImageRow a load makes.
    std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[row * d.output_height]);
    while (d.output_scanline < d.output_height) {
      JSAMPROW r = &out[row * d.output_scanline];
      jpeg_read_scanlines(&d, &r, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    benchmark::DoNotOptimize(out.get());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(jpeg.size()));
}

void BM_TgaDecoderLoadRle(benchmark::State& state) {
  static const Bytes tga = make_tga_rle(800, 600);
  MemStream stream(tga);
  orvik::g::TgaDecoder decoder;
  for (auto _ : state) {
    orvik::g::ImageRow row;
    decoder.load(stream.rewound(), row);
    benchmark::DoNotOptimize(row.bits);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(tga.size()));
}

}  // namespace

BENCHMARK(BM_JpgDecoderLoad)->Arg(800)->Arg(1920)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegDirect)->Arg(800)->Arg(1920)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TgaDecoderLoadRle)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
