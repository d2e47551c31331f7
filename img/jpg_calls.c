/* The libjpeg boundary of the JPEG decoder: jump points around every
 * libjpeg call, the error manager callbacks that jump back to them, the
 * scan limit and the stream source manager. */
#include "img/jpg_calls.h"

#include <string.h>

#include <jerror.h>

/* pub must stay the first member: libjpeg keeps &pub as cinfo->src, and the callbacks cast it back
   to the whole record. */
typedef struct JpgSourceMgr {
  struct jpeg_source_mgr pub;
  void* context;
  JpgReadFn read;
  JOCTET* buffer; /* jpg_input_buffer_size bytes */
  /* TRUE until the first fill, so an input that yields no byte at all is an empty-input error
     rather than an early end. */
  boolean start_of_file;
} JpgSourceMgr;

/* Add-on message codes reserved for the decoder; none has a text. */
static const char* const jpg_addon_messages[44] = {0};

static void jpg_jump(j_common_ptr cinfo) {
  JpgErrorMgr* err = (JpgErrorMgr*)cinfo->err;
  /* The text is formatted into the record before jumping, so the message can still be read after
     the jpg_* call returns -1. */
  err->pub.format_message(cinfo, err->message);
  longjmp(err->jump, 1);
}

/* Errors: never return to libjpeg. */
static void jpg_error_exit(j_common_ptr cinfo) { jpg_jump(cinfo); }

/* Warnings end the call as errors do; trace messages too once the trace
 * level asks for them. */
static void jpg_emit_message(j_common_ptr cinfo, int level) {
  struct jpeg_error_mgr* err = cinfo->err;
  /* Negative levels are warnings: they jump unless a warning was already counted and the trace
     level is below 3. */
  if (level < 0) {
    if (err->num_warnings != 0 && err->trace_level < 3) {
      err->num_warnings++;
      return;
    }
    jpg_jump(cinfo);
  } else if (err->trace_level >= level) {
    jpg_jump(cinfo);
  }
}

static void jpg_output_message(j_common_ptr cinfo) { jpg_jump(cinfo); }

/* A file with more scans than any real picture ends decoding. */
static void jpg_progress(j_common_ptr cinfo) {
  /* input_scan_number above jpg_max_scans (500) jumps with a message of its own. */
  if (cinfo->is_decompressor && ((j_decompress_ptr)cinfo)->input_scan_number > jpg_max_scans) {
    JpgErrorMgr* err = (JpgErrorMgr*)cinfo->err;
    /* strncpy may leave the text unterminated, so the last byte is set to 0. */
    strncpy(err->message, "JPEG file has too many scans", sizeof err->message - 1);
    err->message[sizeof err->message - 1] = 0;
    longjmp(err->jump, 1);
  }
}

static void jpg_init_source(j_decompress_ptr cinfo) { ((JpgSourceMgr*)cinfo->src)->start_of_file = TRUE; }

static boolean jpg_fill_input_buffer(j_decompress_ptr cinfo) {
  JpgSourceMgr* src = (JpgSourceMgr*)cinfo->src;
  int n = src->read(src->context, src->buffer, jpg_input_buffer_size);
  if (n < 0) ERREXIT(cinfo, JERR_FILE_READ);
  if (n == 0) {
    if (src->start_of_file) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    WARNMS(cinfo, JWRN_JPEG_EOF);
    /* Not reached: warnings end the call. */
    src->buffer[0] = (JOCTET)0xFF;
    src->buffer[1] = (JOCTET)JPEG_EOI;
    n = 2;
  }
  src->pub.next_input_byte = src->buffer;
  src->pub.bytes_in_buffer = (size_t)n;
  src->start_of_file = FALSE;
  return TRUE;
}

static void jpg_skip_input_data(j_decompress_ptr cinfo, long count) {
  struct jpeg_source_mgr* src = cinfo->src;
  if (count <= 0) return;
  /* Refills until the rest lies in the buffer: count 5000 with 100 bytes buffered drops those 100,
     refills up to 4096 bytes, and repeats. */
  while (count > (long)src->bytes_in_buffer) {
    count -= (long)src->bytes_in_buffer;
    jpg_fill_input_buffer(cinfo);
  }
  src->next_input_byte += (size_t)count;
  src->bytes_in_buffer -= (size_t)count;
}

static void jpg_term_source(j_decompress_ptr cinfo) { (void)cinfo; }

static void jpg_stream_source(j_decompress_ptr cinfo, void* context, JpgReadFn read) {
  JpgSourceMgr* src;
  if (cinfo->src == NULL) {
    /* The permanent pool keeps the record and its 4096-byte buffer through jpeg_abort_decompress;
       they are freed with the decompressor. */
    src = (JpgSourceMgr*)cinfo->mem->alloc_small((j_common_ptr)cinfo, JPOOL_PERMANENT, sizeof(JpgSourceMgr));
    src->buffer = (JOCTET*)cinfo->mem->alloc_small((j_common_ptr)cinfo, JPOOL_PERMANENT, jpg_input_buffer_size);
    cinfo->src = &src->pub;
  }
  src = (JpgSourceMgr*)cinfo->src;
  src->pub.init_source = jpg_init_source;
  src->pub.fill_input_buffer = jpg_fill_input_buffer;
  src->pub.skip_input_data = jpg_skip_input_data;
  src->pub.resync_to_restart = jpeg_resync_to_restart;
  src->pub.term_source = jpg_term_source;
  src->context = context;
  src->read = read;
  /* With nothing buffered, the first byte libjpeg needs calls fill_input_buffer. */
  src->pub.bytes_in_buffer = 0;
  src->pub.next_input_byte = NULL;
}

/* jpeg_read_header picks these from the file, so they are written after it. */
static void jpg_apply_settings(JpgCore* core) {
  core->cinfo.out_color_space = core->out_color_space;
  core->cinfo.dct_method = core->dct_method;
  core->cinfo.dither_mode = core->dither_mode;
}

int jpg_create(JpgCore* core, void* context, JpgReadFn read) {
  /* The error manager goes in before jpeg_CreateDecompress, which can already raise errors; the
     callbacks below replace the standard ones, so errors jump instead of printing and exiting. */
  core->cinfo.err = jpeg_std_error(&core->err.pub);
  core->err.pub.error_exit = jpg_error_exit;
  core->err.pub.emit_message = jpg_emit_message;
  core->err.pub.output_message = jpg_output_message;
  core->err.message[0] = 0;
  core->created = 1;
  if (setjmp(core->err.jump)) return -1;
  jpeg_CreateDecompress(&core->cinfo, JPEG_LIB_VERSION, sizeof core->cinfo);
  core->err.pub.addon_message_table = jpg_addon_messages;
  /* Codes 1000 to 1043 map onto the 44 entries of jpg_addon_messages. */
  core->err.pub.first_addon_message = 1000;
  core->err.pub.last_addon_message = 1043;
  /* Only a positive ceiling replaces libjpeg's own default. */
  if (core->max_memory > 0) core->cinfo.mem->max_memory_to_use = core->max_memory;
  core->progress.progress_monitor = jpg_progress;
  core->cinfo.progress = &core->progress;
  jpg_stream_source(&core->cinfo, context, read);
  return 0;
}

int jpg_read_header(JpgCore* core) {
  if (setjmp(core->err.jump)) return -1;
  jpeg_read_header(&core->cinfo, TRUE);
  jpg_apply_settings(core);
  /* The output size and component count now follow the copied colour space: three components for
     JCS_EXT_BGR. */
  jpeg_calc_output_dimensions(&core->cinfo);
  return 0;
}

int jpg_start(JpgCore* core) {
  if (setjmp(core->err.jump)) return -1;
  /* Copied again so that settings changed since the header read apply to this pass. */
  jpg_apply_settings(core);
  jpeg_start_decompress(&core->cinfo);
  return 0;
}

int jpg_read_scanline(JpgCore* core, unsigned char* row) {
  JSAMPROW rows[1];
  rows[0] = row;
  if (setjmp(core->err.jump)) return -1;
  jpeg_read_scanlines(&core->cinfo, rows, 1);
  return 0;
}

int jpg_finish(JpgCore* core) {
  if (setjmp(core->err.jump)) return -1;
  jpeg_finish_decompress(&core->cinfo);
  return 0;
}

void jpg_drop_input(JpgCore* core) {
  /* After the input has been moved back, buffered bytes belong to the old position; with none
     left, the next read refills from the new one. */
  if (core->created && core->cinfo.src) {
    core->cinfo.src->bytes_in_buffer = 0;
    core->cinfo.src->next_input_byte = NULL;
  }
}

void jpg_abort(JpgCore* core) {
  /* The permanent pool stays, and the source manager in it, so a header can be read again. */
  if (core->created) jpeg_abort_decompress(&core->cinfo);
}

void jpg_destroy(JpgCore* core) {
  if (core->created) jpeg_destroy_decompress(&core->cinfo);
  core->created = 0;
}
