// The time series index that a run into an archive keeps: by default the
// archive folder's own timeseries.sqlite; with /index:postgresql://... a
// PostgreSQL database; with /index:none no index.
#pragma once

#include <memory>
#include <string>

#include "archive/archive_index.h"

namespace drumlin {

// The index of the run as the switches choose it, for the archive Folder;
// null with /index:none (or where DRUMLIN was built without the index).
// An index that cannot be opened is told at once on standard error, in
// one line naming it and what is wrong; the run archives all the same.
std::unique_ptr<ArchiveIndex> ChooseArchiveIndex(const std::string& Folder);

// Why the index of the run could not be kept, naming it; empty when it
// was (or there is none). Told by the run at its end, which then exits 1.
std::string IndexProblem(const ArchiveIndex* Index);

}  // namespace drumlin
