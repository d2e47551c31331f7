// Fuzz target: the stream header reader over an in-memory stream, then a few
// object references through whichever registry the header chose.
//
// The first input byte picks the exception mask (0 or the default); the
// rest is the stream.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "orvik/exception.h"
#include "orvik/log.h"
#include "orvik/registry.h"
#include "orvik/stream.h"
#include "orvik/stream_buf.h"

namespace {

// The log stays silent: nothing passes the global record while its counter
// is above 0.
const bool quiet = [] {
  ++orvik::log_limits().global.counter;
  return true;
}();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)quiet;
  if (size == 0) return 0;
  const int mask = (data[0] & 1) ? orvik::io::Stream::default_mask : 0;
  ++data;
  --size;

  orvik::io::MemBuf buf;
  char* block = static_cast<char*>(std::malloc(size ? size : 1));
  if (!block) return 0;
  if (size) std::memcpy(block, data, size);
  buf.attach(block, size, size);

  orvik::io::IStream in;
  in.init(&buf);
  in.exceptions(mask);
  try {
    in.read_header();
    if (auto* registry = dynamic_cast<orvik::io::BasicRegistry*>(in.registry)) {
      for (int i = 0; i < 16 && !in.fail(); ++i) {
        orvik::io::ObjectRecord record;
        std::int32_t id = 0;
        if (registry->read_object_ref(in, record, id)) registry->add_object(&record, id);
        if (in.fail()) break;
        registry->skip_object_ref(in);
      }
    }
    char rest[256];
    in.exceptions(0);
    while (in.read_some(rest, sizeof rest) > 0) {
    }
  } catch (const orvik::io::Failure&) {
  } catch (const orvik::Exception&) {
  }
  return 0;
}
