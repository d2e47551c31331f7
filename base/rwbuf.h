// Serialisation buffer of the CTy classes: a growing memory block written
// and read as raw bytes and 32-bit little-endian ints, the serialisable
// object base rwObjCTy and the process-wide map of class creators.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

// Growth beyond the needed size whenever the block is enlarged.
enum { rwBUF_GROWTH = 10485760 };

// A byte buffer. `size` is the highest write position reached, `capacity`
// the size of `data`, `position` the current read or write offset; the
// block is managed through the memory hooks and freed with the buffer.
struct RwBuffer {
  int size = 0;
  int capacity = 0;
  int position = 0;
  uint8_t* data = nullptr;

  RwBuffer() = default;
  ~RwBuffer();
  RwBuffer(const RwBuffer&) = delete;
  RwBuffer& operator=(const RwBuffer&) = delete;
};

// Appends `length` bytes at `position`. When position + length reaches the
// capacity, the capacity grows by length + rwBUF_GROWTH. Returns 0, or a
// negative code after a report: -63 for a null buffer or source or a
// position outside 0..size, -3 when the buffer would pass 2 GiB, -2 when
// memory ran out. A failed write changes nothing.
int bufWrite(RwBuffer* buf, const void* source, size_t length);
// Appends the 4 bytes of the number, least significant first.
int bufWriteInt(RwBuffer* buf, int32_t value);

// Copies `length` bytes from `position` and advances it. Reading never
// passes `size`: a read that would is refused whole with -73 "Unexpected
// end of data" (reported), fills the target with zeros and leaves the
// position where it was. Returns 0 on success.
int bufRead(RwBuffer* buf, void* target, size_t length);
// Reads a 32-bit little-endian int; 0 after a refused read.
int32_t bufReadInt(RwBuffer* buf);
// Moves `position` to an offset within 0..size; false (nothing moved)
// otherwise.
bool bufSeek(RwBuffer* buf, int position);

// Base of the serialisable classes.
class rwObjCTy {
 public:
  virtual const char* GetClassName() const;
  virtual ~rwObjCTy();
  virtual void Write(RwBuffer* buf);
  virtual void Read(RwBuffer* buf);
};

// Makes a new default-constructed object of one class.
using rwCreator = rwObjCTy* (*)();

// The class-factory name map, created on first use.
std::unordered_map<std::string, rwCreator>& rwClassMap();
// Maps the name to the creator (a later registration of the same name
// replaces the creator); returns true, so that a static flag can keep it.
bool rwRegisterClass(const char* name, rwCreator creator);

// Frees the process-wide serialisation block, if any was made.
void bufFreeGlobal();
