/*
 * Answers a dataselect query. It parses the GET query or POST body and checks the nodata, format,
 * quality, minimumlength and longestonly options, building a RecordFilter. It gathers the day
 * files of every selection and hands them to RecordRuns. When there is only one run, the reply
 * names it as a FileRange; with two or more, a RunsSource owns the RecordRuns and reads each run
 * with pread as the client takes bytes. Every refusal goes through ErrorReply with the service's
 * name and version.
 */
#include "msd_serve/dataselect_service.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>

#include "common/sds_day_files.h"
#include "msd_serve/error_document.h"

namespace viewer {

namespace {

// Only these names pass TakeOther beside the selection parameters; any other name is refused as
// unknown.
const KnownParameters kKnown = {
    {"quality"}, {"minimumlength"}, {"longestonly"}, {"nodata"}, {"format"}};

// The records of the runs, read from the page cache as the client takes
// them.
class RunsSource : public ByteSource {
 public:
  // First and Second were already taken from Runs by DataselectQuery, so both are sent before Runs
  // is asked for more.
  RunsSource(std::unique_ptr<RecordRuns> Runs, RecordRun First, RecordRun Second)
      : Runs_(std::move(Runs)), Current_(std::move(First)), Waiting_(std::move(Second)) {}

  // Copies up to Room bytes, moving to Waiting_ and then to Runs_->Next each time the current run
  // is used up. It returns the bytes copied, 0 once every run is sent, or -1 when a read fails or
  // finds nothing. With Room 65536 and 1000 bytes left of the current run, one call reads those
  // 1000 bytes and then 64536 bytes of the next run.
  int64_t Fill(char* Into, std::size_t Room) override {
    std::size_t Filled = 0;
    while (Filled < Room) {
      if (Current_.Length == 0) {
        if (Waiting_) {
          Current_ = std::move(*Waiting_);
          Waiting_.reset();
        } else if (!Runs_->Next(Current_)) {
          break;
        }
      }
      const auto Want = static_cast<std::size_t>(
          std::min<int64_t>(Current_.Length, static_cast<int64_t>(Room - Filled)));
      const ssize_t Got = ::pread(Current_.File->Fd(), Into + Filled, Want, Current_.Offset);
      // An interrupted read is tried again from the same offset.
      if (Got < 0 && errno == EINTR) continue;
      // A day file cut short since it was opened (not by DRUMLIN, which
      // only ever replaces or grows one): the answer stops torn.
      if (Got <= 0) return -1;
      Filled += static_cast<std::size_t>(Got);
      // Offset and Length move by what was read, so a short read is taken up from where it
      // stopped.
      Current_.Offset += Got;
      Current_.Length -= Got;
    }
    Sent += static_cast<int64_t>(Filled);
    return static_cast<int64_t>(Filled);
  }

 private:
  std::unique_ptr<RecordRuns> Runs_;
  RecordRun Current_;
  std::optional<RecordRun> Waiting_;
};

std::string FileNameTime() {
  const std::time_t Now = std::time(nullptr);
  std::tm Utc{};
  gmtime_r(&Now, &Utc);
  char Text[32];
  std::strftime(Text, sizeof Text, "%Y-%m-%dT%H:%M:%SZ", &Utc);
  return Text;
}

}  // namespace

Reply DataselectQuery(const ServiceRequest& Request, const ServiceSettings& Settings) {
  const auto Fail = [&](unsigned Status, const std::string& Reason) {
    return ErrorReply(Status, Reason, Request, kDataselectService, kDataselectVersion,
                      Settings.HostUrl);
  };
  // POST bodies are parsed as selection lines and GET as query parameters; BothEnds makes both
  // times required.
  const ParsedRequest Parsed = Request.Method == "POST"
                                   ? ParsePostBody(Request.Body, kKnown, WindowRule::BothEnds)
                                   : ParseQuery(Request.Query, kKnown, WindowRule::BothEnds);
  if (!Parsed.Problem.empty()) return Fail(400, Parsed.Problem);

  unsigned NoData = 204;
  if (const auto V = Parsed.Value("nodata")) {
    if (*V != "204" && *V != "404") return Fail(400, "nodata is 204 or 404");
    NoData = *V == "404" ? 404 : 204;
  }
  if (const auto V = Parsed.Value("format"); V && *V != "miniseed")
    return Fail(400, "format: only miniseed is served");
  RecordFilter Filter;
  if (const auto V = Parsed.Value("quality")) {
    // Quality must be one letter of D, R, Q, M, B or *; B and * set no quality on the filter.
    if (V->size() != 1 || std::string("DRQMB*").find((*V)[0]) == std::string::npos)
      return Fail(400, "quality is D, R, Q, M or B");
    if (*V != "B" && *V != "*") Filter.Quality = (*V)[0];
  }
  if (const auto V = Parsed.Value("minimumlength")) {
    char* End = nullptr;
    const double Seconds = std::strtod(V->c_str(), &End);
    // Refuses empty text, trailing characters, negatives, NaN (which fails Seconds >= 0) and more
    // than 1e9 seconds.
    if (V->empty() || End != V->c_str() + V->size() || !(Seconds >= 0) || Seconds > 1e9)
      return Fail(400, "minimumlength is a number of seconds");
    // Seconds become microseconds: 2.5 gives 2500000.
    Filter.MinimumLength = static_cast<Instant>(std::llround(Seconds * 1e6));
  }
  if (const auto V = Parsed.Value("longestonly")) {
    if (*V != "true" && *V != "false") return Fail(400, "longestonly is true or false");
    Filter.LongestOnly = *V == "true";
  }

  // The day files of every selection, each once with every window and
  // pattern asked of it.
  std::map<std::string, DayFileChoice> Chosen;
  // Chosen is keyed by path, so a day file reached by two selections is one entry holding both
  // patterns and both windows.
  for (const Selection& S : Parsed.Selections) {
    DayFileSearch How;
    How.ListEveryFolder = true;
    How.MostFiles = Settings.MostStreamDays;
    const DayFiles Found = FindDayFiles(Settings.Archive, {S.Stream}, S.Window, How);
    for (const auto& [Folder, Reason] : Found.Problems)
      std::fprintf(stderr, "msd_serve: %s: %s\n", Folder.c_str(), Reason.c_str());
    for (const std::string& Path : Found.Files) {
      DayFileChoice& C = Chosen[Path];
      if (C.Path.empty()) {
        C.Path = Path;
        // A file whose name does not parse is dropped, and nothing is added for this selection.
        if (!ParseDayFileName(Path.substr(Path.rfind('/') + 1), C.Stream, C.Day)) {
          Chosen.erase(Path);
          continue;
        }
      }
      C.Patterns.push_back(S.Stream);
      C.Windows.push_back(S.Window);
    }
    // Checked after every selection, so a request stops as soon as its files pass MostStreamDays.
    if (Found.TooMany || Chosen.size() > Settings.MostStreamDays)
      return Fail(413, "the request asks for more than " + std::to_string(Settings.MostStreamDays) +
                           " day files (streams times days): ask for fewer streams or days");
  }
  const auto Nothing = [&] {
    return Fail(NoData,
                "no data: no record of the streams asked for holds a sample in the "
                "windows asked for");
  };
  if (Chosen.empty()) return Nothing();
  std::vector<DayFileChoice> Files;
  Files.reserve(Chosen.size());
  for (auto& [Path, Choice] : Chosen) Files.push_back(std::move(Choice));
  auto Runs = std::make_unique<RecordRuns>(
      std::move(Files), Filter, [](const std::string& Path, const std::string& Reason) {
        std::fprintf(stderr, "msd_serve: %s: %s\n", Path.c_str(), Reason.c_str());
      });

  RecordRun First, Second;
  // Files may be found yet every record filtered out; that is nodata too.
  if (!Runs->Next(First)) return Nothing();
  Reply R;
  R.ContentType = "application/vnd.fdsn.mseed";
  R.Headers.emplace_back("Content-Disposition",
                         "attachment; filename=\"fdsnws-dataselect_" + FileNameTime() + ".mseed\"");
  // A single run is sent straight from its file; otherwise the stream resumes with First and
  // Second already taken.
  if (!Runs->Next(Second))
    R.FileRange = std::move(First);
  else
    R.Stream = std::make_unique<RunsSource>(std::move(Runs), std::move(First), std::move(Second));
  return R;
}

}  // namespace viewer
