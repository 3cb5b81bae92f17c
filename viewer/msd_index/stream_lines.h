// The streams of an index at a glance, a line each: codes, earliest and
// latest sample, the age of the latest sample, and the gaps in the day up
// to its latest sample:
//   XX.DM01..HHZ 2024-05-01T00:00:00.000000 2024-05-02T11:59:59.990000 age 3 h 2 min gaps 1
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "index/index_reader.h"

namespace viewer {

struct StreamLine {
  std::string Id;
  Instant Earliest = 0, Latest = 0;
  Instant Age = 0;  // from one sample period after the latest sample to Now
  int64_t Gaps = 0;
  std::string Text() const;
};

// The lines of the streams chosen, by their codes; with OlderThan only those
// whose latest sample is older.
std::vector<StreamLine> StreamLines(tsindex::IndexReader& Reader,
                                    const std::vector<StreamPattern>& Chosen, Instant Now,
                                    std::optional<Instant> OlderThan);

}  // namespace viewer
