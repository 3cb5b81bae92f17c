// Where a stream has data: the spans of its records merged into segments,
// with the gaps between them and the overlaps where records cover the same
// time twice. Records may come in any order (files named out of order, an
// archive's days); memory grows with the number of gaps and overlaps, not
// with the records.
#pragma once

#include <vector>

#include "common/instant.h"

namespace viewer {

class Coverage {
 public:
  // Adds a record's span. Tolerance (half a sample period) is how far a
  // record may start from the end of the data before it, either way, and
  // still continue it: further after is a gap, further before an overlap.
  void Add(Interval Span, Instant Tolerance);

  // The segments, in time order, each separated from the next by a gap.
  const std::vector<Interval>& Segments() const { return Segments_; }
  // The gaps between the segments, in time order.
  std::vector<Interval> Gaps() const;
  // Time covered again, in the order of its start: one overlap for every
  // record that covers data already there, joined with the overlap of the
  // record before it when it continues that record (a run of records read
  // again is one overlap). Two digitisers with the same codes give one
  // overlap per record, not one in all.
  std::vector<Interval> Overlaps() const;

 private:
  std::vector<Interval> Segments_;
  std::vector<Interval> Overlaps_;  // in the order found
  Instant LastEnd_ = 0;             // of the record added last
  bool Added_ = false;
  bool LastOverlapped_ = false;  // the record added last covered data again
};

// The parts of Intervals that lie in the window [Start, End).
std::vector<Interval> ClipTo(const std::vector<Interval>& Intervals, Interval Window);

}  // namespace viewer
