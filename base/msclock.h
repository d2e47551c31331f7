// Millisecond clock over the platform's performance counter. The counter's
// frequency is calibrated once (tmCalibrate, or on the first read) and the
// calibration is dropped again by tmShutdown.
#pragma once
#include <cstdint>

// Calibrates the clock once: ticks per millisecond = counter frequency / 1000.
// Registers tmShutdown to run at process exit.
void tmCalibrate();
// Milliseconds of the counter (its zero point, not the time of day);
// calibrates first when needed.
int64_t tmMilliseconds();
// Drops the calibration; the next read calibrates again.
void tmShutdown();

// Test hook: when set, calibration takes the counter frequency from hook()
// instead of the platform. nullptr restores the platform's frequency.
using TmFrequencyHook = int64_t (*)();
void tmSetFrequencyHook(TmFrequencyHook hook);
