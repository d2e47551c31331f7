// BMP files of the image base class: SaveBMP writes the image as an
// uncompressed bottom-up bitmap (bit fields for X8R8G8B8 and R5G6B5, a
// palette or a grey ramp for 8-bit images), ReadBMP reads one from a
// stream and LoadBMP from a file or archive member.
//
// ReadBMP checks the header (size, bit count, compression, dimensions,
// colour count, pixel-data offset) before it reads any pel, reads the
// palette and the rows into its own memory (growing with the bytes that
// really arrive) and only then sizes and fills the image, so a refused or
// short file leaves the image as it was.
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "base/err.h"
#include "gfx/img.h"
#include "orvik/stream.h"
#include "platform/files.h"

namespace {

enum { bmpFILE_HEADER = 14, bmpINFO_HEADER = 40, bmpHEADER = bmpFILE_HEADER + bmpINFO_HEADER };

void put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint32_t get16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

int report(int code) {
  errDebugOnRetry(errReportCode(code));
  return code;
}
int reportFile(int code, const char* fileName) {
  errDebugOnRetry(errReportCodeFile(code, fileName));
  return code;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Reads exactly n bytes from a good stream.
bool readExact(orvik::io::IStream& stream, void* target, int n) {
  if (n <= 0) return true;
  if (!stream.good()) return false;
  return stream.read(target, n) == n && stream.good();
}

// Reads and drops n bytes.
bool skipBytes(orvik::io::IStream& stream, int64_t n) {
  uint8_t scratch[4096];
  while (n > 0) {
    const int step = n > int64_t(sizeof scratch) ? int(sizeof scratch) : int(n);
    if (!readExact(stream, scratch, step)) return false;
    n -= step;
  }
  return true;
}

// Appends n bytes read from the stream, in steps, so that memory follows
// the bytes that really arrive.
bool appendBytes(orvik::io::IStream& stream, std::vector<uint8_t>& out, int64_t n) {
  while (n > 0) {
    const int step = n > 65536 ? 65536 : int(n);
    const size_t at = out.size();
    out.resize(at + size_t(step));
    if (!readExact(stream, out.data() + at, step)) return false;
    n -= step;
  }
  return true;
}

}  // namespace

// ---- writing ----------------------------------------------------------------

int imgCTy::SaveBMP(const char* fileName) {
  FilePtr file(plat::open_stream(fileName ? fileName : "", "wb", false));
  if (!file) return reportFile(errCODE_CANT_CREATE, fileName ? fileName : "");

  const int kind = pelFmt.kind;
  const int bytesPerPel = BytesPerPel();
  const int bitCount = 8 * bytesPerPel;
  const uint32_t compression = (kind == pel_FMT_X8R8G8B8 || kind == pel_FMT_R5G6B5) ? 3 : 0;
  uint32_t colours = 0;
  if (kind == pel_FMT_P8) {
    // An 8-bit file holds at most 256 entries; an empty palette is written
    // as its 256 zeroed entries so that the colour count is never 0.
    colours = 256;
    if (pelFmt.palette && pelFmt.palette->count > 0 && pelFmt.palette->count < 256) colours = pelFmt.palette->count;
  }
  const int w = width > 0 ? width : 0, h = height > 0 ? height : 0;
  const int64_t rowSize = (int64_t(w) * bitCount + 31) / 32 * 4;
  const int64_t imageSize = rowSize * h;
  const int64_t offset = bmpHEADER + 4 * int64_t(colours + compression);

  uint8_t header[bmpHEADER + 12] = {};
  header[0] = 'B';
  header[1] = 'M';
  put32(header + 2, uint32_t(offset + imageSize));
  put32(header + 10, uint32_t(offset));
  put32(header + 14, bmpINFO_HEADER);
  put32(header + 18, uint32_t(width));
  put32(header + 22, uint32_t(height));
  put16(header + 26, 1);
  put16(header + 28, uint32_t(bitCount));
  put32(header + 30, compression);
  put32(header + 34, uint32_t(imageSize));
  put32(header + 46, colours);
  size_t headerBytes = bmpHEADER;
  if (compression == 3) {
    const bool is565 = kind == pel_FMT_R5G6B5;
    put32(header + 54, is565 ? 0xF800u : 0x00FF0000u);
    put32(header + 58, is565 ? 0x07E0u : 0x0000FF00u);
    put32(header + 62, is565 ? 0x001Fu : 0x000000FFu);
    headerBytes += 12;
  }
  bool ok = std::fwrite(header, 1, headerBytes, file.get()) == headerBytes;

  if (ok && colours) {
    std::vector<uint8_t> table(size_t(colours) * 4, 0);
    for (uint32_t i = 0; i < colours; ++i) {
      if (pelFmt.palette) {
        const uint8_t* e = pelFmt.palette->Entry(i);
        table[4 * i] = e[0];
        table[4 * i + 1] = e[1];
        table[4 * i + 2] = e[2];
      } else {
        table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = uint8_t(i);
      }
    }
    ok = std::fwrite(table.data(), 1, table.size(), file.get()) == table.size();
  }

  if (ok && h > 0 && w > 0) {
    std::vector<uint8_t> row(size_t(rowSize), 0);
    const size_t pelRow = size_t(w) * bytesPerPel;
    Lock(nullptr, img_LOCK_READ);
    for (int y = h - 1; y >= 0 && ok; --y) {
      if (data) std::memcpy(row.data(), data + int64_t(y) * pitch * bytesPerPel, pelRow);
      ok = std::fwrite(row.data(), 1, row.size(), file.get()) == row.size();
    }
    Unlock();
  }
  if (std::fflush(file.get()) != 0) ok = false;
  if (!ok) return reportFile(errCODE_CANT_WRITE, fileName);
  return 0;
}

// ---- reading ----------------------------------------------------------------

int imgCTy::ReadBMP(orvik::io::IStream& stream) {
  uint8_t head[bmpHEADER];
  if (!readExact(stream, head, bmpHEADER) || head[0] != 'B' || head[1] != 'M') return report(errCODE_DATA);

  const uint32_t pelOffset = get32(head + 10);
  const uint32_t infoSize = get32(head + 14);
  const int32_t fileWidth = int32_t(get32(head + 18));
  const int32_t fileHeight = int32_t(get32(head + 22));
  const uint32_t bitCount = get16(head + 28);
  const uint32_t compression = get32(head + 30);
  uint32_t colours = get32(head + 46);

  // The info header: the 40-byte form, or a later one whose extra fields
  // (masks among them) are skipped.
  if (infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 108 && infoSize != 124)
    return report(errCODE_DATA);
  if (bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) return report(errCODE_DATA);
  if (compression != 0 && !(compression == 3 && (bitCount == 16 || bitCount == 32))) return report(errCODE_DATA);
  if (bitCount == 8) {
    if (colours == 0) colours = 256;
    if (colours > 256) return report(errCODE_DATA);
  } else if (colours != 0) {
    return report(errCODE_DATA);  // a colour table with direct colours
  }
  if (fileWidth <= 0 || fileHeight == 0 || fileHeight == INT32_MIN) return report(errCODE_DATA);
  const bool topDown = fileHeight < 0;
  const int w = fileWidth, h = topDown ? -fileHeight : fileHeight;

  int kind = pel_FMT_NONE;
  switch (bitCount) {
    case 8:
      kind = pel_FMT_P8;
      break;
    case 16:
      kind = compression == 3 ? pel_FMT_R5G6B5 : pel_FMT_X1R5G5B5;
      break;
    case 24:
      kind = pel_FMT_R8G8B8;
      break;
    default:
      kind = pel_FMT_A8R8G8B8;
      break;
  }
  const int bytesPerPel = pelBytes(kind);
  const int64_t pelRow = int64_t(w) * bytesPerPel;
  const int64_t rowSize = (int64_t(w) * bitCount + 31) / 32 * 4;
  if (rowSize > INT_MAX || rowSize * h > INT_MAX) return report(errCODE_DATA);

  int64_t consumed = bmpHEADER;
  if (!skipBytes(stream, int64_t(infoSize) - bmpINFO_HEADER)) return report(errCODE_DATA);
  consumed += int64_t(infoSize) - bmpINFO_HEADER;
  if (compression == 3 && infoSize == bmpINFO_HEADER) {
    if (!skipBytes(stream, 12)) return report(errCODE_DATA);
    consumed += 12;
  }

  palCTy palette;
  if (bitCount == 8) {
    uint8_t table[256 * 4];
    if (!readExact(stream, table, int(colours) * 4)) return report(errCODE_DATA);
    palette.SetEntries(table, colours);
    consumed += int64_t(colours) * 4;
  }
  // The pels start at the file's offset, which must lie past what was read.
  if (pelOffset < consumed) return report(errCODE_DATA);
  if (!skipBytes(stream, pelOffset - consumed)) return report(errCODE_DATA);

  // The rows as stored, without their padding, read as they arrive.
  std::vector<uint8_t> pels;
  for (int r = 0; r < h; ++r) {
    if (!appendBytes(stream, pels, pelRow) || !skipBytes(stream, rowSize - pelRow)) return report(errCODE_DATA);
  }

  imgPelFmt fmt(kind, bitCount == 8 ? &palette : nullptr);
  SetSize(w, h, &fmt);
  if (width != w || height != h || pelFmt.kind != kind) return errCODE_NO_MEMORY;  // reported by SetSize
  Lock(nullptr, img_LOCK_RW);
  if (data) {
    for (int y = 0; y < h; ++y) {
      const int fileRow = topDown ? y : h - 1 - y;
      std::memcpy(data + int64_t(y) * pitch * bytesPerPel, pels.data() + fileRow * pelRow, size_t(pelRow));
    }
  }
  Unlock();
  return 0;
}

int imgCTy::LoadBMP(const char* fileName) {
  const std::string name = fileName ? fileName : "";
  orvik::io::IArcStream stream(name, 0, 0);
  int opened = 0;
  if (!stream.good()) opened = reportFile(errCODE_CANT_OPEN, name.c_str());
  const int rc = ReadBMP(stream);
  return opened ? opened : rc;
}
