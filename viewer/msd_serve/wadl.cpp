/*
 * Builds the WADL descriptions of the two services as XML text by concatenation. Param makes one
 * query parameter, and SelectionParams the code and window parameters both services share. Query
 * makes a resource offering GET with those parameters and POST with a text/plain selection list.
 * Document wraps the resources under a base URL together with the front-page, version and
 * application.wadl resources. DataselectWadl and AvailabilityWadl pick each service's parameters
 * and media types. Nothing is XML-escaped; every value besides the host URL is a literal given in
 * this file.
 */
#include "msd_serve/wadl.h"

namespace viewer {

namespace {

// A parameter, with its choices when it has a closed set of values.
std::string Param(const std::string& Name, const std::string& Type, bool Required = false,
                  const std::string& Default = "",
                  std::initializer_list<const char*> Options = {}) {
  // An empty Default leaves the attribute out, so an empty string cannot be announced as a
  // default. With no options the element closes itself; otherwise each option becomes a child, so
  // format with {"miniseed"} gives one <option value="miniseed"/> inside <param>.
  std::string Text = "          <param name=\"" + Name + "\" style=\"query\" type=\"" + Type +
                     "\" required=\"" + (Required ? "true" : "false") + "\"";
  if (!Default.empty()) Text += " default=\"" + Default + "\"";
  if (Options.size() == 0) return Text + "/>\n";
  Text += ">\n";
  for (const char* O : Options) Text += "            <option value=\"" + std::string(O) + "\"/>\n";
  return Text + "          </param>\n";
}

// The codes and the window, under their long and short names.
std::string SelectionParams() {
  std::string Text;
  // Each long and short name is its own optional parameter, with no default.
  for (const char* Name : {"starttime", "start", "endtime", "end"})
    Text += Param(Name, "xs:dateTime");
  for (const char* Name : {"network", "net", "station", "sta", "location", "loc", "channel", "cha"})
    Text += Param(Name, "xs:string");
  return Text;
}

std::string Errors() {
  // One response element lists every error status at once, all as plain text; both methods of both
  // services share it.
  return "        <response status=\"204 400 404 405 413 414 431 500 503\">\n"
         "          <representation mediaType=\"text/plain\"/>\n"
         "        </response>\n";
}

std::string Resource(const std::string& Path, const std::string& MediaType) {
  // This is a GET-only resource with a single 200 representation, for the pages that take no
  // parameters.
  return "    <resource path=\"" + Path +
         "\">\n"
         "      <method name=\"GET\">\n"
         "        <response status=\"200\">\n"
         "          <representation mediaType=\"" +
         MediaType +
         "\"/>\n"
         "        </response>\n"
         "      </method>\n"
         "    </resource>\n";
}

std::string Document(const std::string& Base, const std::string& Queries) {
  // Base is an absolute URL when HostUrl is set; with an empty HostUrl it begins at /fdsnws/.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<application xmlns=\"http://wadl.dev.java.net/2009/02\"\n"
         "             xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
         "  <resources base=\"" +
         Base + "\">\n" + Resource("/", "text/html") + Queries + Resource("version", "text/plain") +
         Resource("application.wadl", "application/xml") +
         "  </resources>\n"
         "</application>\n";
}

// A query resource, by GET with Params and by POST with a selection list.
std::string Query(const std::string& Path, const std::string& Params,
                  std::initializer_list<const char*> MediaTypes) {
  std::string Answers;
  // The same success representations are listed for GET and for POST.
  for (const char* M : MediaTypes)
    Answers += "          <representation mediaType=\"" + std::string(M) + "\"/>\n";
  return "    <resource path=\"" + Path +
         "\">\n"
         "      <method name=\"GET\">\n"
         "        <request>\n" +
         Params +
         "        </request>\n"
         "        <response status=\"200\">\n" +
         Answers + "        </response>\n" + Errors() +
         "      </method>\n"
         "      <method name=\"POST\">\n"
         "        <request>\n"
         "          <representation mediaType=\"text/plain\"/>\n"
         "        </request>\n"
         "        <response status=\"200\">\n" +
         Answers + "        </response>\n" + Errors() +
         "      </method>\n"
         "    </resource>\n";
}

}  // namespace

std::string DataselectWadl(const std::string& HostUrl) {
  // Quality defaults to B and nodata to 204; format offers miniseed only.
  const std::string Params = SelectionParams() +
                             Param("quality", "xs:string", false, "B", {"D", "R", "Q", "M", "B"}) +
                             Param("minimumlength", "xs:double", false, "0.0") +
                             Param("longestonly", "xs:boolean", false, "false") +
                             Param("format", "xs:string", false, "miniseed", {"miniseed"}) +
                             Param("nodata", "xs:int", false, "204", {"204", "404"});
  return Document(HostUrl + "/fdsnws/dataselect/1/",
                  Query("query", Params, {"application/vnd.fdsn.mseed"}));
}

std::string AvailabilityWadl(const std::string& HostUrl) {
  const std::string Common =
      SelectionParams() + Param("quality", "xs:string", false, "", {"D", "R", "Q", "M", "*"}) +
      Param("mergegaps", "xs:double") + Param("limit", "xs:int") +
      Param("orderby", "xs:string", false, "nslc_time_quality_samplerate",
            {"nslc_time_quality_samplerate", "latestupdate", "latestupdate_desc", "timespancount",
             "timespancount_desc"}) +
      Param("includerestricted", "xs:boolean", false, "false") +
      Param("format", "xs:string", false, "text", {"text", "geocsv", "json", "request"}) +
      Param("nodata", "xs:int", false, "204", {"204", "404"});
  // The merge parameter of extent lacks overlap, which only query offers, and only query takes
  // show.
  const std::string Extent =
      Common + Param("merge", "xs:string", false, "", {"samplerate", "quality"});
  const std::string Query =
      Common + Param("merge", "xs:string", false, "", {"samplerate", "quality", "overlap"}) +
      Param("show", "xs:string", false, "", {"latestupdate"});
  // Types is deduced as an initializer_list of C strings. The call writes viewer::Query to reach
  // the function, because the local string Query hides it.
  const auto Types = {"text/plain", "text/csv", "application/json"};
  return Document(HostUrl + "/fdsnws/availability/1/",
                  viewer::Query("extent", Extent, Types) + viewer::Query("query", Query, Types));
}

}  // namespace viewer
