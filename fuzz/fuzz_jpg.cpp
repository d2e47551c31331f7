// Fuzz target: the JPEG decoder over arbitrary bytes from a memory stream,
// decoding each picture it accepts into its own format, then (each a new
// pass over the stream) into 32-bit and 16-bit targets of the same size.
#include "fuzz/decode_harness.h"
#include "img/jpg_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzzharness::decode_image<orvik::g::JpgDecoder>(data, size, [](auto&, const orvik::g::ImageInfo&) {});
}
