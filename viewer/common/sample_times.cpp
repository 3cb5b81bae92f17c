#include "common/sample_times.h"

#include <cmath>

namespace viewer {

Instant SampleTime(Instant Start, double Rate, int64_t I) {
  return Start + static_cast<Instant>(std::llround(static_cast<double>(I) * 1e6 / Rate));
}

bool HoldsSampleIn(const MSRecord& R, Interval Window) {
  if (!(R.samprate > 0) || R.samplecnt <= 0 || R.encoding == DE_ASCII) return false;
  // The first sample at or after the window's start: estimated, then put
  // right against the rounding of sample times.
  int64_t First = 0;
  if (Window.Start > R.starttime) {
    First = static_cast<int64_t>(
        std::ceil(static_cast<double>(Window.Start - R.starttime) * R.samprate / 1e6));
    while (First > 0 && SampleTime(R.starttime, R.samprate, First - 1) >= Window.Start) --First;
    while (First < R.samplecnt && SampleTime(R.starttime, R.samprate, First) < Window.Start)
      ++First;
  }
  return First < R.samplecnt && SampleTime(R.starttime, R.samprate, First) < Window.End;
}

Interval SpanOf(const MSRecord& R) {
  if (!(R.samprate > 0) || R.samplecnt <= 0) return {R.starttime, R.starttime};
  return {R.starttime, SampleTime(R.starttime, R.samprate, R.samplecnt)};
}

}  // namespace viewer
