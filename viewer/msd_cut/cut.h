// msd_cut's work once its command line is read: read the chosen files,
// take the window's records, write them into the output whole or not at
// all, and tell each stream's records, samples, span and gaps.
#pragma once

#include "msd_cut/options.h"

namespace viewer {

// The exit status: 0, or 1 when a file could not be read whole, nothing
// was selected or the output could not be written.
int RunCut(const CutOptions& O);

}  // namespace viewer
