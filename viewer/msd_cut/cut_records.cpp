/*
 * Reads every given file with RecordReader from its start offset, keeping the records that hold a
 * sample in the window and belong to a chosen stream, each with its raw bytes. The result is
 * sorted by StreamOrder, then start, end and bytes, and records of identical bytes are then kept
 * once.
 */
#include "msd_cut/cut_records.h"

#include <algorithm>
#include <tuple>

#include "common/stream_codes.h"

namespace viewer {

std::vector<CutRecord> CutRecords(const std::vector<FileToRead>& Files,
                                  const std::vector<StreamPattern>& Chosen, Interval Window,
                                  const ProblemReport& Report) {
  std::vector<CutRecord> Cut;
  for (const FileToRead& File : Files) {
    RecordReader Reader(File.Path, Report, File.From);
    while (Reader.Next()) {
      const MSRecord& R = Reader.Header();
      // Reading of this file ends at the first record starting at or after StopAt.
      if (File.StopAt && R.starttime >= *File.StopAt) break;
      // The window test comes first, so the id is built only for records inside it.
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
  // Bytes are part of the key so that identical records sort next to each other: std::unique only
  // drops neighbours.
  const auto Key = [](const CutRecord& C) { return std::tie(C.Span.Start, C.Span.End, C.Bytes); };
  std::sort(Cut.begin(), Cut.end(), [&](const CutRecord& A, const CutRecord& B) {
    if (A.Stream != B.Stream) return StreamOrder(A.Stream, B.Stream);
    return Key(A) < Key(B);
  });
  // Identical bytes mean identical headers, so duplicates of one stream found in two files are
  // always adjacent here.
  Cut.erase(std::unique(Cut.begin(), Cut.end(),
                        [](const CutRecord& A, const CutRecord& B) { return A.Bytes == B.Bytes; }),
            Cut.end());
  return Cut;
}

}  // namespace viewer
