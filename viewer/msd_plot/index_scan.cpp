/*
 * Answers the first pass from the time series index instead of the day files. IndexedArchive
 * decides whether an index can serve the choice at all. ScanFromIndex then checks that no relevant
 * day file is stale, reads the index rows of the chosen streams and window, and builds the same
 * Scan the header pass would, with rows in place of records. An IndexError becomes a note and no
 * scan, and the Scan's Files list stays empty.
 */
#include "msd_plot/index_scan.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "common/sds_day_files.h"
#include "common/stream_codes.h"
#include "index/indexed_choice.h"

namespace viewer {

namespace {

Instant PeriodOf(double Rate) {
  return Rate > 0 ? static_cast<Instant>(std::llround(1e6 / Rate)) : 0;
}

// The samples of a span of first sample Span.Start and last Span.End that
// lie in Window.
int64_t SamplesIn(Interval Span, Instant Period, Interval Window) {
  // With no period (no rate), no samples are counted.
  if (Period <= 0) return 0;
  // Span holds the first and last sample instants, so both ends count: 0 to 30000 at period 10000
  // gives 4.
  const int64_t Count = (Span.End - Span.Start) / Period + 1;
  int64_t First = 0, Last = Count - 1;
  // First is the first sample at or after Window.Start, rounded up; Last is the last before the
  // exclusive Window.End. Example: span 0..30000, period 10000, window [5000, 25000) gives First 1
  // and Last min(3, 3 - 1) = 2, so 2 samples.
  if (Window.Start > Span.Start) First = (Window.Start - Span.Start + Period - 1) / Period;
  if (Window.End <= Span.End)
    Last = std::min(Last, (Window.End - Span.Start + Period - 1) / Period - 1);
  // A window lying beside the span gives a negative count, which is clamped to 0.
  return std::max<int64_t>(0, Last - First + 1);
}

bool HasIndexFile(const std::string& Folder) {
  struct stat Info;
  // Only the index file's existence is tested, not whether it can be opened.
  return ::stat(tsindex::IndexFileOf(Folder).c_str(), &Info) == 0;
}

}  // namespace

std::string IndexedArchive(const DataChoice& Choice) {
  // With --sds, the named archive is used only when it holds an index file.
  if (!Choice.Archive.empty()) return HasIndexFile(Choice.Archive) ? Choice.Archive : "";
  struct stat Info;
  // Without --sds, the index answers only for exactly one input that is a folder holding an index
  // file.
  if (Choice.Inputs.size() != 1 || ::stat(Choice.Inputs[0].c_str(), &Info) != 0 ||
      !S_ISDIR(Info.st_mode) || !HasIndexFile(Choice.Inputs[0]))
    return "";
  return Choice.Inputs[0];
}

std::optional<Scan> ScanFromIndex(const DataChoice& Choice, std::string& Note) {
  const std::string Archive = IndexedArchive(Choice);
  if (Archive.empty()) return std::nullopt;
  try {
    std::unique_ptr<tsindex::IndexReader> Reader = tsindex::IndexReader::Open(Archive);
    std::vector<std::string> Names;
    std::optional<Interval> Window;
    if (!Choice.Archive.empty()) {
      // With --sds, both --start and --end are expected to be set. Only the day files FindDayFiles
      // picks for that window are checked for staleness, and finding none gives no scan.
      Window = Interval{*Choice.Start, *Choice.End};
      for (const std::string& Path : FindDayFiles(Archive, Choice.Streams, *Window).Files)
        Names.push_back(tsindex::Relative(Archive, Path));
      if (Names.empty()) return std::nullopt;
    } else if (Choice.Start || Choice.End) {
      // A quarter of the int64 range stands for an open end while leaving room for the
      // subtractions and additions in SamplesIn.
      Window = Interval{Choice.Start.value_or(INT64_MIN / 4), Choice.End.value_or(INT64_MAX / 4)};
    }
    const std::vector<std::string> Stale = tsindex::StaleFiles(*Reader, Archive, Names);
    // Any stale day file rules out the index here; Note names the files, and the caller reads the
    // day files instead.
    if (!Stale.empty()) {
      Note = tsindex::StaleNote("msd_plot", Archive, Stale);
      return std::nullopt;
    }
    tsindex::Selection Chosen;
    Chosen.Streams = Choice.Streams;
    Chosen.Window = Window;
    Scan Result;
    std::unordered_map<std::string, std::size_t> At;
    Reader->Rows(
        Chosen,
        [&](const tsindex::IndexRow& Row) {
          const std::string Id = Row.StreamId();
          // As in the header pass, the map holds a stream's position until the sort below.
          const auto [Found, New] = At.try_emplace(Id, Result.Streams.size());
          if (New) {
            Result.Streams.emplace_back();
            Result.Streams.back().Id = Id;
          }
          StreamData& Stream = Result.Streams[Found->second];
          const Instant Period = PeriodOf(Row.SampleRate);
          // A row ends at its last sample, so one period is added to match the header pass's
          // spans.
          const Interval Whole{Row.Start, Row.End + Period};
          Stream.Span = Stream.Records == 0 ? Whole
                                            : Interval{std::min(Stream.Span.Start, Whole.Start),
                                                       std::max(Stream.Span.End, Whole.End)};
          ++Stream.Records;
          // Rows stand in for records here, so RecordsInWindow counts rows.
          if (!Window || Reaches(Whole, *Window)) ++Stream.RecordsInWindow;
          for (const Interval& Span : Row.TimeSpans) {
            Stream.Covered.Add({Span.Start, Span.End + Period}, Period / 2);
            // Total samples use an effectively unbounded window through the same counting.
            const int64_t Samples = SamplesIn(Span, Period, {INT64_MIN / 4, INT64_MAX / 4});
            Stream.Samples += Samples;
            Stream.SamplesInWindow += Window ? SamplesIn(Span, Period, *Window) : Samples;
          }
          Result.Span = Result.Span ? Interval{std::min(Result.Span->Start, Whole.Start),
                                               std::max(Result.Span->End, Whole.End)}
                                    : Whole;
          return true;
        },
        tsindex::IndexReader::RowParts::Coverage);
    std::sort(Result.Streams.begin(), Result.Streams.end(),
              [](const StreamData& A, const StreamData& B) { return StreamOrder(A.Id, B.Id); });
    return Result;
  } catch (const tsindex::IndexError& Error) {
    // Only IndexError is caught; the note tells that the day files will be read instead.
    Note = std::string("msd_plot: note: ") + Error.what() + "; reading the day files";
    return std::nullopt;
  }
}

}  // namespace viewer
