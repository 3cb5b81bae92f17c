// The records msd_cut takes: every record of the chosen streams that holds
// a sample inside the window, unchanged, each once (records of identical
// bytes once), sorted by stream and start time.
#pragma once

#include <libmseed.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/data_choice.h"
#include "common/record_reader.h"
#include "common/sample_times.h"

namespace viewer {

struct CutRecord {
  std::string Stream;  // NET.STA.LOC.CHA
  Interval Span;       // from the first sample to one period after the last
  double Rate = 0;
  int64_t Samples = 0;
  std::string Bytes;  // the record as it was read
};

std::vector<CutRecord> CutRecords(const std::vector<FileToRead>& Files,
                                  const std::vector<StreamPattern>& Chosen, Interval Window,
                                  const ProblemReport& Report);

}  // namespace viewer
