// The command line of msd_cut: the output file, the window, the streams,
// and the files, folders or archive to take them from.
#pragma once

#include <string>
#include <vector>

#include "common/data_choice.h"

namespace viewer {

struct CutOptions {
  std::string Output;
  DataChoice Data;
};

struct ParsedCut {
  enum { Run, Help, Version, UsageError } What = Run;
  CutOptions Chosen;
  std::string Problem;  // for UsageError
};

ParsedCut ParseCutArguments(const std::vector<std::string>& Arguments);

std::string CutUsageText();

}  // namespace viewer
