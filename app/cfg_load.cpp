// The start-up's configuration load and its log warnings for faulty lines.
#include "app/cfg_load.h"

#include <ostream>
#include <string>
#include <vector>

#include "base/cfg.h"
#include "base/err.h"
#include "orvik/log.h"

namespace {

// Code of every report given as a text (the faulty-line reports among them).
constexpr int kTextReportCode = -97;

}  // namespace

int appLoadConfig(cfgCTy* cfg, const std::string& path) {
  std::vector<cfgFaultyLine> faulty;
  bool caught = false;
  int code = 0;
  std::string text;
  errTRY {
    cfg->Load(path.c_str(), &faulty);
  } errCATCH(e) {
    caught = true;
    code = e.code;
    const ErrState& st = errState();
    if (st.text) text = st.text;
    else if (st.fileName) text = st.fileName;
    errRESET();
  }
  // Only the first report reaches this frame; the store names every faulty
  // line it skipped.
  for (const cfgFaultyLine& f : faulty)
    orvik::log_warning().entry() << "configuration file '" << path << "', line " << f.line << ": "
                                 << cfgFaultText(f.kind) << " (line skipped)" << std::endl;
  if (caught && (code != kTextReportCode || faulty.empty()))
    orvik::log_warning().entry() << "configuration file '" << path << "': error " << code
                                 << (text.empty() ? "" : ": ") << text << std::endl;
  return int(faulty.size());
}
