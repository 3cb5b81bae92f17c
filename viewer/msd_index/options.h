// The command line of msd_index: which archive, which index, and what to do
// with it (bring it up to date, make it anew, check it, or list its
// streams).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/stream_pattern.h"

namespace viewer {

struct IndexOptions {
  enum class Task { Update, Rebuild, Check, Streams } What = Task::Update;
  std::string Archive;                 // the archive's folder
  std::string Index;                   // --index; empty: Archive's timeseries.sqlite
  std::vector<StreamPattern> Streams;  // --select, for --streams
  std::optional<double> OlderMinutes;  // --older MIN
  bool Quiet = false;                  // no progress line
};

struct ParsedIndex {
  enum { Run, Help, Version, UsageError } What = Run;
  IndexOptions Chosen;
  std::string Problem;
};

ParsedIndex ParseIndexArguments(const std::vector<std::string>& Arguments);
std::string IndexUsageText();

}  // namespace viewer
