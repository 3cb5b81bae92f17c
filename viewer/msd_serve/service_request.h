// A request to the server and the reply a service makes of it, apart from
// the HTTP library: a reply is a status with headers and a body given
// whole, a stream of bytes filled as the client takes them, or one range
// of an open day file that the kernel sends from the page cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "msd_serve/fdsn_request.h"
#include "msd_serve/record_runs.h"

namespace viewer {

struct ServiceRequest {
  std::string Method;  // "GET", "POST", ...
  std::string Path;    // "/fdsnws/dataselect/1/query"
  Parameters Query;    // the query string's parameters, decoded
  std::string Body;    // of a POST
  std::string Url;     // the path and query as the client sent them
};

// Bytes of an answer made as the client takes them.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills up to Room bytes of Into; gives the count, 0 after the last
  // byte, or -1 when the answer cannot go on (the connection is then
  // closed, so that the client sees an answer cut short, never a wrong one).
  virtual int64_t Fill(char* Into, std::size_t Room) = 0;
  // The bytes handed out so far.
  int64_t Sent = 0;
};

struct Reply {
  unsigned Status = 200;
  std::string ContentType = "text/plain; charset=utf-8";
  std::vector<std::pair<std::string, std::string>> Headers;
  std::string Body;
  std::unique_ptr<ByteSource> Stream;  // when set, the body
  std::optional<RecordRun> FileRange;  // when set, the body
};

// Settings shared by every request.
struct ServiceSettings {
  std::string Archive;                 // the SDS archive's folder
  std::string Index;                   // the time series index; empty: none
  std::size_t MostStreamDays = 10000;  // day files one request may ask for
  std::string HostUrl;                 // "http://HOST:PORT", for usage references
};

}  // namespace viewer
