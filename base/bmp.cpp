// BMP file loader: reads the file header and info header field by field as
// little-endian integers, checks them and the file length, and copies the
// requested rectangle from the pixel-data offset into a new packed DIB.
#include "base/bmp.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "base/err.h"
#include "base/rect.h"
#include "base/mem.h"
#include "platform/files.h"
#include "platform/process.h"

namespace {

constexpr size_t kFileHeader = 14;
constexpr size_t kHeaders = kFileHeader + dibHEADER_SIZE;

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void report(int code) {
  if (errReportCode(code) == errANSWER_RETRY) plat::debug_break();
}

struct MemFree {
  void operator()(void* p) const { memFree(p); }
};
struct FileClose {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

int bmpRead(const uint8_t* data, size_t size, int x, int y, int w, int h, DibHeader** dib) {
  *dib = nullptr;
  if (!data || size < kFileHeader + 4 || le16(data) != 0x4D42) return -5;
  const uint8_t* info = data + kFileHeader;
  if (le32(info) != dibHEADER_SIZE || size < kHeaders) return -5;

  // Header block of the source: the info header and the colour table.
  alignas(DibHeader) uint8_t block[dibHEADER_SIZE + 4 * dibMAX_COLORS] = {};
  DibHeader hdr{};
  hdr.biSize = le32(info);
  hdr.biWidth = static_cast<int32_t>(le32(info + 4));
  hdr.biHeight = static_cast<int32_t>(le32(info + 8));
  hdr.biPlanes = le16(info + 12);
  hdr.biBitCount = le16(info + 14);
  hdr.biCompression = le32(info + 16);
  hdr.biSizeImage = le32(info + 20);
  hdr.biXPelsPerMeter = static_cast<int32_t>(le32(info + 24));
  hdr.biYPelsPerMeter = static_cast<int32_t>(le32(info + 28));
  hdr.biClrUsed = le32(info + 32);
  hdr.biClrImportant = le32(info + 36);

  const int bits = hdr.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return -5;
  if (hdr.biCompression != dibBI_RGB && !(hdr.biCompression == dibBI_BITFIELDS && (bits == 16 || bits == 32)))
    return -5;
  if (hdr.biWidth <= 0 || hdr.biHeight == 0 || hdr.biHeight == INT32_MIN) return -5;
  if (hdr.biClrUsed > dibMAX_COLORS) return -5;
  const size_t tableBytes = dibPaletteBytes(hdr);
  if (tableBytes > 4 * dibMAX_COLORS || size - kHeaders < tableBytes) return -5;

  // Pixel rows at the file's offset; an offset of 0 means right after the
  // colour table, one inside the headers or the table is refused.
  const size_t tableEnd = kHeaders + tableBytes;
  const uint32_t offset = le32(data + 10);
  const size_t pixels = offset == 0 ? tableEnd : offset;
  if (pixels < tableEnd || pixels > size) return -5;
  const uint64_t rows = static_cast<uint64_t>(hdr.biHeight < 0 ? -int64_t{hdr.biHeight} : hdr.biHeight);
  const uint64_t rowBytes = (uint64_t{static_cast<uint32_t>(bits)} * static_cast<uint32_t>(hdr.biWidth) + 31) / 32 * 4;
  if (rowBytes > (size - pixels) / rows) return -5;  // truncated pixel rows

  std::memcpy(block, &hdr, sizeof hdr);
  std::memcpy(block + dibHEADER_SIZE, data + kHeaders, tableBytes);
  const auto* src = reinterpret_cast<const DibHeader*>(block);

  imgRect clipped;
  if (w <= 0 || h <= 0 || !rectIntersect(&clipped, {x, y, w, h}, {0, 0, hdr.biWidth, static_cast<int>(rows)}))
    return 0;  // nothing of the image in the rectangle
  *dib = dibCopy(nullptr, nullptr, 0, 0, src, data + pixels, x, y, w, h);
  return *dib ? 0 : -2;
}

DibHeader* bmpLoad(const char* path, int x, int y, int w, int h) {
  // "\" separators and names in another case find the file as written.
  const std::string resolved = path ? plat::resolve_path(path) : std::string();
  if (path) path = resolved.c_str();
  if (!path) path = "";
  auto cannotRead = [path]() -> DibHeader* {
    if (errReportCodeFile(-17, path) == errANSWER_RETRY) plat::debug_break();
    return nullptr;
  };
  // Only regular files are read, and only as much as a BMP can hold (its
  // size fields are 32 bits).
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return cannotRead();
  const uintmax_t length = std::filesystem::file_size(path, ec);
  if (ec) return cannotRead();
  if (length > 0xFFFFFFFFu) {
    report(-5);
    return nullptr;
  }
  std::unique_ptr<std::FILE, FileClose> f(std::fopen(path, "rb"));
  if (!f) return cannotRead();
  std::unique_ptr<uint8_t, MemFree> bytes(static_cast<uint8_t*>(memAlloc(static_cast<size_t>(length))));
  if (!bytes) return nullptr;  // reported by the allocator
  const size_t got = std::fread(bytes.get(), 1, static_cast<size_t>(length), f.get());
  f.reset();
  if (got != length) return cannotRead();
  DibHeader* dib = nullptr;
  const int code = bmpRead(bytes.get(), got, x, y, w, h, &dib);
  if (code == -5) report(code);
  return dib;
}
