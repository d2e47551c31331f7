// JpgDecoder: open, info, decode and close over the libjpeg boundary of
// jpg_calls; rectangles, format conversion and the stream reads.
#include "img/jpg_decoder.h"

#include <cstring>

#include "orvik/exception.h"
#include "orvik/stream.h"

namespace orvik::g {
namespace {

// libjpeg's own allocations (the coefficient buffers of multi-scan files
// hold two bytes a sample) stay below this.
constexpr long jpg_max_memory = long(3 * max_decode_bytes);

}  // namespace

// core{} zeroes created, so jpg_destroy before any open does nothing; JCS_EXT_BGR gives the B, G,
// R byte order of fmt_rgb888.
JpgDecoder::JpgDecoder() : core{} {
  core.out_color_space = JCS_EXT_BGR;
  core.dct_method = JDCT_IFAST;
  core.dither_mode = JDITHER_NONE;
  core.max_memory = jpg_max_memory;
}

JpgDecoder::~JpgDecoder() { jpg_destroy(&core); }

// Runs inside libjpeg's C frames, so no exception may leave it: it is kept in pending_, and -1
// makes the source manager raise a read error that jumps back to the jpg_* call.
int JpgDecoder::read_input(void* self, unsigned char* buffer, int n) noexcept {
  auto* decoder = static_cast<JpgDecoder*>(self);
  try {
    return decoder->stream->read_guarded(buffer, n);
  } catch (...) {
    decoder->pending_ = std::current_exception();
    return -1;
  }
}

void JpgDecoder::check(int rc) {
  if (rc == 0) return;
  // After -1 the decompressor may only be destroyed, and the next decode must not count on a fresh
  // header.
  jpg_destroy(&core);
  header_fresh = 0;
  // The stream's own exception takes priority over the read-error message it caused.
  if (pending_) {
    std::exception_ptr e = pending_;
    pending_ = nullptr;
    std::rethrow_exception(e);
  }
  ORVIK_THROW(Exception(core.err.message));
}

void JpgDecoder::do_open(io::IStream& s) {
  do_close();
  stream = &s;
  pending_ = nullptr;
  check(jpg_create(&core, this, &JpgDecoder::read_input));
  check(jpg_read_header(&core));
  const std::int64_t w = core.cinfo.output_width, h = core.cinfo.output_height, c = core.cinfo.output_components;
  if (c != 3 || !decode_size_ok(w, h, c)) {
    jpg_destroy(&core);
    ORVIK_THROW(Exception(c != 3 ? "Unsupported JPEG Output Components" : "JPEG Image Too Large"));
  }
  format = PelFmt(fmt_rgb888);
  width = static_cast<std::int32_t>(w);
  height = static_cast<std::int32_t>(h);
  components = static_cast<std::int32_t>(c);
  // Width 1000 with 3 components gives 3000 bytes a scanline.
  row_bytes = width * components;
  header_fresh = 1;
}

void JpgDecoder::do_close() {
  jpg_destroy(&core);
  header_fresh = 0;
  line_.clear();
  line_.shrink_to_fit();
}

void JpgDecoder::do_info(ImageInfo& info) {
  info.width = width;
  info.height = height;
  info.format = format;
}

void JpgDecoder::read_rows(const Rect& source, std::uint8_t* bits, std::ptrdiff_t pitch) {
  line_.resize(std::size_t(row_bytes));
  // Whole rows go straight to their target row.
  const bool whole_rows = source.left == 0 && source.right == width;
  // Source columns 2 to 5 with 3 components give offset 6 and bytes 9.
  const std::size_t offset = std::size_t(source.left) * std::size_t(components);
  const std::size_t bytes = std::size_t(source.width()) * std::size_t(components);
  std::int32_t n = 0;
  // Every scanline is read, rows past source.bottom too, because jpeg_finish_decompress refuses a
  // pass with scanlines left unread.
  for (std::int32_t y = 0; core.cinfo.output_scanline < core.cinfo.output_height; ++y) {
    const bool wanted = y >= source.top && y < source.bottom;
    std::uint8_t* out = bits + n * pitch;
    // Unwanted rows, and wanted rows that need cropping, land in line_; only whole wanted rows are
    // decompressed straight into the target.
    check(jpg_read_scanline(&core, wanted && whole_rows ? out : line_.data()));
    if (!wanted) continue;
    if (!whole_rows) std::memcpy(out, line_.data() + offset, bytes);
    ++n;
  }
}

void JpgDecoder::do_decode(const Rect& source, Image& target, const Rect& target_rect, ResampleMode mode) {
  if (!core.created) ORVIK_THROW(Exception("JPEG decoder is not open"));
  require_inside(source, width, height);
  // An empty request returns before any pass and leaves header_fresh unchanged.
  if (source.empty() || target_rect.empty()) return;

  if (!header_fresh) {
    // Another pass: read the stream again from its start.
    stream->clear();
    if (stream->seek(0) != 0) ORVIK_THROW(Exception("JPEG stream cannot be read again"));
    jpg_drop_input(&core);
    check(jpg_read_header(&core));
  }
  header_fresh = 0;
  check(jpg_start(&core));
  struct AbortOnThrow {
    JpgCore* core;
    // Abandons the started pass when the lock, the allocation or the row reading throws, or when
    // the lock gives no bits; after a failed check has destroyed the core, jpg_abort does nothing.
    ~AbortOnThrow() {
      if (core) jpg_abort(core);
    }
  } guard{&core};

  const bool same_size = target_rect.width() == source.width() && target_rect.height() == source.height();
  // Decompresses straight into the target only when the sizes and format ids match and target_rect
  // lies inside target.
  if (same_size && target.format.id == format.id && inside(target_rect, target)) {
    Image::Lock lock(target, &target_rect, lock_write);
    if (!lock.bits) return;
    read_rows(source, lock.bits, lock.pitch);
    guard.core = nullptr;
    check(jpg_finish(&core));
    return;
  }

  ImageRow rows;
  // Otherwise the source area goes into a temporary image, is resampled to the target size (e.g.
  // 100x50 to 200x100) when the sizes differ, and is blitted.
  rows.create(source.width(), source.height(), format);
  read_rows(source, rows.bits, rows.pitch);
  guard.core = nullptr;
  check(jpg_finish(&core));
  if (!same_size) rows.resize(target_rect.width(), target_rect.height(), mode);
  target.blit(target_rect.left, target_rect.top, rows, nullptr);
}

}  // namespace orvik::g
