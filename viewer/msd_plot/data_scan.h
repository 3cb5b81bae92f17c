// Reading the files in two passes. The first reads record headers only:
// which streams there are (sorted by their codes), where each has data
// (gaps, overlaps) and the span of it all. The second decodes the samples
// of the records that reach into the window and folds them into each
// stream's envelope. Neither pass keeps samples.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/coverage.h"
#include "common/data_choice.h"
#include "common/instant.h"
#include "common/record_reader.h"
#include "msd_plot/envelope.h"

namespace viewer {

struct StreamData {
  std::string Id;  // NET.STA.LOC.CHA
  Coverage Covered;
  Interval Span;  // from the first sample to the end of the last record
  int64_t Records = 0;
  int64_t Samples = 0;
  // Records and their samples reaching into the window of the first pass.
  int64_t RecordsInWindow = 0;
  int64_t SamplesInWindow = 0;
};

// A file read in the first pass, from where to where.
struct ReadFile {
  FileToRead File;
  int64_t End = 0;  // the byte after the last record read
};

struct Scan {
  std::vector<StreamData> Streams;  // sorted by network, station, location, channel
  std::vector<ReadFile> Files;
  std::optional<Interval> Span;  // of all data records
};

// The first pass over the records of the chosen streams. Window (when
// known beforehand) selects the records counted in RecordsInWindow and
// SamplesInWindow; without it all count.
Scan ScanHeaders(const std::vector<FileToRead>& Files, const std::vector<StreamPattern>& Chosen,
                 std::optional<Interval> Window, const ProblemReport& Report);

// The second pass: the samples of every record of Scan's files that reaches
// into the envelopes' window, folded into the envelope of its stream
// (Envelopes[i] belongs to Scan.Streams[i]). Returns the records folded.
int64_t FoldSamples(const Scan& Read, std::vector<Envelope>& Envelopes,
                    const ProblemReport& Report);

}  // namespace viewer
