// The shared-image hook: when the configuration key "share_image" is set,
// every frame is drawn into a buffer of an external library instead of the
// screen. The library is "../SharedImage.dll" (relative to the working
// folder) with three exports:
//
//   void  set_has_writer(int)   1 at start-up, 0 at exit
//   void* begin_write_img()     a frame buffer or null, once per frame
//   void  end_write_img()       right after, also when that was null
//
// The buffer holds 600 rows of 800 R5G6B5 pels (1600 bytes per row, top
// row first). A library that cannot be loaded or lacks an export is
// reported once and sharing stays off for the rest of the run.
#pragma once

class cfgCTy;

enum : int {
  shareWIDTH = 800,
  shareHEIGHT = 600,
  shareROW_BYTES = shareWIDTH * 2,
};

inline constexpr const char* shareLIBRARY_PATH = "../SharedImage.dll";

// The key "share_image" read anew (0 when missing).
bool shareRequested(const cfgCTy& cfg);
// Requested and the library's three exports were found.
bool shareActive(const cfgCTy& cfg);

// When requested: loads the library, looks the exports up and calls
// set_has_writer(1). A missing library or export is reported and leaves
// sharing off. Returns whether sharing is on.
bool shareStart(const cfgCTy& cfg);
// begin_write_img: the frame buffer or null (null while sharing is off).
void* shareBeginFrame();
// end_write_img (nothing while sharing is off).
void shareEndFrame();
// set_has_writer(0) when sharing is on. The library stays loaded.
void shareStop(const cfgCTy& cfg);

// Forgets the looked-up exports and the refusal, so that a test can start
// again (a loaded library stays loaded).
void shareResetForTests();
