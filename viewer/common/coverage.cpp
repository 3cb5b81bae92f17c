/*
 * Keeps a stream's merged segments sorted and disjoint, and records overlaps as Add finds them.
 * Most records take the fast path onto the last segment. Others are placed with a binary search
 * and merged with their neighbours. Gaps and sorted overlaps are derived only when asked for.
 */
#include "common/coverage.h"

#include <algorithm>

namespace viewer {

void Coverage::Add(Interval Span, Instant Tolerance) {
  // A reversed span counts as zero length at its start.
  if (Span.End < Span.Start) Span.End = Span.Start;
  // A record that continues the one before it continues that one's overlap.
  const bool Continues =
      Added_ && Span.Start >= LastEnd_ - Tolerance && Span.Start <= LastEnd_ + Tolerance;
  // Only a record that continues a record that overlapped may lengthen that overlap, so a run of
  // records read again stays one overlap.
  const bool ExtendOverlap = Continues && LastOverlapped_;
  Added_ = true;
  LastEnd_ = Span.End;
  LastOverlapped_ = false;
  // The usual case: the record continues the latest segment, or follows it
  // after a gap.
  if (!Segments_.empty() && Span.Start >= Segments_.back().End - Tolerance) {
    Interval& Last = Segments_.back();
    if (Span.Start <= Last.End + Tolerance) {
      Last.Start = std::min(Last.Start, Span.Start);
      Last.End = std::max(Last.End, Span.End);
    } else
      Segments_.push_back(Span);
    return;
  }
  // Elsewhere: every segment that the record overlaps or touches (within
  // the tolerance) is merged with it into one.
  const auto First =
      std::lower_bound(Segments_.begin(), Segments_.end(), Span.Start - Tolerance,
                       [](const Interval& Segment, Instant T) { return Segment.End < T; });
  auto Past = First;
  Interval Merged = Span;
  for (; Past != Segments_.end() && Past->Start <= Span.End + Tolerance; ++Past) {
    const Interval Shared{std::max(Past->Start, Span.Start), std::min(Past->End, Span.End)};
    if (Shared.End - Shared.Start > Tolerance) {
      // Only the record's first shared part extends the previous overlap. With the previous
      // overlap [10,20], a continuing record overlapping [20,30] turns it into [10,30].
      if (ExtendOverlap && !LastOverlapped_)
        Overlaps_.back().End = std::max(Overlaps_.back().End, Shared.End);
      else
        Overlaps_.push_back(Shared);
      LastOverlapped_ = true;
    }
    Merged.Start = std::min(Merged.Start, Past->Start);
    Merged.End = std::max(Merged.End, Past->End);
  }
  // Erasing the merged run and inserting at the same place keeps the segments in order.
  const auto At = Segments_.erase(First, Past);
  Segments_.insert(At, Merged);
}

std::vector<Interval> Coverage::Overlaps() const {
  std::vector<Interval> Sorted = Overlaps_;
  std::stable_sort(Sorted.begin(), Sorted.end(),
                   [](const Interval& A, const Interval& B) { return A.Start < B.Start; });
  return Sorted;
}

std::vector<Interval> Coverage::Gaps() const {
  std::vector<Interval> Result;
  // Gaps run from one segment's end to the next one's start; fewer than two segments give none.
  for (std::size_t I = 1; I < Segments_.size(); ++I)
    Result.push_back({Segments_[I - 1].End, Segments_[I].Start});
  return Result;
}

std::vector<Interval> ClipTo(const std::vector<Interval>& Intervals, Interval Window) {
  std::vector<Interval> Result;
  for (const Interval& I : Intervals) {
    const Interval Part{std::max(I.Start, Window.Start), std::min(I.End, Window.End)};
    // Parts of zero or negative length are dropped.
    if (Part.End > Part.Start) Result.push_back(Part);
  }
  return Result;
}

}  // namespace viewer
