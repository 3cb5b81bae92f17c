// fdsnws-dataselect 1.1: the records of the streams and windows asked for,
// by GET (query parameters) or POST (a selection list), as miniSEED: whole
// records of the archive's day files, unchanged, each once, stream after
// stream in time order (record_runs.h); streamed as they are found, and an
// answer of one run of one day file sent by the kernel from the page cache.
#pragma once

#include "msd_serve/service_request.h"

namespace viewer {

inline constexpr const char* kDataselectService = "/fdsnws/dataselect/1/";
inline constexpr const char* kDataselectVersion = "1.1.0";

// The reply to ".../query": the records, 204 or 404 (nodata) when none is
// found, 400 for a bad request, 413 when it asks for more day files than
// MostStreamDays.
Reply DataselectQuery(const ServiceRequest& Request, const ServiceSettings& Settings);

}  // namespace viewer
