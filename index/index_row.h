// One row of the time series index: a section of a file, the records of one
// stream and quality lying back to back, with the continuous spans of its
// samples and where each hour's first record lies in the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "index/index_text.h"

namespace tsindex {

struct IndexRow {
  std::string Network, Station, Location, Channel;
  std::string Quality;  // the records' quality code: "D", "R", "Q", "M"
  Instant Start = 0;    // the first sample of the section
  Instant End = 0;      // its last sample (not one period after it)
  double SampleRate = 0;
  std::string FileName;  // relative to the archive's folder
  int64_t ByteOffset = 0;
  int64_t Bytes = 0;
  std::string Hash;  // MD5 of the section's bytes, in hex
  // The first record of the section, then the first record starting in
  // each later hour.
  std::vector<TimeIndexEntry> TimeIndex;
  // Continuous segments, each from its first sample to its last: a gap or
  // an overlap beyond half a sample period ends one.
  std::vector<Interval> TimeSpans;
  Instant FileModTime = 0;  // the file's modification time when it was read
  Instant Updated = 0;      // when the row was written
  Instant Scanned = 0;      // when the file was read

  // "XX.DM01..HHZ".
  std::string StreamId() const { return Network + '.' + Station + '.' + Location + '.' + Channel; }
};

}  // namespace tsindex
