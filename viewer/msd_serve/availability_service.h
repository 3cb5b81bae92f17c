// fdsnws-availability 1.0: what the archive holds, answered from its time
// series index (never from a scan of the day files), so that it is exact
// after every DRUMLIN run and costs the same for any size of archive.
// "extent" gives each stream's earliest and latest data, "query" its
// continuous spans; both in the formats text, geocsv, json and request.
#pragma once

#include <string>
#include <vector>

#include "msd_serve/index_sections.h"
#include "msd_serve/service_request.h"

namespace viewer {

inline constexpr const char* kAvailabilityService = "/fdsnws/availability/1/";
inline constexpr const char* kAvailabilityVersion = "1.0.0";

// The reply to ".../extent" (Extent) or ".../query": 204 or 404 (nodata)
// when nothing is found, 400 for a bad request, 503 when the index cannot
// be read.
Reply AvailabilityQuery(const ServiceRequest& Request, const ServiceSettings& Settings,
                        bool Extent);

}  // namespace viewer
