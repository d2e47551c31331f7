// The plain image imgRowCTy: construction, copying, the pel buffer (size,
// lock, release) and its creator in the class-factory name map.
#include "gfx/img_row.h"

#include <cstring>
#include <new>

#include "base/err.h"
#include "base/mem.h"

namespace {

// Runs during static initialisation and puts imgRowCTyCreate into the class-factory name map under
// the same name GetClassName returns; the constructor refers to this flag.
const bool imgRowCTyRegistered = rwRegisterClass("imgRowCTy", imgRowCTyCreate);

}  // namespace

// With nothrow new, running out of memory gives null instead of throwing.
rwObjCTy* imgRowCTyCreate() { return new (std::nothrow) imgRowCTy(); }

imgRowCTy::imgRowCTy() {
  (void)imgRowCTyRegistered;
  storageKind = img_STORE_ROWS;
}

imgRowCTy::imgRowCTy(const imgRowCTy& other) : imgCTy(other) {
  // The copy gets a buffer of its own, so its pitch and rectangle follow its width and height
  // rather than the source's fields.
  rowPitch = width;
  rowRect = {0, 0, width, height};
  if (!other.pels) return;
  const int64_t bytes = PelBytes();
  // At least one byte is asked for, so a zero-sized source still leaves the copy with a non-null,
  // owned buffer.
  auto* copy = static_cast<uint8_t*>(memAlloc(size_t(bytes > 0 ? bytes : 1)));
  if (!copy) return;  // reported by the allocator; the copy has no pels
  if (bytes > 0) std::memcpy(copy, other.pels, size_t(bytes));
  pels = copy;
  ownsPels = 1;
}

imgRowCTy::~imgRowCTy() { imgRowCTy::FreeBuffer(); }

const char* imgRowCTy::GetClassName() const { return "imgRowCTy"; }

void imgRowCTy::Lock(const imgRect* rect, int mode) {
  imgCTy::Lock(rect, mode);
  pitch = rowPitch;
  // The corner's byte offset is (x + y x rowPitch) x bytes per pel: x 2, y 3, rowPitch 10 and
  // 4-byte pels give (2 + 30) x 4 = 128.
  data = pels ? pels + (int64_t(lockRect.x) + int64_t(lockRect.y) * rowPitch) * BytesPerPel() : nullptr;
}

void imgRowCTy::Unlock() { data = nullptr; }

imgCTy* imgRowCTy::Clone() { return new (std::nothrow) imgRowCTy(*this); }

void imgRowCTy::FreeBuffer() {
  // Both flags are cleared here, so whatever buffer is set next starts unowned and unattached
  // until its setter marks it.
  if (pels && ownsPels && !attached) memFree(pels);
  pels = nullptr;
  ownsPels = 0;
  attached = 0;
}

void imgRowCTy::SetSize(int newWidth, int newHeight, const imgPelFmt* fmt) {
  const int kind = fmt ? fmt->kind : pelFmt.kind;
  // The size is checked and the new buffer allocated before any field changes, so a refused size
  // or a failed allocation leaves the image as it was.
  const int64_t bytes = imgBufferBytes(newWidth, newHeight, kind);
  if (bytes < 0) return;  // reported
  auto* fresh = static_cast<uint8_t*>(memAlloc(size_t(bytes > 0 ? bytes : 1)));
  if (!fresh) return;  // reported by the allocator

  imgCTy::SetSize(newWidth, newHeight, fmt);
  if (fmt) {
    pelFmt.Assign(*fmt);
    if (hasColorKey) {
      // A copy of the stored RGB key is passed so the key's pel is found again for the new format.
      const uint8_t key[4] = {keyColor[0], keyColor[1], keyColor[2], keyColor[3]};
      SetColorKeyRGB(key);
    }
  }
  // The old pels are released only after the new buffer exists.
  FreeBuffer();
  pels = fresh;
  ownsPels = 1;
  rowPitch = newWidth;
  rowRect = {0, 0, newWidth, newHeight};
}
