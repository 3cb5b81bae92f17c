// What msd_index does with its options; returns the exit status.
#pragma once

#include "msd_index/options.h"

namespace viewer {

int RunIndex(const IndexOptions& O);

}  // namespace viewer
