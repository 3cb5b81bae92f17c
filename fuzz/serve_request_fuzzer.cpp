// Coverage-guided fuzzing of msd_serve's requests: any text as a request
// ("GET" or "POST", a path, its query's parameters, a POST body) answered
// as the server answers it, over an archive and an index that are not
// there. Every answer must be a status of the services, and every error
// an FDSN error document.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "msd_serve/site.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
  // Line 1: the method; line 2: the path and query; the rest: the body.
  const std::size_t First = Text.find('\n');
  const std::size_t Second = First == std::string_view::npos ? First : Text.find('\n', First + 1);
  viewer::ServiceRequest Request;
  Request.Method = std::string(Text.substr(0, First));
  const std::string_view Target =
      First == std::string_view::npos ? "" : Text.substr(First + 1, Second - First - 1);
  if (Second != std::string_view::npos) Request.Body = std::string(Text.substr(Second + 1));
  const std::size_t Mark = Target.find('?');
  Request.Path = std::string(Target.substr(0, Mark));
  Request.Url = std::string(Target);
  if (Mark != std::string_view::npos) {
    std::string_view Query = Target.substr(Mark + 1);
    while (!Query.empty()) {
      const std::size_t And = Query.find('&');
      const std::string_view Pair = Query.substr(0, And);
      const std::size_t Equals = Pair.find('=');
      Request.Query.emplace_back(
          std::string(Pair.substr(0, Equals)),
          Equals == std::string_view::npos ? std::string() : std::string(Pair.substr(Equals + 1)));
      Query = And == std::string_view::npos ? std::string_view() : Query.substr(And + 1);
    }
  }
  viewer::ServiceSettings Settings;
  Settings.Archive = "/nonexistent/sds";
  Settings.Index = "/nonexistent/sds/timeseries.sqlite";
  Settings.HostUrl = "http://127.0.0.1:8080";
  Settings.MostStreamDays = 100;
  const viewer::Reply Reply = viewer::AnswerRequest(Request, Settings);
  static const std::set<unsigned> kStatuses = {200, 204, 400, 404, 405, 413, 503};
  if (!kStatuses.count(Reply.Status)) std::abort();
  if (Reply.Status >= 400 &&
      !Reply.Body.starts_with("Error " + std::to_string(Reply.Status) + ": "))
    std::abort();
  return 0;
}
