// The shared-image hook: loading the external library, looking up its
// exports, and the calls at start-up, per frame and at exit.
#include "game/shared_image.h"

#include <string>

#include "base/cfg.h"
#include "base/err.h"
#include "platform/dynlib.h"
#include "platform/process.h"

namespace {

using SetHasWriterFn = void (*)(int);
using BeginWriteFn = void* (*)();
using EndWriteFn = void (*)();

struct SharedImageLib {
  SetHasWriterFn setHasWriter = nullptr;
  BeginWriteFn beginWrite = nullptr;
  EndWriteFn endWrite = nullptr;
  bool ready = false;    // all three exports were found
  bool refused = false;  // loading failed; reported once
};

SharedImageLib gLib;

void refuse(const std::string& what) {
  gLib = SharedImageLib{};
  gLib.refused = true;
  errDebugOnRetry(errReport(4, "Shared image is switched off: %s", what.c_str()));
}

}  // namespace

bool shareRequested(const cfgCTy& cfg) { return cfg.GetInt("share_image") != 0; }

bool shareActive(const cfgCTy& cfg) { return gLib.ready && shareRequested(cfg); }

bool shareStart(const cfgCTy& cfg) {
  if (!shareRequested(cfg)) return false;
  if (gLib.ready) {
    gLib.setHasWriter(1);
    return true;
  }
  if (gLib.refused) return false;
  // The path is taken from the working folder as it is now; made absolute,
  // it is not mistaken for a library loaded earlier by the same relative
  // name from another folder.
  std::string error;
  plat::Library lib = plat::load_library(plat::current_dir() + "/" + shareLIBRARY_PATH, &error);
  if (!lib) {
    refuse(std::string("can't load '") + shareLIBRARY_PATH + "'" + (error.empty() ? "" : ": " + error));
    return false;
  }
  SharedImageLib found;
  found.setHasWriter = reinterpret_cast<SetHasWriterFn>(plat::find_export(lib, "set_has_writer"));
  found.beginWrite = reinterpret_cast<BeginWriteFn>(plat::find_export(lib, "begin_write_img"));
  found.endWrite = reinterpret_cast<EndWriteFn>(plat::find_export(lib, "end_write_img"));
  std::string missing;
  if (!found.setHasWriter) missing += " set_has_writer";
  if (!found.beginWrite) missing += " begin_write_img";
  if (!found.endWrite) missing += " end_write_img";
  if (!missing.empty()) {
    refuse(std::string("'") + shareLIBRARY_PATH + "' lacks the export(s)" + missing);
    return false;
  }
  found.ready = true;
  gLib = found;
  gLib.setHasWriter(1);
  return true;
}

void* shareBeginFrame() { return gLib.ready ? gLib.beginWrite() : nullptr; }

void shareEndFrame() {
  if (gLib.ready) gLib.endWrite();
}

void shareStop(const cfgCTy& cfg) {
  if (shareActive(cfg)) gLib.setHasWriter(0);
}

void shareResetForTests() { gLib = SharedImageLib{}; }
