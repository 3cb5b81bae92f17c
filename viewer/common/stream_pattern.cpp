/*
 * Reads NET.STA.LOC.CHA patterns and matches stream codes against them with POSIX fnmatch, one
 * code at a time, so a '*' never reaches across a dot into the next code. Literal lets a caller
 * look up a code by name instead of listing a folder.
 */
#include "common/stream_pattern.h"

#include <fnmatch.h>

#include <algorithm>

#include "common/stream_codes.h"

namespace viewer {

std::optional<StreamPattern> StreamPattern::Parse(const std::string& Text) {
  // Exactly three dots: SplitStreamId would leave a fourth inside the channel, so it is refused
  // here instead.
  if (std::count(Text.begin(), Text.end(), '.') != 3) return std::nullopt;
  StreamPattern Result;
  Result.Codes_ = SplitStreamId(Text);
  // Only the location may be empty: "XX.DM01..HHZ" is taken, "XX..00.HHZ" is not.
  if (Result.Codes_[kNetwork].empty() || Result.Codes_[kStation].empty() ||
      Result.Codes_[kChannel].empty())
    return std::nullopt;
  return Result;
}

bool StreamPattern::Literal(Part Which) const {
  // '[' opens a bracket set and '\\' escapes in fnmatch, so a code holding either counts as a
  // pattern too.
  return Codes_[Which].find_first_of("?*[\\") == std::string::npos;
}

bool StreamPattern::Matches(Part Which, const std::string& Code) const {
  // With no flags, wildcards also match '/' and a leading '.'; an empty pattern matches only an
  // empty code.
  return ::fnmatch(Codes_[Which].c_str(), Code.c_str(), 0) == 0;
}

bool StreamPattern::Matches(const std::string& Network, const std::string& Station,
                            const std::string& Location, const std::string& Channel) const {
  return Matches(kNetwork, Network) && Matches(kStation, Station) && Matches(kLocation, Location) &&
         Matches(kChannel, Channel);
}

bool AnyMatches(const std::vector<StreamPattern>& Patterns, const std::string& StreamId) {
  // No patterns means no choice was made, so every stream passes.
  if (Patterns.empty()) return true;
  const std::array<std::string, 4> Codes = SplitStreamId(StreamId);
  return std::any_of(Patterns.begin(), Patterns.end(), [&](const StreamPattern& P) {
    return P.Matches(Codes[0], Codes[1], Codes[2], Codes[3]);
  });
}

}  // namespace viewer
