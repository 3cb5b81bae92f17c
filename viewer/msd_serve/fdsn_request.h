// The parameters of an FDSN web service request, from a GET query or a
// POST selection list, checked and turned into what the archive is asked
// for: streams as NET.STA.LOC.CHA patterns, each with its window. A code
// may hold letters, digits, '-' and '_' and the wildcards '?' and '*' (a
// comma list names several; "--" is the blank location): anything else
// ('.', '/', NUL, a control character, a bracket) is refused here, and the
// patterns are later matched against the archive's own folder and file
// names, never made into a path.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/instant.h"
#include "common/stream_pattern.h"

namespace viewer {

// A request's parameters, name and value, in the order given.
using Parameters = std::vector<std::pair<std::string, std::string>>;

// Streams of the archive with the window asked of them.
struct Selection {
  StreamPattern Stream;
  Interval Window;
};

// The parameters a service knows beside the streams and the window, each
// under its names (the first the long one): {"nodata"}, {"quality"}.
using KnownParameters = std::vector<std::vector<std::string>>;

struct ParsedRequest {
  std::vector<Selection> Selections;
  // The other known parameters given, under their long names.
  std::vector<std::pair<std::string, std::string>> Others;
  std::string Problem;  // why the request is refused (a 400); empty when it is not

  // The value of a known parameter, when given.
  std::optional<std::string> Value(std::string_view Name) const;
};

// How a service wants its windows: dataselect needs both ends; availability
// takes an open end as "from the beginning" or "to the end".
enum class WindowRule { BothEnds, OpenEnds };

// A GET query's parameters: net/network, sta/station, loc/location,
// cha/channel (comma lists of codes), start/starttime and end/endtime, and
// the service's own. An unknown or repeated parameter, a bad code, a time
// that does not parse, an end not after the start: Problem says which.
ParsedRequest ParseQuery(const Parameters& Query, const KnownParameters& Known, WindowRule Rule);

// A POST body: "key=value" lines of the service's own parameters, then
// one line per selection, "NET STA LOC CHA START END" (codes as above,
// "*" for an open end where the rule allows it). Blank lines are passed
// over.
ParsedRequest ParsePostBody(std::string_view Body, const KnownParameters& Known, WindowRule Rule);

// An FDSN time: "2024-05-01", "2024-05-01T12:00:00", with up to six
// decimals and an optional "Z".
std::optional<Instant> ParseFdsnTime(std::string_view Text);

// True when every byte is printable ASCII (a value of a request that may be
// echoed into a log line or an error document as it is).
bool IsPrintable(std::string_view Text);

}  // namespace viewer
