// The error documents of the FDSN web services: a plain-text reply whose
// first line is "Error CODE: Description", then the reason, where usage is
// documented, the request as it came, when it came and the service's
// version.
#pragma once

#include <string>

#include "msd_serve/service_request.h"

namespace viewer {

// The reply of status Status (400, 404, 413, 414, 431, 503, ...) for the
// request, with Reason told; Service names the service's folder
// ("/fdsnws/dataselect/1/") and Version its version ("1.1.0").
Reply ErrorReply(unsigned Status, const std::string& Reason, const ServiceRequest& Request,
                 const std::string& Service, const std::string& Version,
                 const std::string& HostUrl);

// The description of a status: "Bad Request".
const char* StatusText(unsigned Status);

}  // namespace viewer
