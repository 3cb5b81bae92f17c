/*
 * Routes each request by its path. A path under the dataselect or availability prefix is cut to
 * the rest after the prefix and answered by the query handler, a small index page, the version
 * line or the WADL. Any other path is looked up among the built-in page files. Method checks come
 * before the resource lookup, so a wrong method gets 405 even for a resource that does not exist.
 * Errors go through ErrorReply with the name and version of the service the path falls under.
 */
#include "msd_serve/site.h"

#include "msd_serve/availability_service.h"
#include "msd_serve/dataselect_service.h"
#include "msd_serve/error_document.h"
#include "msd_serve/landing_page.h"
#include "msd_serve/wadl.h"

namespace viewer {

namespace {

// Wraps a whole body with its content type; the rest of the Reply keeps its defaults, status 200
// and no stream or file range.
Reply Text(std::string Body, std::string ContentType = "text/plain; charset=utf-8") {
  Reply R;
  R.Body = std::move(Body);
  R.ContentType = std::move(ContentType);
  return R;
}

// A service's own folder: a few lines on what it offers.
Reply ServiceIndex(const std::string& Name, const std::string& Base, const std::string& Version,
                   const std::string& Resources) {
  // Links are Base followed by the resource name, so Base has to be the service's own prefix;
  // Name, Version and Resources go into the HTML as given.
  return Text("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + Name +
                  "</title></head><body><h1>" + Name + " " + Version + "</h1><p>Resources: " +
                  Resources + ", <a href=\"" + Base + "version\">version</a>, <a href=\"" + Base +
                  "application.wadl\">application.wadl</a>. The archive's streams and a form "
                  "that builds a request: <a href=\"/\">the front page</a>.</p></body></html>\n",
              "text/html; charset=utf-8");
}

}  // namespace

Reply AnswerRequest(const ServiceRequest& Request, const ServiceSettings& Settings) {
  const std::string& P = Request.Path;
  // HEAD is let through wherever GET is; Querying adds POST, which only the query resources take.
  const bool Reading = Request.Method == "GET" || Request.Method == "HEAD";
  const bool Querying = Reading || Request.Method == "POST";
  const auto Fail = [&](unsigned Status, const std::string& Reason, bool Availability) {
    return ErrorReply(Status, Reason, Request,
                      Availability ? kAvailabilityService : kDataselectService,
                      Availability ? kAvailabilityVersion : kDataselectVersion, Settings.HostUrl);
  };
  const std::string Dataselect = kDataselectService, Availability = kAvailabilityService;
  if (P.starts_with(Dataselect)) {
    const std::string Rest = P.substr(Dataselect.size());
    // Query is tested before the method check, so POST reaches DataselectQuery, while POST to
    // version, or DELETE to an unknown resource, gets 405 rather than 404.
    if (Rest == "query" && Querying) return DataselectQuery(Request, Settings);
    if (Rest == "query") return Fail(405, "query takes GET or POST", false);
    if (!Reading) return Fail(405, Rest + " takes GET", false);
    if (Rest.empty())
      return ServiceIndex("fdsnws-dataselect", Dataselect, kDataselectVersion,
                          "<a href=\"" + Dataselect + "query\">query</a>");
    if (Rest == "version") return Text(std::string(kDataselectVersion) + "\n");
    if (Rest == "application.wadl")
      return Text(DataselectWadl(Settings.HostUrl), "application/xml");
    return Fail(404, "no such resource: the service offers query, version and application.wadl",
                false);
  }
  if (P.starts_with(Availability)) {
    const std::string Rest = P.substr(Availability.size());
    // Extent and query share one handler, told apart by its last argument.
    if ((Rest == "query" || Rest == "extent") && Querying)
      return AvailabilityQuery(Request, Settings, Rest == "extent");
    if (Rest == "query" || Rest == "extent") return Fail(405, Rest + " takes GET or POST", true);
    if (!Reading) return Fail(405, Rest + " takes GET", true);
    if (Rest.empty())
      return ServiceIndex("fdsnws-availability", Availability, kAvailabilityVersion,
                          "<a href=\"" + Availability + "extent\">extent</a>, <a href=\"" +
                              Availability + "query\">query</a>");
    if (Rest == "version") return Text(std::string(kAvailabilityVersion) + "\n");
    if (Rest == "application.wadl")
      return Text(AvailabilityWadl(Settings.HostUrl), "application/xml");
    return Fail(404,
                "no such resource: the service offers extent, query, version and "
                "application.wadl",
                true);
  }
  // A page file is served only to GET or HEAD; any other method at such a path falls to the 404
  // below, not a 405, and the error names the dataselect service.
  if (const PageFile* File = FindPageFile(P); File && Reading)
    return Text(std::string(File->Content), std::string(File->ContentType));
  return Fail(404,
              "no such page: the services are under /fdsnws/dataselect/1/ and "
              "/fdsnws/availability/1/, the front page at /",
              false);
}

}  // namespace viewer
