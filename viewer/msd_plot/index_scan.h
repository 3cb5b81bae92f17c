// The first pass of an availability chart answered from the archive's time
// series index alone, without reading a day file: the streams, their
// segments, gaps and overlaps from the rows' continuous spans. Taken where
// the archive has an index that is up to date for the day files of the
// chart (all of them, or with --sds those of the window).
#pragma once

#include <optional>
#include <string>

#include "common/data_choice.h"
#include "msd_plot/data_scan.h"

namespace viewer {

// The scan of the archive Archive (the one folder named, or --sds) from
// its index; nothing where it has none, or where the index is out of date
// or cannot be read, which Note then tells (empty when there is no index).
// Records are not counted (RecordsInWindow holds the rows); samples are
// counted from the spans.
std::optional<Scan> ScanFromIndex(const DataChoice& Choice, std::string& Note);

// The archive of the choice whose index can answer: --sds DIR, or the one
// folder named when it holds an index file; empty when there is none.
std::string IndexedArchive(const DataChoice& Choice);

}  // namespace viewer
