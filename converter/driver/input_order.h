// The order in which a run into an archive converts its inputs: by the time
// of each one's first data block, the earliest first, as the digitiser
// recorded them, whatever order the names came in (a folder's listing
// order, a shell's sorting, parallel jobs). The records of a day file then
// reach it in time order, which the archive takes at the least cost.
#pragma once

#include <vector>

#include "driver/command_line.h"

namespace drumlin {

// Sorts Inputs by the start of the first usable data block among the first
// blocks of each; inputs of equal start, and those where none is found (no
// regular file, an unreadable or empty one), keep their order, the latter
// after all others.
void OrderByRecordingTime(std::vector<CommandLine::Input>& Inputs);

}  // namespace drumlin
