// The services' descriptions (application.wadl): every resource and every
// parameter the server takes, with its type, so that a client such as
// ObsPy's FDSN client discovers what is supported.
#pragma once

#include <string>

namespace viewer {

// fdsnws-dataselect 1.1 at HostUrl + "/fdsnws/dataselect/1/".
std::string DataselectWadl(const std::string& HostUrl);

// fdsnws-availability 1.0 at HostUrl + "/fdsnws/availability/1/".
std::string AvailabilityWadl(const std::string& HostUrl);

}  // namespace viewer
