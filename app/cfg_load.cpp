// The start-up's configuration load and its log warnings for faulty lines.
#include "app/cfg_load.h"

#include <fstream>
#include <ostream>
#include <string>

#include "base/cfg.h"
#include "base/err.h"
#include "orvik/log.h"

namespace {

// Code of every report given as a text (the faulty-line reports among them).
constexpr int kTextReportCode = -97;

const char* faultText(int kind) {
  return kind == cfgLINE_EMPTY_NAME ? "Empty variable name" : "Invalid line";
}

// Writes a warning for each faulty line of the file, numbered from 1 as the
// store reads them (lines end at LF; a CR before it is a blank).
int logFaultyLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  char name[cfgLINE_SIZE];
  char value[cfgLINE_SIZE];
  int faults = 0;
  for (long number = 1; std::getline(in, line); ++number) {
    const int kind = cfgParseLine(line.data(), line.size(), name, value);
    if (kind != cfgLINE_EMPTY_NAME && kind != cfgLINE_INVALID) continue;
    ++faults;
    orvik::log_warning().entry() << "configuration file '" << path << "', line " << number << ": "
                                 << faultText(kind) << " (line skipped)" << std::endl;
  }
  return faults;
}

}  // namespace

int appLoadConfig(cfgCTy* cfg, const std::string& path) {
  bool caught = false;
  int code = 0;
  std::string text;
  errTRY {
    cfg->Load(path.c_str());
  } errCATCH(e) {
    caught = true;
    code = e.code;
    const ErrState& st = errState();
    if (st.text) text = st.text;
    else if (st.fileName) text = st.fileName;
    errRESET();
  }
  if (!caught) return 0;
  // The load reports its faulty lines only after applying the whole file,
  // and only the first report reaches this frame: the lines are logged from
  // the file itself.
  const int faults = logFaultyLines(path);
  if (code != kTextReportCode || faults == 0)
    orvik::log_warning().entry() << "configuration file '" << path << "': error " << code
                                 << (text.empty() ? "" : ": ") << text << std::endl;
  return faults;
}
