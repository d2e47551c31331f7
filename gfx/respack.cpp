// The resource pack: the header with its palette (turned into screen
// pels), the item table and the run-coded items, all read in place from
// the mapped file with every offset checked against the file's length.
#include "gfx/respack.h"

#include <cstring>
#include <new>

#include "base/err.h"
#include "base/mapfile.h"
#include "base/mem.h"
#include "gfx/device.h"
#include "gfx/rle8_code.h"

namespace {

// Assembles four bytes in little-endian order whatever the host order or alignment, so bytes 01 00
// 00 80 give 0x80000001, a negative int32.
int32_t readI32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// Reports a data error, naming the file when one is known; packs opened from memory have no
// mapping and so no name.
void reportData(const char* name) {
  errDebugOnRetry(name ? errReportCodeFile(errCODE_DATA, name) : errReportCode(errCODE_DATA));
}

// Fills the header fields of a pack from its bytes (at least the header).
bool readHeader(resPack* pack) {
  // Callers have already checked that at least resPACK_HEADER_SIZE bytes exist, so the palette
  // copy and the table start stay inside the bytes.
  pack->first = readI32(pack->bytes);
  std::memcpy(pack->palette, pack->bytes + resPACK_PALETTE_OFFSET, sizeof pack->palette);
  pack->pal16 = resPaletteTo16(pack->palette);
  // On failure the caller's resPackClose releases what is already attached.
  if (!pack->pal16) return false;
  pack->pal16Owned = 1;
  pack->itemTable = pack->bytes + resPACK_HEADER_SIZE;
  const size_t tableBytes = pack->size - resPACK_HEADER_SIZE;
  // Every 4-byte slot after the header counts, so a 1064-byte file gives (1064 - 1052) / 4 = 3 and
  // a trailing partial slot is dropped. Item bytes are counted too, so this is only a bound;
  // resPackGetItem checks each offset it reads.
  pack->itemCount = tableBytes / 4 > size_t(INT32_MAX) ? INT32_MAX : int(tableBytes / 4);
  return true;
}

}  // namespace

uint16_t* resPaletteTo16(const uint8_t* palette) {
  auto* table = static_cast<uint16_t*>(memAllocArray(256, sizeof(uint16_t)));
  if (!table) return nullptr;
  for (int i = 0; i < 256; ++i) {
    const uint8_t* e = palette + 4 * i;
    // Entries are B, G, R, so the value is laid out as 0x00BBGGRR: B=0x10, G=0x20, R=0x30 gives
    // 0x102030 before it is packed into a 16-bit screen pel.
    const uint32_t colorref = uint32_t(e[2]) | uint32_t(e[1]) << 8 | uint32_t(e[0]) << 16;
    table[i] = uint16_t(grPackScreenColor(colorref));
  }
  return table;
}

resPack* resPackOpen(const char* path) {
  MappedFile* map = fileOpenMapped(nullptr, path ? path : "");
  if (!map) {
    errDebugOnRetry(errReportCodeFile(errCODE_CANT_OPEN, path ? path : ""));
    return nullptr;
  }
  // A mapping without a view, or shorter than the header, is a data error.
  if (!map->view || map->size < size_t(resPACK_HEADER_SIZE)) {
    fileClose(map);
    reportData(path);
    return nullptr;
  }
  // nothrow keeps an allocation failure on the reporting path; the map is closed first because no
  // pack holds it yet.
  auto* pack = new (std::nothrow) resPack();
  if (!pack) {
    fileClose(map);
    errDebugOnRetry(errReportCode(errCODE_NO_MEMORY));
    return nullptr;
  }
  pack->map = map;
  pack->bytes = map->view;
  pack->size = map->size;
  // The pack already holds the map, so closing the pack also closes the file.
  if (!readHeader(pack)) {
    resPackClose(pack);
    return nullptr;
  }
  return pack;
}

resPack* resPackOpenMemory(const uint8_t* bytes, size_t size) {
  if (!bytes || size < size_t(resPACK_HEADER_SIZE)) return nullptr;
  auto* pack = new (std::nothrow) resPack();
  if (!pack) return nullptr;
  // The bytes are copied so the caller's buffer need not outlive the pack; map stays null.
  pack->ownedBytes = static_cast<uint8_t*>(memAlloc(size));
  if (!pack->ownedBytes) {
    delete pack;
    return nullptr;
  }
  std::memcpy(pack->ownedBytes, bytes, size);
  pack->bytes = pack->ownedBytes;
  pack->size = size;
  if (!readHeader(pack)) {
    resPackClose(pack);
    return nullptr;
  }
  return pack;
}

void resPackClose(resPack* pack) {
  if (!pack) return;
  if (pack->map) fileClose(pack->map);
  // pal16 is freed only when the pack allocated it.
  if (pack->pal16Owned) memFree(pack->pal16);
  memFree(pack->ownedBytes);
  delete pack;
}

const uint8_t* resPackGetItem(resPack* pack, int index, resPackItem* item) {
  if (!item) return nullptr;
  *item = resPackItem();
  const char* name = pack && pack->map ? pack->map->name : nullptr;
  if (!pack || index < 0 || index >= pack->itemCount) {
    reportData(name);
    return nullptr;
  }
  // 64-bit sums keep offset + 48 + 4 * height from overflowing int32 before the comparison with
  // the file size.
  const int64_t size = int64_t(pack->size);
  const int64_t offset = readI32(pack->itemTable + 4 * int64_t(index));
  if (offset < 0 || offset + resITEM_HEADER_SIZE > size) {
    reportData(name);
    return nullptr;
  }
  const uint8_t* p = pack->bytes + offset;
  const int32_t height = readI32(p + 20);
  // Offset 2000 and height 10 give rowStart 2000 + 48 + 40 = 2088.
  const int64_t rowStart = offset + resITEM_HEADER_SIZE + 4 * int64_t(height);
  if (height < 0 || readI32(p + 16) < 0 || rowStart > size) {
    reportData(name);
    return nullptr;
  }
  const uint8_t* rowTable = p + resITEM_HEADER_SIZE;
  for (int32_t row = 0; row < height; ++row) {
    const int32_t rowOffset = readI32(rowTable + 4 * int64_t(row));
    // An offset equal to the remaining bytes is accepted; decoding such a row then reads nothing.
    if (rowOffset < 0 || rowStart + rowOffset > size) {
      reportData(name);
      return nullptr;
    }
  }
  item->field0 = readI32(p);
  item->field4 = readI32(p + 4);
  item->xOffset = readI32(p + 8);
  item->yOffset = readI32(p + 12);
  item->width = readI32(p + 16);
  item->height = height;
  item->field24 = readI32(p + 24);
  item->field28 = readI32(p + 28);
  item->field36 = readI32(p + 36);
  // These pointers borrow the pack's bytes and palette and stay valid only until resPackClose.
  item->pal16 = pack->pal16;
  item->rowTable = rowTable;
  item->rowData = pack->bytes + rowStart;
  // This is the size to the end of the file, not the item's own extent, so decoding is bounded by
  // the file end.
  item->rowDataSize = size_t(size - rowStart);
  return item->rowData;
}

int resPackDecodeRow(const resPackItem* item, int row, uint8_t* out, int count) {
  if (!item || !item->rowTable || row < 0 || row >= item->height || count < 0) return -1;
  // The offset is read and checked again because the record may not come from resPackGetItem.
  const int64_t start = readI32(item->rowTable + 4 * int64_t(row));
  if (start < 0 || size_t(start) > item->rowDataSize) return -1;
  return imgRle8DecodeRowBounded(item->rowData + start, item->rowData + item->rowDataSize, count, out);
}
