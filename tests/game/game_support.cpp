// Support of the game's tests.
#include "game_support.h"

#include <jpeglib.h>

#include <cstdio>
#include <fstream>
#include <random>

#include "app/input.h"
#include "app/sound_hooks.h"
#include "base/cfg.h"
#include "blit/blit.h"
#include "game/board.h"
#include "game/game_hooks.h"
#include "game/game_objects.h"
#include "game/placement.h"
#include "game/shared_image.h"
#include "gfx/font.h"
#include "gfx/img_row.h"
#include "platform/input.h"
#include "platform/process.h"

namespace gametest {

// Function-local static, so the list lives for the whole process and is shared by all tests;
// GameTest::SetUp clears it and the sound hooks below append to it.
std::vector<std::string>& soundCalls() {
  static std::vector<std::string> c;
  return c;
}
// Starts at zero, is set to 100000 by GameTest::SetUp, and is what testClock hands to the game's
// clock hook; tests move time by assigning to it.
uint64_t& clockMs() {
  static uint64_t t = 0;
  return t;
}

namespace {

// Only its address is used, as a non-null player handle for midiCreate to return.
int gPlayer = 0;
void* midiCreate(plat::Hwnd) {
  soundCalls().push_back("midi.create");
  return &gPlayer;
}
int midiPlay(void*, const char* f) {
  soundCalls().push_back(std::string("midi.play ") + f);
  return 0;
}
// Only the music-end message is recorded, so the call list shows when the music restarts.
void midiMessage(void*, uint32_t m) {
  if (m == appMSG_MUSIC_END) soundCalls().push_back("midi.restart");
}
void midiDestroy(void*) { soundCalls().push_back("midi.destroy"); }
void setVolume(int v) { soundCalls().push_back("volume " + std::to_string(v)); }
void playFile(const char* f) { soundCalls().push_back(std::string("play ") + f); }
uint64_t testClock() { return clockMs(); }

// Writes the low 16 bits little-endian, as the TGA header wants its width and height.
void put16(std::ofstream& out, int v) {
  out.put(char(v & 0xFF));
  out.put(char((v >> 8) & 0xFF));
}
// Overwrites four bytes at `at`, low byte first; `out` must already hold at + 4 bytes.
void put32(std::vector<uint8_t>& out, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(uint32_t(v) >> (8 * i));
}

}  // namespace

void writeBmp(const fs::path& path, int w, int h, Rgb fill, Rgb corner) {
  imgRowCTy img;
  const imgPelFmt fmt(pel_FMT_R8G8B8);
  img.SetSize(w, h, &fmt);
  img.Lock(nullptr, img_LOCK_RW);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The offset adds x before multiplying by 3, so pitch is counted here in pels, not bytes;
      // each pel is stored as B, G, R.
      uint8_t* p = img.data + (size_t(y) * img.pitch + x) * 3;
      const Rgb c = (x == 0 && y == 0) ? corner : fill;
      p[0] = c.b;
      p[1] = c.g;
      p[2] = c.r;
    }
  img.Unlock();
  // ASSERT inside a void helper only returns from this helper; the calling test goes on after a
  // failed save.
  ASSERT_EQ(img.SaveBMP(path.string().c_str()), 0) << path;
}
void writeBmp(const fs::path& path, int w, int h, Rgb fill) { writeBmp(path, w, h, fill, fill); }

void writeJpg(const fs::path& path, int w, int h, Rgb fill) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  // A failed open ends the helper before any scanline is written, leaving cinfo created but not
  // destroyed.
  FILE* f = std::fopen(path.string().c_str(), "wb");
  ASSERT_NE(f, nullptr);
  jpeg_stdio_dest(&cinfo, f);
  cinfo.image_width = JDIMENSION(w);
  cinfo.image_height = JDIMENSION(h);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 100, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  // One row of R, G, B samples, matching JCS_RGB, is built once and written for every scanline.
  std::vector<uint8_t> row(size_t(w) * 3);
  for (int x = 0; x < w; ++x) {
    row[x * 3] = fill.r;
    row[x * 3 + 1] = fill.g;
    row[x * 3 + 2] = fill.b;
  }
  // jpeg_write_scanlines advances next_scanline, so this writes the same row h times.
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::fclose(f);
}

void writeTga(const fs::path& path, int w, int h, Rgb fill, uint8_t alpha) {
  std::ofstream out(path, std::ios::binary);
  const uint8_t head[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  out.write(reinterpret_cast<const char*>(head), sizeof head);
  put16(out, w);
  put16(out, h);
  // 32 bits per pel: the B, G, R, A bytes written below.
  out.put(char(32));
  out.put(char(0x28));  // top row first, 8 alpha bits
  for (int i = 0; i < w * h; ++i) {
    out.put(char(fill.b));
    out.put(char(fill.g));
    out.put(char(fill.r));
    out.put(char(alpha));
  }
}

void writeDigitFont(const fs::path& path) {
  // 4128 bytes, zero-filled, so every glyph entry not written below stays zero.
  std::vector<uint8_t> data(4128, 0);
  put32(data, 0, 0x01746E66);
  put32(data, 4, '0');  // default glyph
  put32(data, 8, 1);    // spacing
  put32(data, 12, 5);   // space width
  put32(data, 16, 10);  // line height
  for (int d = 0; d < 10; ++d) {
    // Each character code has a 16-byte entry from offset 28; '0' (48) lands at 28 + 768 = 796 and
    // '9' at 940.
    const size_t at = 28 + 16 * size_t('0' + d);
    // Glyph d sits at x = 10 × d, y 0, and is 8 wide and 10 high, so the ten glyphs share the 100
    // x 10 bitmap written below.
    put32(data, at, d * 10);
    put32(data, at + 4, 0);
    put32(data, at + 8, 8);
    put32(data, at + 12, 10);
  }
  std::ofstream(path.string() + ".fda", std::ios::binary)
      .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
  // White glyphs; the corner pel is black, and that is what the game's BMP loading takes as its
  // key colour.
  writeBmp(path.string() + ".bmp", 100, 10, Rgb{255, 255, 255}, Rgb{0, 0, 0});
}

Rgb bmpPel(const fs::path& path, int x, int y) {
  imgRowCTy img;
  // A failed load is recorded as a failure, but the helper still returns a value.
  EXPECT_EQ(img.LoadBMP(path.string().c_str()), 0) << path;
  uint8_t c[4] = {};
  // Outside the image no pel is read and the result is {0, 0, 0}; the bytes come back in the B, G,
  // R order of Rgb.
  if (x < img.width && y < img.height) img.GetColorAtXY(c, x, y);
  return Rgb{c[0], c[1], c[2]};
}

void resetGameObjects() {
  // Each picture leaves its sprite set first, then drops its image pointer before the images are
  // cleared, so no sprite points at a freed image.
  for (Picture* p : {&gBkgPicture, &gCursorPicture, &gGameOverPicture, &gGameWinPicture, &gRulesPicture}) {
    p->Detach();
    p->sprite.image = nullptr;
    p->sprite.visible = 0;
    p->images.clear();
    p->name.clear();
    p->anchorX = p->anchorY = 0;
  }
  for (auto& slot : gCellPictures) slot.reset();
  for (sprDfStrCTy* d : {&gScoreDisplay, &gHighscoreDisplay}) {
    LeaveSet(d);
    // Fonts are released before the lists are cleared, so the font cache's references drop before
    // GameTest::TearDown calls fontCacheFree.
    for (fontDataFile* f : d->fonts) fontRelease(f);
    d->fonts.clear();
    d->fontNames.clear();
    d->fontCount = 0;
    d->curFont = 0;
    d->visible = 0;
  }
  // Both image buffers are freed and their sizes zeroed, so a later load starts from an empty 0 x
  // 0 image.
  auto resetButton = [](sprImgCTy& sprite, imgRowCTy (&images)[2]) {
    LeaveSet(&sprite);
    sprite.image = nullptr;
    sprite.visible = 0;
    images[0].FreeBuffer();
    images[1].FreeBuffer();
    images[0].width = images[0].height = images[1].width = images[1].height = 0;
  };
  for (Button* b : std::initializer_list<Button*>{&gExitButton, &gNewGameButton, &gHelpButton, &gCloseButton})
    resetButton(b->sprite, b->images);
  for (ColorButton& b : gColorButtonObjects) {
    resetButton(b.sprite, b.images);
    b.pressed = 0;
  }
  gHelpShown = 0;
  gGameSettings = GameSettings{};  // 9 x 9 until a board file is read
  gMusic.Reset();
  gSprites.depthMap.clear();
  gSprites.spanCount = 0;
  gSprites.cells.clear();
  gSprites.columns = gSprites.rows = gSprites.cellW = gSprites.cellH = 0;
}

// ---- GameTest --------------------------------------------------------------

void GameTest::SetUp() {
  std::random_device rd;
  // Two random_device draws name the folder, so runs of the tests in one temp folder get separate
  // folders.
  base = fs::temp_directory_path() / ("game_test_" + std::to_string(rd()) + std::to_string(rd()));
  work = base / "work";
  fs::create_directories(work / "DATA");
  savedDir = plat::current_dir();
  // From here on the game's relative paths such as DATA/… resolve inside `work`.
  plat::set_current_dir(work.string());
  blitInstall();
  fontCacheInit();
  AppSoundHooks s;
  s.midiCreate = midiCreate;
  s.midiPlay = midiPlay;
  s.midiOnMessage = midiMessage;
  s.midiDestroy = midiDestroy;
  s.setVolume = setVolume;
  s.playFile = playFile;
  // The hooks record calls into soundCalls instead of playing sound.
  appSetSoundHooks(&s);
  soundCalls().clear();
  // The clock starts at a fixed, non-zero time so frame timing is the same in every test.
  clockMs() = 100000;
  gameSetClockHook(testClock);
  plat::input_reset();
  inState = InputState{};
  shareResetForTests();
  // Process-wide game objects are put back before a new application object exists, so nothing from
  // the previous test stays attached.
  resetGameObjects();
  app = new gaCTy;
  app->appName = (work / "game").string();
  app->active = 1;
  gApp = app;
}

void GameTest::TearDown() {
  // The game is freed and exited while `app` and the font cache still exist; only then are the
  // objects reset and `app` deleted.
  GameFree();
  GameExit();
  resetGameObjects();
  delete app;
  gApp = nullptr;
  fontCacheFree();
  appSetSoundHooks(nullptr);
  gameSetClockHook(nullptr);
  shareResetForTests();
  plat::input_reset();
  // The current folder moves back out of `base` before `base` is removed.
  plat::set_current_dir(savedDir);
  std::error_code ec;
  // The error_code overload reports failure instead of throwing.
  fs::remove_all(base, ec);
}

// cfgText grows with each call, so the file is rewritten with all lines so far and the whole
// configuration is loaded again.
void GameTest::keys(const std::string& text) {
  cfgText += text;
  std::ofstream(work / "game.cfg") << cfgText;
  app->cfg->Load((work / "game.cfg").string().c_str());
}

// Only writes the file; the game reads it when it loads.
void GameTest::board(const std::string& text) { std::ofstream(work / "DATA" / "board.txt") << text; }

void GameTest::standardData() {
  const fs::path data = work / "DATA";
  writeDigitFont(data / "big-digits");
  // Buttons: 20 x 20, one colour each; released darker than pressed.
  const char* names[] = {"but_exit", "but_new", "but_help", "but_close", "but_color1", "but_color2",
                         "but_color3", "but_color4", "but_color5", "but_color6", "but_color7"};
  for (const char* n : names) {
    // Names ending in 0 are the released image, in 1 the pressed one; the fill has no other pel,
    // so corner and key colour equal the fill.
    writeBmp(data / (std::string(n) + "0.bmp"), 20, 20, Rgb{60, 60, 60});
    writeBmp(data / (std::string(n) + "1.bmp"), 20, 20, Rgb{200, 200, 200});
  }
  // Cells: colour N is a 30 x 30 square with blue = 30 x N.
  for (int c = 1; c <= 7; ++c)
    writeBmp(data / ("color" + std::to_string(c) + ".bmp"), 30, 30, Rgb{uint8_t(30 * c), 0, 0}, Rgb{1, 2, 3});
  writeBmp(data / "game_over.bmp", 100, 40, Rgb{0, 0, 250}, Rgb{0, 0, 0});
  writeBmp(data / "game_win.bmp", 100, 40, Rgb{0, 250, 0}, Rgb{0, 0, 0});
  writeBmp(data / "rules.bmp", 800, 600, Rgb{90, 90, 90});
  writeBmp(data / "cursor.bmp", 4, 4, Rgb{255, 255, 255}, Rgb{0, 0, 0});
}

std::string GameTest::standardKeys() const {
  std::string k = "WND_NAME = Vantrel Game\nboard_x = 100\nboard_y = 50\n"
                  "but_exit_x = 20\nbut_exit_y = 500\nbut_new_x = 60\nbut_new_y = 500\n"
                  "but_help_x = 700\nbut_help_y = 500\nbut_close_x = 740\nbut_close_y = 500\n"
                  "score_x = 400\nscore_y = 20\nhighscore_x = 600\nhighscore_y = 20\n"
                  "game_over_x = 300\ngame_over_y = 300\ngame_win_x = 300\ngame_win_y = 300\n"
                  "cursor_x = 0\ncursor_y = 0\n";
  // Colour button c is at x = 100 + 40 × c, e.g. 140 for colour 1 and 380 for colour 7, all at y
  // 500; 10 added to these lands inside the 20 x 20 button images.
  for (int c = 1; c <= 7; ++c)
    k += "but_color" + std::to_string(c) + "_x = " + std::to_string(100 + 40 * c) + "\nbut_color" +
         std::to_string(c) + "_y = 500\n";
  return k;
}

void GameTest::start() {
  GameInit();
  GameLoad();
}

void GameTest::pass() {
  // The poll comes first so that GameFrame sees the input queued before this pass.
  inPoll(&inState);
  GameFrame();
}

void GameTest::mouse(int x, int y, bool down) {
  // The move is queued before the button event, so the press or release happens at (x, y).
  plat::input_mouse_move(x, y);
  plat::input_key_event(plat::VK_LBUTTON, down);
  pass();
}

void GameTest::click(int x, int y) {
  mouse(x, y, true);
  mouse(x, y, false);
}

// Down and up each get their own pass, so the frame sees the key held for one pass.
void GameTest::key(int vk) {
  plat::input_key_event(vk, true);
  pass();
  plat::input_key_event(vk, false);
  pass();
}

}  // namespace gametest
