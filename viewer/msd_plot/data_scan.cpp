/*
 * Implements the two passes over miniSEED files. ScanHeaders reads headers with RecordReader,
 * keeps records that hold samples and match the chosen patterns, and gathers per stream its
 * coverage, span and counts, noting how far each file was read. FoldSamples must follow it: it
 * reopens each file only up to that end, finds each record's stream by id, and decodes and folds
 * only records reaching into that stream's envelope. Envelopes must be ordered like Scan.Streams
 * after its sort.
 */
#include "msd_plot/data_scan.h"

#include <algorithm>
#include <cmath>

#include "common/stream_codes.h"

namespace viewer {

namespace {

// Records without samples to draw: ASCII text, logs, timing and other
// records with no sample rate or no samples.
bool HoldsSamples(const MSRecord& R) {
  return R.samplecnt > 0 && R.samprate > 0 && R.encoding != DE_ASCII;
}

Instant PeriodsOf(int64_t Count, double Rate) {
  // Duration of Count samples in microseconds, rounded: 200 samples at 100 Hz give 2000000.
  // Callers reach it only with a positive rate.
  return static_cast<Instant>(std::llround(static_cast<double>(Count) * 1e6 / Rate));
}

Interval SpanOf(const MSRecord& R) {
  // Ends one period past the last sample: 200 samples at 100 Hz starting at 0 give [0, 2000000).
  return {R.starttime, R.starttime + PeriodsOf(R.samplecnt, R.samprate)};
}

}  // namespace

Scan ScanHeaders(const std::vector<FileToRead>& Files, const std::vector<StreamPattern>& Chosen,
                 std::optional<Interval> Window, const ProblemReport& Report) {
  Scan Result;
  std::unordered_map<std::string, std::size_t> Index;
  for (const FileToRead& File : Files) {
    RecordReader Reader(File.Path, Report, File.From);
    while (Reader.Next()) {
      const MSRecord& R = Reader.Header();
      // Records are taken in file order, so the first one at or after StopAt ends that file even
      // if later records start earlier.
      if (File.StopAt && R.starttime >= *File.StopAt) break;
      if (!HoldsSamples(R)) continue;
      const std::string Id = StreamIdOf(R);
      if (!AnyMatches(Chosen, Id)) continue;
      // The map holds each stream's position in Streams, and a new id appends an entry at that
      // position. These positions hold only until the sort below.
      const auto [Found, New] = Index.try_emplace(Id, Result.Streams.size());
      if (New) {
        Result.Streams.emplace_back();
        Result.Streams.back().Id = Id;
      }
      StreamData& Stream = Result.Streams[Found->second];
      const Interval Span = SpanOf(R);
      Stream.Covered.Add(Span, PeriodsOf(1, R.samprate) / 2);
      // The first record sets Span outright instead of widening whatever Span held before.
      if (Stream.Records == 0) {
        Stream.Span = Span;
      } else {
        Stream.Span.Start = std::min(Stream.Span.Start, Span.Start);
        Stream.Span.End = std::max(Stream.Span.End, Span.End);
      }
      ++Stream.Records;
      Stream.Samples += R.samplecnt;
      // Without a window every record counts as in the window.
      if (!Window || Reaches(Span, *Window)) {
        ++Stream.RecordsInWindow;
        Stream.SamplesInWindow += R.samplecnt;
      }
      if (!Result.Span) {
        Result.Span = Span;
      } else {
        Result.Span->Start = std::min(Result.Span->Start, Span.Start);
        Result.Span->End = std::max(Result.Span->End, Span.End);
      }
    }
    // Files where nothing was read, with the end not past From, are left out of the second pass.
    if (Reader.End() > File.From) Result.Files.push_back({File, Reader.End()});
  }
  std::sort(Result.Streams.begin(), Result.Streams.end(),
            [](const StreamData& A, const StreamData& B) { return StreamOrder(A.Id, B.Id); });
  return Result;
}

int64_t FoldSamples(const Scan& Read, std::vector<Envelope>& Envelopes,
                    const ProblemReport& Report) {
  std::unordered_map<std::string, std::size_t> Index;
  // The map is rebuilt from the sorted streams, so a position found here is also the envelope's
  // position.
  for (std::size_t I = 0; I < Read.Streams.size(); ++I) Index.emplace(Read.Streams[I].Id, I);
  int64_t Folded = 0;
  for (const ReadFile& File : Read.Files) {
    // No further than the first pass read: what goes wrong now is new (a
    // record that does not decode, or a file changed in between).
    RecordReader Reader(File.File.Path, Report, File.File.From, File.End);
    while (Reader.Next()) {
      const MSRecord& R = Reader.Header();
      if (File.File.StopAt && R.starttime >= *File.File.StopAt) break;
      if (!HoldsSamples(R)) continue;
      const auto Found = Index.find(StreamIdOf(R));
      if (Found == Index.end()) continue;
      Envelope& Into = Envelopes[Found->second];
      // Records outside this stream's envelope window are skipped without being decoded.
      if (!Reaches(SpanOf(R), {Into.Start(), Into.End()})) continue;
      const MSRecord* Decoded = Reader.Decode();
      // A record that does not decode is skipped and not counted in Folded.
      if (!Decoded) continue;
      const int64_t Count = Decoded->numsamples;
      switch (Decoded->sampletype) {
        case 'i':
          Into.Fold(R.starttime, R.samprate, static_cast<const int32_t*>(Decoded->datasamples),
                    Count);
          break;
        case 'f':
          Into.Fold(R.starttime, R.samprate, static_cast<const float*>(Decoded->datasamples),
                    Count);
          break;
        case 'd':
          Into.Fold(R.starttime, R.samprate, static_cast<const double*>(Decoded->datasamples),
                    Count);
          break;
        // Other sample types are neither folded nor counted; continue here goes on with the while
        // loop.
        default: continue;
      }
      ++Folded;
    }
  }
  return Folded;
}

}  // namespace viewer
