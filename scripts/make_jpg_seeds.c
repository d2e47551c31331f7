/* Writes small JPEG seeds for the fuzz_jpg target into the folder given as
 * the only argument: colour and grey, baseline and progressive, odd sizes.
 * Built and run by make_img_decode_seeds.py. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <jpeglib.h>

/* Encodes one w by h gradient image with libjpeg into dir/name. A file that cannot be opened or a
   row that cannot be allocated ends the process with status 1. restart is the number of MCU rows
   between restart markers, where 0 means none. */
static void write_seed(const char* dir, const char* name, int w, int h, int components, int quality,
                       int progressive, int restart) {
  struct jpeg_compress_struct c;
  struct jpeg_error_mgr err;
  char path[1024];
  /* Holds one scanline of w * components interleaved samples, reused for every row. */
  unsigned char* row = malloc((size_t)w * components);
  FILE* f;
  snprintf(path, sizeof path, "%s/%s", dir, name);
  f = fopen(path, "wb");
  if (!f || !row) exit(1);
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = (JDIMENSION)w;
  c.image_height = (JDIMENSION)h;
  c.input_components = components;
  c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  /* Must come after in_color_space is set, because the defaults depend on it, and before the
     quality and coding settings, which it would otherwise reset. */
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  c.optimize_coding = TRUE;
  c.restart_in_rows = restart;
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    int x, k;
    /* Each sample mixes column, row and component, wrapped to 0..255. For example, row 2, column
       3, component 1 gives 27 + 10 + 70 = 107. */
    for (x = 0; x < w; ++x)
      for (k = 0; k < components; ++k) row[x * components + k] = (unsigned char)(x * 9 + c.next_scanline * 5 + k * 70);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  fclose(f);
  free(row);
}

int main(int argc, char** argv) {
  /* Exactly one argument, the output folder, is required; otherwise it exits with status 2 and
     writes nothing. */
  if (argc != 2) return 2;
  write_seed(argv[1], "colour_8x8.jpg", 8, 8, 3, 75, 0, 0);
  write_seed(argv[1], "colour_17x9.jpg", 17, 9, 3, 50, 0, 0);
  write_seed(argv[1], "colour_progressive_13x11.jpg", 13, 11, 3, 60, 1, 0);
  write_seed(argv[1], "colour_restart_24x16.jpg", 24, 16, 3, 40, 0, 1);
  write_seed(argv[1], "grey_9x7.jpg", 9, 7, 1, 80, 0, 0);
  write_seed(argv[1], "grey_progressive_16x5.jpg", 16, 5, 1, 70, 1, 0);
  return 0;
}
