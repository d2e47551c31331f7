// Serialisation buffer: checked growth, bounded reads, little-endian ints;
// the serialisable object base and the class-factory name map.
#include "base/rwbuf.h"

#include <climits>
#include <cstring>

#include "base/err.h"
#include "base/mem.h"
#include "platform/process.h"

namespace {

// Reports the code, breaks into the debugger when the answer is Retry, and gives the code back so
// the caller can return it directly.
int fail(int code) {
  if (errReportCode(code) == errANSWER_RETRY) plat::debug_break();
  return code;
}

// The process-wide serialisation block released by bufFreeGlobal.
void* gRwGlobalBlock = nullptr;

}  // namespace

RwBuffer::~RwBuffer() { memFree(data); }

int bufWrite(RwBuffer* buf, const void* source, size_t length) {
  if (!buf || (!source && length) || buf->position < 0 || buf->position > buf->size) return fail(-63);
  // Checking length first keeps the 64-bit sum below from overflowing: with both terms at most
  // INT_MAX, end always fits.
  if (length > INT_MAX) return fail(-3);
  const long long end = static_cast<long long>(buf->position) + static_cast<long long>(length);
  if (end > INT_MAX) return fail(-3);
  // Growth also happens when end equals the capacity. From an empty buffer, a 4-byte write gives a
  // capacity of 4 + 10485760.
  if (end >= buf->capacity) {
    long long grown = static_cast<long long>(buf->capacity) + static_cast<long long>(length) + rwBUF_GROWTH;
    if (grown > INT_MAX) grown = INT_MAX;  // still >= end: the write fits
    auto* block = static_cast<uint8_t*>(memRealloc(buf->data, static_cast<size_t>(grown)));
    if (!block) return -2;  // reported by the reallocation
    buf->data = block;
    buf->capacity = static_cast<int>(grown);
  }
  if (length) std::memcpy(buf->data + buf->position, source, length);
  buf->position = static_cast<int>(end);
  // Writing after a seek back overwrites in place; size only grows when the write passes it.
  if (buf->position > buf->size) buf->size = buf->position;
  return 0;
}

int bufWriteInt(RwBuffer* buf, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                            static_cast<uint8_t>(v >> 24)};
  return bufWrite(buf, bytes, sizeof bytes);
}

int bufRead(RwBuffer* buf, void* target, size_t length) {
  if (!buf || (!target && length)) return fail(-63);
  // The earlier tests make size - position non-negative, so it can be compared as an unsigned
  // length without wrapping.
  const bool inside = buf->position >= 0 && buf->position <= buf->size &&
                      length <= static_cast<size_t>(buf->size - buf->position);
  if (!inside) {
    if (length) std::memset(target, 0, length);
    return fail(-73);
  }
  if (length) std::memcpy(target, buf->data + buf->position, length);
  buf->position += static_cast<int>(length);
  return 0;
}

int32_t bufReadInt(RwBuffer* buf) {
  uint8_t b[4];
  if (bufRead(buf, b, sizeof b) != 0) return 0;
  // Byte 0 is the least significant, matching bufWriteInt: the bytes 01 00 00 00 give 1.
  return static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

bool bufSeek(RwBuffer* buf, int position) {
  if (!buf || position < 0 || position > buf->size) return false;
  buf->position = position;
  return true;
}

const char* rwObjCTy::GetClassName() const { return "rwObjCTy"; }
rwObjCTy::~rwObjCTy() = default;
void rwObjCTy::Write(RwBuffer*) {}
void rwObjCTy::Read(RwBuffer*) {}

std::unordered_map<std::string, rwCreator>& rwClassMap() {
  // A function-local static is created on its first call, so registrations made from other files'
  // static initialisers find it whatever the order of initialisation.
  static std::unordered_map<std::string, rwCreator> map;
  return map;
}

bool rwRegisterClass(const char* name, rwCreator creator) {
  rwClassMap()[name ? name : ""] = creator;
  return true;
}

void bufFreeGlobal() {
  memFree(gRwGlobalBlock);
  gRwGlobalBlock = nullptr;
}

namespace {
rwObjCTy* createRwObj() { return new rwObjCTy; }
// Registers the base class during static initialisation; the flag only holds the call's result.
[[maybe_unused]] const bool gRwObjRegistered = rwRegisterClass("rwObjCTy", createRwObj);
}  // namespace
