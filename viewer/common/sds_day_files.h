// The day files of an SDS archive that can hold records of the chosen
// streams in a window: DIR/YEAR/NET/STA/CHA.D/NET.STA.LOC.CHA.D.YEAR.DOY for
// every day from the day before the window's start (a record that crosses
// midnight is in the file of the day it starts) to the day of its end.
// They are found by their names: a code without wildcards is looked up
// directly, one with wildcards by listing the folder of that level, so that
// the cost follows the streams chosen and the window's days, not the
// archive's size.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/instant.h"
#include "common/stream_pattern.h"

namespace viewer {

struct DayFiles {
  std::vector<std::string> Files;  // sorted by path, each once
  // Folders of the archive that could not be listed, each with the reason.
  std::vector<std::pair<std::string, std::string>> Problems;
  // More day files than DayFileSearch::MostFiles were found: Files holds
  // only some of them.
  bool TooMany = false;
};

// How the day files are looked for.
struct DayFileSearch {
  // Every level's folder listed and its names matched, also for codes
  // without wildcards, so that no code of a request is ever made into a
  // path (a server's choice; the viewers look codes up by name).
  bool ListEveryFolder = false;
  // The search stops once it has found more day files than this (0: no
  // limit), so that a request for too much costs little.
  std::size_t MostFiles = 0;
};

// No patterns choose every stream.
DayFiles FindDayFiles(const std::string& Archive, const std::vector<StreamPattern>& Chosen,
                      Interval Window, const DayFileSearch& How = {});

// The day file's name for a stream's day: "XX.DM01..HHZ.D.2024.122".
std::string DayFileName(const std::string& Network, const std::string& Station,
                        const std::string& Location, const std::string& Channel, int64_t Year,
                        int DayOfYear);

}  // namespace viewer
