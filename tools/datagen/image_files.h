// Picture file forms: 24-bit bottom-up BMP (written and read back), JPEG
// (through libjpeg, written and decoded) and PNG (previews only).
#pragma once
#include <optional>

#include "tools/datagen/bytes.h"
#include "tools/datagen/raster.h"

namespace datagen {

// Uncompressed 24-bit BMP: 54-byte header, rows bottom-up, padded to 4.
Bytes encodeBmp(const Picture24& p);
// Reads a 24-bit uncompressed bottom-up BMP; nothing for anything else.
std::optional<Picture24> decodeBmp(const Bytes& file);

// Baseline colour JPEG at the given quality.
Bytes encodeJpeg(const Picture24& p, int quality);
std::optional<Picture24> decodeJpeg(const Bytes& file);

// 8-bit RGB PNG (zlib-compressed), for looking at the pictures.
Bytes encodePng(const Picture24& p);

}  // namespace datagen
