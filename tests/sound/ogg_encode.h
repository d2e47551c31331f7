// Ogg Vorbis files made with libvorbisenc for the sound tests and the sound
// benchmark: one logical stream of `frames` frames whose samples come from a
// function of (frame, channel). Returns nothing when the encoder refuses the
// settings.
#pragma once
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace oggenc {

template <class Sample>
std::vector<uint8_t> encode(int channels, long rate, long frames, int serial, float quality, Sample sample) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
    vorbis_info_clear(&vi);
    return {};
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, serial);
  std::vector<uint8_t> out;
  ogg_page og;
  auto put = [&](const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  };
  ogg_packet h1, h2, h3;
  vorbis_analysis_headerout(&vd, &vc, &h1, &h2, &h3);
  ogg_stream_packetin(&os, &h1);
  ogg_stream_packetin(&os, &h2);
  ogg_stream_packetin(&os, &h3);
  while (ogg_stream_flush(&os, &og)) put(og);
  long done = 0;
  bool eos = false;
  while (!eos) {
    // Feeds at most 1024 frames per pass. For example, 2500 frames go in as 1024, 1024 and 452,
    // after which n is 0.
    const long n = std::min<long>(1024, frames - done);
    if (n > 0) {
      float** buf = vorbis_analysis_buffer(&vd, int(n));
      for (long i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c) buf[c][i] = sample(done + i, c);
      vorbis_analysis_wrote(&vd, int(n));
      done += n;
    } else {
      // Writing zero frames tells the encoder the input has ended, so it flushes its remaining
      // blocks and ends the stream; this repeats on each pass until the last page appears.
      vorbis_analysis_wrote(&vd, 0);
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      // A null packet argument leaves packet output to the bitrate manager, which hands out the
      // packets through vorbis_bitrate_flushpacket.
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og)) {
          put(og);
          // The outer loop stops only after the page that carries the end-of-stream flag has been
          // appended.
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
  }
  // Encoder state is torn down in the reverse order of its setup.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

}  // namespace oggenc
