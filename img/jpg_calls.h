/* The libjpeg boundary of the JPEG decoder: each jpg_* call sets a jump
 * point, calls libjpeg and returns 0, or -1 when libjpeg raised an error or
 * a warning. The error manager's callbacks format the message into the
 * record and jump back to the call that entered libjpeg, so no jump ever
 * crosses a C++ frame; after -1 the decompressor may only be destroyed.
 * Input comes through a source manager that asks a read function for up to
 * 4096 bytes at a time. */
#pragma once
#include <setjmp.h>
#include <stddef.h>
#include <stdio.h>

#include <jpeglib.h>

#ifndef JCS_EXTENSIONS
#error "the JPEG decoder needs libjpeg-turbo's extended colour spaces (JCS_EXT_BGR)"
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum { jpg_input_buffer_size = 4096, jpg_max_scans = 500 };

/* Reads up to n bytes into buffer: the count, 0 at the end of the input, or
 * -1 when reading failed (the reader keeps the reason itself). */
typedef int (*JpgReadFn)(void* context, unsigned char* buffer, int n);

typedef struct JpgErrorMgr {
  struct jpeg_error_mgr pub;
  jmp_buf jump;                   /* set by every jpg_* call */
  char message[JMSG_LENGTH_MAX];  /* text of the error or warning that ended a call */
} JpgErrorMgr;

typedef struct JpgCore {
  struct jpeg_decompress_struct cinfo;
  JpgErrorMgr err;
  struct jpeg_progress_mgr progress;
  int created; /* 1 between jpg_create and jpg_destroy */
  /* Copied into the decompressor after each header read. */
  J_COLOR_SPACE out_color_space;
  J_DCT_METHOD dct_method;
  J_DITHER_MODE dither_mode;
  /* Ceiling of libjpeg's own allocations (coefficient buffers of
   * multi-scan files); 0 for none. */
  long max_memory;
} JpgCore;

/* Creates the decompressor with this error manager and a source manager
 * reading through read(context, ...). */
int jpg_create(JpgCore* core, void* context, JpgReadFn read);
/* Reads the header, copies the settings and computes the output size. */
int jpg_read_header(JpgCore* core);
/* Copies the settings and starts decompression. */
int jpg_start(JpgCore* core);
/* Decompresses the next scanline into row (output_width * components bytes). */
int jpg_read_scanline(JpgCore* core, unsigned char* row);
/* Finishes the pass (reads up to the end-of-image marker). */
int jpg_finish(JpgCore* core);
/* Forgets the source manager's buffered bytes, after the input has been
 * moved back to the start. */
void jpg_drop_input(JpgCore* core);
/* Abandons a pass; the decompressor can read a header again. */
void jpg_abort(JpgCore* core);
/* Destroys the decompressor; harmless when there is none. */
void jpg_destroy(JpgCore* core);

#ifdef __cplusplus
}
#endif
