// Loading the configuration file at start-up: every good line is applied;
// a faulty line is skipped (the lines after it still count) and leaves a
// warning in the log naming the file, the line and the report.
#pragma once
#include <string>

class cfgCTy;

// Loads `path` into the store inside a TRY frame, so no report ends the
// start-up or shows a box. Every faulty line is logged as
//   [] warning: configuration file 'vantrel.cfg', line 3: Invalid line (line skipped)
// and any other report of the load (a read failure) as a warning too.
// Returns the number of faulty lines.
int appLoadConfig(cfgCTy* cfg, const std::string& path);
