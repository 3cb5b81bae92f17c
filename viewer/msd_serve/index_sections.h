// What the archive's time series index says of the streams asked for: a
// thin adapter over the index library's reader (index/index_reader.h), the
// one reader of the index in the project. A section is the records of one
// stream and quality lying back to back in a day file, with the continuous
// spans they cover, each from its first sample to its last; an extent is a
// stream's earliest and latest sample for one quality and sample rate.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/instant.h"
#include "msd_serve/fdsn_request.h"

namespace viewer {

struct IndexSection {
  std::string Network, Station, Location, Channel;
  std::string Quality;  // "D", "R", "Q", "M"
  double Rate = 0;      // samples per second
  std::vector<Interval> Spans;
  Instant Updated = 0;  // when the index last wrote the section
};

struct IndexExtent {
  std::string Network, Station, Location, Channel;
  std::string Quality;
  double Rate = 0;
  Interval Span;      // the first sample to the last
  int64_t Spans = 0;  // continuous spans, counted section by section
  Instant Updated = 0;
};

// What was read, or why the index cannot be read (missing, damaged, of
// another schema) in Problem.
template <typename T>
struct IndexAnswer {
  std::vector<T> Items;
  std::string Problem;
};

// The sections of the streams that each selection chooses, with spans that
// reach into its window (not clipped), of a quality in Qualities (empty:
// any), read from Index (an archive's folder, a SQLite file or a
// postgresql:// address).
IndexAnswer<IndexSection> ReadIndexSections(const std::string& Index,
                                            const std::vector<Selection>& Chosen,
                                            const std::string& Qualities);

// The extents of the streams that each selection chooses and that reach
// into its window (not clipped).
IndexAnswer<IndexExtent> ReadIndexExtents(const std::string& Index,
                                          const std::vector<Selection>& Chosen,
                                          const std::string& Qualities);

}  // namespace viewer
