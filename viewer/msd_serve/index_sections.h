// What the archive's time series index says of the streams asked for: a
// thin adapter over the index library's reader, the one reader of the
// index in the project. Each section is the records of one stream and
// quality lying back to back in a day file, with the continuous spans
// they cover.
#pragma once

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
  Instant Updated = 0;  // when the index last changed the section
};

struct IndexAnswer {
  std::vector<IndexSection> Sections;
  // Why the index cannot be read (missing, damaged, another schema); empty
  // when it was read.
  std::string Problem;
};

// The sections of streams that a selection chooses, with spans that reach
// into its window (not clipped), read from the index Index (a SQLite file
// or a postgresql:// address).
IndexAnswer ReadIndexSections(const std::string& Index, const std::vector<Selection>& Chosen);

}  // namespace viewer
