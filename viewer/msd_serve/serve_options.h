// The command line of msd_serve: the archive, the address to listen on,
// the time series index, and every limit a client can push against.
#pragma once

#include <string>
#include <vector>

#include "msd_serve/http_server.h"
#include "msd_serve/service_request.h"

namespace viewer {

struct ServeOptions {
  std::string Listen = "127.0.0.1:8080";
  ServiceSettings Settings;
  ServerLimits Limits;
};

struct ParsedServe {
  enum { Run, Help, Version, UsageError } What = Run;
  ServeOptions Chosen;
  std::string Problem;  // for UsageError
};

ParsedServe ParseServeArguments(const std::vector<std::string>& Arguments);

std::string ServeUsageText();

}  // namespace viewer
