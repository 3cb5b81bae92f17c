/*
 * Builds the FDSN plain-text error reply. It holds a status line described by StatusText, the
 * reason, the usage address made of HostUrl and Service, the request URL, the time of answering
 * and the service version.
 */
#include "msd_serve/error_document.h"

#include <ctime>

#include "common/instant.h"

namespace viewer {

const char* StatusText(unsigned Status) {
  switch (Status) {
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Request Entity Too Large";
    case 414: return "Request-URI Too Long";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    // Any status not listed is described as just Error.
    default: return "Error";
  }
}

Reply ErrorReply(unsigned Status, const std::string& Reason, const ServiceRequest& Request,
                 const std::string& Service, const std::string& Version,
                 const std::string& HostUrl) {
  // The request echoed as it came, every byte that is not printable ASCII
  // replaced, so that the document is plain text whatever was sent.
  std::string Echo = Request.Url;
  for (char& C : Echo)
    if (C < 0x20 || C >= 0x7f) C = '?';
  // Seconds since the epoch are made into microseconds for IsoTimeText.
  const Instant Now = static_cast<Instant>(std::time(nullptr)) * kMicrosPerSecond;
  Reply R;
  R.Status = Status;
  R.Body = "Error " + std::to_string(Status) + ": " + StatusText(Status) + "\n\n" + Reason +
           "\n\nUsage details are available from " + HostUrl + Service + "\n\nRequest:\n" + Echo +
           "\n\nRequest Submitted:\n" + IsoTimeText(Now) + "\n\nService version:\n" + Version +
           "\n";
  return R;
}

}  // namespace viewer
