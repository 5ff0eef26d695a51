// Hooks for tests and benchmarks only: how often the status area read the
// disk and the monitored file, and how often it painted each panel.
#pragma once

#include "os2.h"

#include <time.h>

#include <functional>

namespace status::test {

// Panels by their WO_* bit of flOptions.
ULONG PaintCount(ULONG flPanel);
ULONG DiskQueryCount();
ULONG FileQueryCount();
// Refreshes of the status area, whatever they found.
ULONG RefreshCount();
// Sets every count to 0.
void ResetCounts();

// The clock the date/time panel reads, in place of time(); an empty one
// restores the real clock.
void UseClock(std::function<time_t()> clock);

// For the status code: the time now, from the clock in use.
time_t Now();

// For the status code: one more of each.
void CountPaint(ULONG flPanel);
void CountDiskQuery();
void CountFileQuery();
void CountRefresh();

} // namespace status::test
