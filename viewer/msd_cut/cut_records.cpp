#include "msd_cut/cut_records.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "common/stream_codes.h"

namespace viewer {

namespace {

Instant SampleTime(Instant Start, double Rate, int64_t I) {
  return Start + static_cast<Instant>(std::llround(static_cast<double>(I) * 1e6 / Rate));
}

}  // namespace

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

std::vector<CutRecord> CutRecords(const std::vector<FileToRead>& Files,
                                  const std::vector<StreamPattern>& Chosen, Interval Window,
                                  const ProblemReport& Report) {
  std::vector<CutRecord> Cut;
  for (const FileToRead& File : Files) {
    RecordReader Reader(File.Path, Report, File.From);
    while (Reader.Next()) {
      const MSRecord& R = Reader.Header();
      if (File.StopAt && R.starttime >= *File.StopAt) break;
      if (!HoldsSampleIn(R, Window)) continue;
      std::string Stream = StreamIdOf(R);
      if (!AnyMatches(Chosen, Stream)) continue;
      const Instant End = SampleTime(R.starttime, R.samprate, R.samplecnt);
      Cut.push_back({std::move(Stream),
                     {R.starttime, End},
                     R.samprate,
                     R.samplecnt,
                     std::string(R.record, static_cast<std::size_t>(R.reclen))});
    }
  }
  const auto Key = [](const CutRecord& C) { return std::tie(C.Span.Start, C.Span.End, C.Bytes); };
  std::sort(Cut.begin(), Cut.end(), [&](const CutRecord& A, const CutRecord& B) {
    if (A.Stream != B.Stream) return StreamOrder(A.Stream, B.Stream);
    return Key(A) < Key(B);
  });
  Cut.erase(std::unique(Cut.begin(), Cut.end(),
                        [](const CutRecord& A, const CutRecord& B) { return A.Bytes == B.Bytes; }),
            Cut.end());
  return Cut;
}

}  // namespace viewer
