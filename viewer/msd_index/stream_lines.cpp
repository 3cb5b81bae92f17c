/*
 * Builds the --streams lines from an index reader in two stages. One walk over the stream extents
 * merges consecutive extents of the same stream into a line with its earliest and latest instant.
 * For each line kept, a second query over the rows of its last day then counts the gaps. Age and
 * the gap window both run to one sample period past the latest sample, using the period of the
 * extent that holds it.
 */
#include "msd_index/stream_lines.h"

#include <algorithm>
#include <cmath>

#include "common/coverage.h"

namespace viewer {

namespace {

constexpr Instant kDay = 86400 * kMicrosPerSecond;

Instant PeriodOf(double Rate) {
  // Sample period in microseconds, rounded: rate 100 gives 10000, and a rate of zero or less gives
  // 0.
  return Rate > 0 ? static_cast<Instant>(std::llround(1e6 / Rate)) : 0;
}

}  // namespace

std::string StreamLine::Text() const {
  return Id + " " + IsoTimeText(Earliest) + " " + IsoTimeText(Latest) + " age " +
         (Age > 0 ? DurationText(Age) : "0 s") + " gaps " + std::to_string(Gaps);
}

std::vector<StreamLine> StreamLines(tsindex::IndexReader& Reader,
                                    const std::vector<StreamPattern>& Chosen, Instant Now,
                                    std::optional<Instant> OlderThan) {
  std::vector<StreamLine> Lines;
  std::vector<Instant> Periods;
  tsindex::Selection All;
  All.Streams = Chosen;
  Reader.Extents(All, [&](const tsindex::StreamExtent& E) {
    const Instant Period = PeriodOf(E.SampleRate);
    // Only the last line is compared, so extents of one stream must arrive next to each other to
    // merge into a single line.
    if (Lines.empty() || Lines.back().Id != E.StreamId()) {
      Lines.push_back({E.StreamId(), E.Earliest, E.Latest, 0, 0});
      Periods.push_back(Period);
    }
    StreamLine& Line = Lines.back();
    Line.Earliest = std::min(Line.Earliest, E.Earliest);
    // Using >= means that among extents ending together, the period of the one seen last is used.
    if (E.Latest >= Line.Latest) {
      Line.Latest = E.Latest;
      Periods.back() = Period;
    }
    return true;
  });
  std::vector<StreamLine> Kept;
  for (std::size_t I = 0; I < Lines.size(); ++I) {
    StreamLine& Line = Lines[I];
    // Example: latest sample at 12:00:00.000 at 100 Hz and Now 12:00:01.010 give an age of 1.000
    // s.
    Line.Age = Now - (Line.Latest + Periods[I]);
    // A line whose age equals OlderThan is dropped, so only strictly older streams stay.
    if (OlderThan && Line.Age <= *OlderThan) continue;
    // The gaps of the last day of data, from the spans of its rows.
    tsindex::Selection Day;
    Day.Streams.push_back(*StreamPattern::Parse(Line.Id));
    const Interval Window{Line.Latest + Periods[I] - kDay, Line.Latest + Periods[I]};
    Day.Window = Window;
    Coverage Covered;
    std::vector<std::pair<Interval, Instant>> Spans;
    Reader.Rows(Day, [&](const tsindex::IndexRow& Row) {
      const Instant Period = PeriodOf(Row.SampleRate);
      for (const Interval& Span : Row.TimeSpans)
        Spans.push_back({{Span.Start, Span.End + Period}, Period});
      return true;
    });
    std::sort(Spans.begin(), Spans.end(),
              [](const auto& A, const auto& B) { return A.first.Start < B.first.Start; });
    for (const auto& [Span, Period] : Spans) Covered.Add(Span, Period / 2);
    for (const Interval& Gap : Covered.Gaps())
      if (Reaches(Gap, Window)) ++Line.Gaps;
    Kept.push_back(Line);
  }
  return Kept;
}

}  // namespace viewer
