// What the server answers at each path: the landing page at /, the
// dataselect and availability services under /fdsnws/, each with its
// version and description; 404 elsewhere. No path of a request ever names
// a file: the page's files are built into the program.
#pragma once

#include "msd_serve/service_request.h"

namespace viewer {

Reply AnswerRequest(const ServiceRequest& Request, const ServiceSettings& Settings);

}  // namespace viewer
