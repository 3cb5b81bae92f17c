/*
 * Answers availability queries and extent requests from the archive's index. Parameters are read
 * from a POST body or a query string and checked into Choices; a bad parameter gives status 400
 * and an unreadable index gives 503. Index sections or extents that match the selections are
 * clipped to their windows and gathered into a map of Rows keyed by stream codes, plus quality and
 * rate unless these are merged. A query's spans are then joined. Each row becomes one or more
 * Lines, which are ordered, cut to the limit and written as text, GeoCSV, JSON or request lines.
 * When no line is left, the reply carries the nodata status.
 */
#include "msd_serve/availability_service.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <set>
#include <tuple>

#include "msd_serve/error_document.h"

namespace viewer {

namespace {

// These are the parameter names this service accepts; they are handed to the request parsers.
const KnownParameters kKnown = {{"quality"},           {"merge"},  {"mergegaps"},
                                {"orderby"},           {"limit"},  {"show"},
                                {"includerestricted"}, {"format"}, {"nodata"}};

// The defaults hold when a parameter is absent.
struct Choices {
  std::string Quality;  // empty or "*": any
  bool MergeRate = false, MergeQuality = false, MergeOverlap = false;
  Instant MergeGaps = 0;
  std::string OrderBy = "nslc_time_quality_samplerate";
  std::size_t Limit = 0;  // 0: no limit
  bool ShowUpdated = false;
  std::string Format = "text";
  unsigned NoData = 204;
};

// What the rows are told apart by: the codes, and the quality and rate
// unless merged.
using Key = std::tuple<std::string, std::string, std::string, std::string, std::string, double>;

// There is one Row per Key in the map. Lines point into it, so the map must outlive them.
struct Row {
  Key Of;
  std::vector<Interval> Spans;  // joined, in time order; of an extent, its one span
  Instant Updated = 0;
  Instant Period = 0;  // one sample period (the shortest, where rates are merged)
  int64_t Count = 0;   // of an extent: its continuous spans
};

// One line of an answer: a stream's extent, or one of its spans.
struct Line {
  const Row* Of;
  Interval Span;
  int64_t Spans;  // of the row (extent)
};

std::string TimeText(Instant T) { return IsoTimeText(T) + "Z"; }

std::string RateText(double Rate) {
  char Text[32];
  std::snprintf(Text, sizeof Text, "%.6g", Rate);
  std::string Result = Text;
  if (Result.find_first_of(".e") == std::string::npos) Result += ".0";
  return Result;
}

std::string JsonString(const std::string& Text) {
  std::string Result = "\"";
  for (const char C : Text) {
    if (C == '"' || C == '\\') Result += '\\';
    if (static_cast<unsigned char>(C) < 0x20) {
      char Escaped[8];
      std::snprintf(Escaped, sizeof Escaped, "\\u%04x", C);
      Result += Escaped;
      continue;
    }
    Result += C;
  }
  return Result + "\"";
}

// Fills C from the parameters and returns the first problem found, or an empty text when all are
// valid. C may be partly filled when it returns a problem.
std::string Problem(const ParsedRequest& Parsed, Choices& C) {
  if (const auto V = Parsed.Value("quality")) {
    if (*V != "*" && (V->size() != 1 || std::string("DRQM").find((*V)[0]) == std::string::npos))
      return "quality is D, R, Q, M or *";
    // With "*", Quality stays empty, which the index reading takes as any quality.
    if (*V != "*") C.Quality = *V;
  }
  if (const auto V = Parsed.Value("merge")) {
    std::size_t From = 0;
    // The test uses <=, so an empty value or an empty item after a trailing comma is read as ""
    // and rejected. "quality,overlap" sets two flags.
    while (From <= V->size()) {
      const std::size_t Comma = std::min(V->find(',', From), V->size());
      const std::string Item = V->substr(From, Comma - From);
      if (Item == "samplerate")
        C.MergeRate = true;
      else if (Item == "quality")
        C.MergeQuality = true;
      else if (Item == "overlap")
        C.MergeOverlap = true;
      else
        return "merge is a comma list of samplerate, quality and overlap";
      From = Comma + 1;
    }
  }
  if (const auto V = Parsed.Value("mergegaps")) {
    char* End = nullptr;
    const double Seconds = std::strtod(V->c_str(), &End);
    // The whole text must be a number. The !(Seconds >= 0) test also rejects NaN. For example, 1.5
    // becomes 1500000 microseconds.
    if (V->empty() || End != V->c_str() + V->size() || !(Seconds >= 0) || Seconds > 1e9)
      return "mergegaps is a number of seconds";
    C.MergeGaps = static_cast<Instant>(std::llround(Seconds * 1e6));
  }
  if (const auto V = Parsed.Value("orderby")) {
    static const char* const kOrders[] = {"nslc_time_quality_samplerate", "latestupdate",
                                          "latestupdate_desc", "timespancount",
                                          "timespancount_desc"};
    if (std::find(std::begin(kOrders), std::end(kOrders), *V) == std::end(kOrders))
      return "orderby is nslc_time_quality_samplerate, latestupdate, latestupdate_desc, "
             "timespancount or timespancount_desc";
    C.OrderBy = *V;
  }
  if (const auto V = Parsed.Value("limit")) {
    // from_chars accepts no sign. Zero is rejected, because Limit 0 means no limit.
    const auto [End, Error] = std::from_chars(V->data(), V->data() + V->size(), C.Limit);
    if (Error != std::errc() || End != V->data() + V->size() || C.Limit == 0)
      return "limit is a whole number from 1 on";
  }
  if (const auto V = Parsed.Value("show")) {
    if (*V != "latestupdate") return "show is latestupdate";
    C.ShowUpdated = true;
  }
  if (const auto V = Parsed.Value("includerestricted"); V && *V != "true" && *V != "false")
    return "includerestricted is true or false";
  if (const auto V = Parsed.Value("format")) {
    if (*V != "text" && *V != "geocsv" && *V != "json" && *V != "request")
      return "format is text, geocsv, json or request";
    C.Format = *V;
  }
  if (const auto V = Parsed.Value("nodata")) {
    if (*V != "204" && *V != "404") return "nodata is 204 or 404";
    C.NoData = *V == "404" ? 404 : 204;
  }
  return "";
}

// The spans of each row in time order (each from its first sample to its
// last), joined where one continues the other (its first sample due one
// period after the other's last, within half a period, or within the gaps
// to merge) and, with merge=overlap, where they overlap.
void Join(Row& R, const Choices& C) {
  // Sorting and then removing equal spans drops the copies that arise when a section matches
  // several selections.
  std::sort(R.Spans.begin(), R.Spans.end(), [](Interval A, Interval B) {
    return std::tie(A.Start, A.End) < std::tie(B.Start, B.End);
  });
  R.Spans.erase(std::unique(R.Spans.begin(), R.Spans.end()), R.Spans.end());
  const Instant Half = R.Period / 2;
  std::vector<Interval> Joined;
  for (const Interval& S : R.Spans) {
    if (!Joined.empty()) {
      Interval& Last = Joined.back();
      const Instant Due = Last.End + R.Period;
      // For example, at 100 Hz Period is 10000 and Half is 5000. With Last.End at 1000000, Due is
      // 1010000, and a span starting from 1005000 up to 1015000 plus MergeGaps continues the last
      // one. A start before 1005000 is an overlap.
      const bool Continues = S.Start >= Due - Half && S.Start <= Due + Half + C.MergeGaps;
      const bool Overlaps = S.Start < Due - Half;
      // A span wholly inside the last one is always absorbed, whether or not overlaps are merged.
      if (Continues || (Overlaps && C.MergeOverlap) || S.End <= Last.End) {
        Last.End = std::max(Last.End, S.End);
        continue;
      }
    }
    Joined.push_back(S);
  }
  R.Spans = std::move(Joined);
}

// The names must stay in the same order as the fields TextLine writes, since each header labels
// TextLine's columns.
std::string Header(const Choices& C, bool Extent, char Separator) {
  std::vector<std::string> Names = {"Network", "Station", "Location", "Channel"};
  if (!C.MergeQuality) Names.push_back("Quality");
  if (!C.MergeRate) Names.push_back("SampleRate");
  Names.insert(Names.end(), {"Earliest", "Latest"});
  if (Extent || C.ShowUpdated) Names.push_back("Updated");
  if (Extent) Names.insert(Names.end(), {"TimeSpans", "Restriction"});
  std::string Text;
  for (const std::string& N : Names) Text += (Text.empty() ? "" : std::string(1, Separator)) + N;
  return Text;
}

std::string TextLine(const Line& L, const Choices& C, bool Extent, char Separator,
                     bool BlankAsDashes) {
  const auto& [Net, Sta, Loc, Cha, Quality, Rate] = L.Of->Of;
  // Text output writes an empty location as "--"; GeoCSV leaves it empty.
  std::vector<std::string> Fields = {Net, Sta, Loc.empty() && BlankAsDashes ? "--" : Loc, Cha};
  if (!C.MergeQuality) Fields.push_back(Quality);
  if (!C.MergeRate) Fields.push_back(RateText(Rate));
  Fields.insert(Fields.end(), {TimeText(L.Span.Start), TimeText(L.Span.End)});
  if (Extent || C.ShowUpdated) Fields.push_back(TimeText(L.Of->Updated));
  if (Extent) Fields.insert(Fields.end(), {std::to_string(L.Spans), "OPEN"});
  std::string Text;
  for (const std::string& F : Fields) Text += (Text.empty() ? "" : std::string(1, Separator)) + F;
  return Text + "\n";
}

std::string Json(const std::vector<Line>& Lines, const Choices& C, bool Extent) {
  const Instant Now = static_cast<Instant>(std::time(nullptr)) * kMicrosPerSecond;
  std::string Text = "{\n  \"created\": " + JsonString(TimeText(Now)) +
                     ",\n  \"version\": 1.0,\n  \"datasources\": [";
  // A query's lines of one row make one datasource with its spans.
  for (std::size_t I = 0; I < Lines.size();) {
    const Row& R = *Lines[I].Of;
    const auto& [Net, Sta, Loc, Cha, Quality, Rate] = R.Of;
    Text += std::string(I == 0 ? "" : ",") + "\n    {\"network\": " + JsonString(Net) +
            ", \"station\": " + JsonString(Sta) + ", \"location\": " + JsonString(Loc) +
            ", \"channel\": " + JsonString(Cha);
    if (!C.MergeQuality) Text += ", \"quality\": " + JsonString(Quality);
    if (!C.MergeRate) Text += ", \"samplerate\": " + RateText(Rate);
    if (Extent) {
      Text += ", \"earliest\": " + JsonString(TimeText(Lines[I].Span.Start)) +
              ", \"latest\": " + JsonString(TimeText(Lines[I].Span.End)) +
              ", \"updated\": " + JsonString(TimeText(R.Updated)) +
              ", \"timespans\": " + std::to_string(Lines[I].Spans) + ", \"restriction\": \"OPEN\"}";
      ++I;
      continue;
    }
    if (C.ShowUpdated) Text += ", \"updated\": " + JsonString(TimeText(R.Updated));
    Text += ", \"timespans\": [";
    std::size_t J = I;
    for (; J < Lines.size() && Lines[J].Of == &R; ++J)
      Text += std::string(J == I ? "" : ", ") + "[" + JsonString(TimeText(Lines[J].Span.Start)) +
              ", " + JsonString(TimeText(Lines[J].Span.End)) + "]";
    Text += "]}";
    I = J;
  }
  return Text + "\n  ]\n}\n";
}

// The line a section or extent of the index goes into: its stream, and its
// quality and rate unless they are merged.
template <typename Part>
Key KeyOf(const Part& P, const Choices& C) {
  // A merged quality becomes "" and a merged rate 0.0, so sections that differ only in these fall
  // into one key.
  return {P.Network,
          P.Station,
          P.Location,
          P.Channel,
          C.MergeQuality ? "" : P.Quality,
          C.MergeRate ? 0.0 : P.Rate};
}

// The rows of a query: each stream's spans clipped to the windows asked
// for, joined.
std::map<Key, Row> QueryRows(const ParsedRequest& Parsed, const Choices& C,
                             const std::vector<IndexSection>& Sections) {
  std::map<Key, Row> Rows;
  for (const IndexSection& S : Sections) {
    const Key K = KeyOf(S, C);
    for (const Selection& Sel : Parsed.Selections) {
      if (!Sel.Stream.Matches(S.Network, S.Station, S.Location, S.Channel)) continue;
      for (const Interval& Span : S.Spans) {
        const Interval Clipped{std::max(Span.Start, Sel.Window.Start),
                               std::min(Span.End, Sel.Window.End)};
        // Only spans wholly outside the window are skipped. A span touching it at one instant is
        // kept with zero length.
        if (Clipped.End < Clipped.Start) continue;
        Row& R = Rows[K];
        R.Of = K;
        R.Spans.push_back(Clipped);
        R.Updated = std::max(R.Updated, S.Updated);
        // The period is truncated to whole microseconds. For example, 40 Hz gives 25000 and a rate
        // of 0 gives 0.
        const auto Period = S.Rate > 0 ? static_cast<Instant>(1e6 / S.Rate) : 0;
        R.Period = R.Period == 0 ? Period : std::min(R.Period, Period);
      }
    }
  }
  // Spans are joined only after every section has been gathered, so spans from different sections
  // can join.
  for (auto& [K, R] : Rows) Join(R, C);
  return Rows;
}

// The rows of an extent: each stream's earliest and latest sample in the
// windows asked for, with its spans counted.
std::map<Key, Row> ExtentRows(const ParsedRequest& Parsed, const Choices& C,
                              std::vector<IndexExtent> Extents) {
  std::map<Key, Row> Rows;
  // An extent that two selections both choose is counted once.
  std::set<std::tuple<std::string, std::string, double, Instant, Instant>> Seen;
  for (const IndexExtent& E : Extents) {
    if (!Seen.insert({E.Network + "." + E.Station + "." + E.Location + "." + E.Channel, E.Quality,
                      E.Rate, E.Span.Start, E.Span.End})
             .second)
      continue;
    const Key K = KeyOf(E, C);
    for (const Selection& Sel : Parsed.Selections) {
      if (!Sel.Stream.Matches(E.Network, E.Station, E.Location, E.Channel)) continue;
      const Interval Clipped{std::max(E.Span.Start, Sel.Window.Start),
                             std::min(E.Span.End, Sel.Window.End)};
      if (Clipped.End < Clipped.Start) continue;
      Row& R = Rows[K];
      if (R.Spans.empty()) {
        R.Of = K;
        R.Spans.push_back(Clipped);
      } else {
        // An extent keeps its single span and widens it to cover every extent of the same key.
        R.Spans[0] = {std::min(R.Spans[0].Start, Clipped.Start),
                      std::max(R.Spans[0].End, Clipped.End)};
      }
      // For example, merging rates joins extents of 100 Hz and 50 Hz with 3 and 2 spans into one
      // row with Count 5.
      R.Count += E.Spans;
      R.Updated = std::max(R.Updated, E.Updated);
      break;  // counted once however many selections choose it
    }
  }
  return Rows;
}

Reply Answer(const ServiceRequest& Request, const ServiceSettings& Settings, bool Extent,
             const Choices& C, std::map<Key, Row>& Rows) {
  std::vector<Line> Lines;
  // Rows is taken by reference, so the Row pointers in Lines refer to the caller's map while they
  // are used.
  for (auto& [K, R] : Rows) {
    if (Extent)
      Lines.push_back({&R, R.Spans.front(), R.Count});
    else
      for (const Interval& S : R.Spans) Lines.push_back({&R, S, 0});
  }
  // Rows come in the order of their codes, quality and rate; each row's
  // spans in time order.
  const auto By = [&](auto Value, bool Descending) {
    // The sort is stable, so lines with equal values keep the map's order by codes, quality and
    // rate, and then time. Descending swaps the arguments.
    std::stable_sort(Lines.begin(), Lines.end(), [&](const Line& A, const Line& B) {
      return Descending ? Value(B) < Value(A) : Value(A) < Value(B);
    });
  };
  if (C.OrderBy.starts_with("latestupdate"))
    By([](const Line& L) { return L.Of->Updated; }, C.OrderBy.ends_with("_desc"));
  else if (C.OrderBy.starts_with("timespancount"))
    By([](const Line& L) { return L.Spans; }, C.OrderBy.ends_with("_desc"));
  // The limit counts lines after ordering, so in a query it can cut a row's spans short.
  if (C.Limit > 0 && Lines.size() > C.Limit) Lines.resize(C.Limit);
  // The status is the nodata choice, 204 by default or 404.
  if (Lines.empty())
    return ErrorReply(C.NoData,
                      "no data: the index holds nothing of the streams and windows "
                      "asked for",
                      Request, kAvailabilityService, kAvailabilityVersion, Settings.HostUrl);

  Reply R;
  if (C.Format == "json") {
    R.ContentType = "application/json";
    R.Body = Json(Lines, C, Extent);
  } else if (C.Format == "geocsv") {
    R.ContentType = "text/csv";
    const std::string Names = Header(C, Extent, '|');
    // Counts the columns from the separators. For example, 10 names have 9 bars, which gives 10
    // units and 10 types.
    const auto Columns = static_cast<std::size_t>(std::count(Names.begin(), Names.end(), '|')) + 1;
    std::string Units, Types;
    for (std::size_t I = 0; I < Columns; ++I) {
      Units += I == 0 ? "unitless" : "|unitless";
      Types += I == 0 ? "string" : "|string";
    }
    R.Body = "#dataset: GeoCSV 2.0\n#delimiter: |\n#field_unit: " + Units +
             "\n#field_type: " + Types + "\n" + Names + "\n";
    for (const Line& L : Lines) R.Body += TextLine(L, C, Extent, '|', false);
  } else if (C.Format == "request") {
    for (const Line& L : Lines) {
      const auto& [Net, Sta, Loc, Cha, Quality, Rate] = L.Of->Of;
      // Each line gives the codes and its span, with an empty location written as "--".
      R.Body += Net + " " + Sta + " " + (Loc.empty() ? "--" : Loc) + " " + Cha + " " +
                TimeText(L.Span.Start) + " " + TimeText(L.Span.End) + "\n";
    }
  } else {
    // The text format is the default for any other value; its header line starts with '#' and has
    // space-separated columns.
    R.Body = "#" + Header(C, Extent, ' ') + "\n";
    for (const Line& L : Lines) R.Body += TextLine(L, C, Extent, ' ', true);
  }
  return R;
}

}  // namespace

Reply AvailabilityQuery(const ServiceRequest& Request, const ServiceSettings& Settings,
                        bool Extent) {
  const ParsedRequest Parsed = Request.Method == "POST"
                                   ? ParsePostBody(Request.Body, kKnown, WindowRule::OpenEnds)
                                   : ParseQuery(Request.Query, kKnown, WindowRule::OpenEnds);
  const auto Fail = [&](unsigned Status, const std::string& Why) {
    return ErrorReply(Status, Why, Request, kAvailabilityService, kAvailabilityVersion,
                      Settings.HostUrl);
  };
  if (!Parsed.Problem.empty()) return Fail(400, Parsed.Problem);
  Choices C;
  if (const std::string Why = Problem(Parsed, C); !Why.empty()) return Fail(400, Why);
  std::map<Key, Row> Rows;
  if (Extent) {
    // C.Quality is passed to the index reading, where empty means any quality.
    IndexAnswer<IndexExtent> Read = ReadIndexExtents(Settings.Index, Parsed.Selections, C.Quality);
    if (!Read.Problem.empty())
      return Fail(503, "the archive's index cannot be read: " + Read.Problem);
    Rows = ExtentRows(Parsed, C, std::move(Read.Items));
  } else {
    IndexAnswer<IndexSection> Read =
        ReadIndexSections(Settings.Index, Parsed.Selections, C.Quality);
    if (!Read.Problem.empty())
      return Fail(503, "the archive's index cannot be read: " + Read.Problem);
    Rows = QueryRows(Parsed, C, Read.Items);
  }
  return Answer(Request, Settings, Extent, C, Rows);
}

}  // namespace viewer
