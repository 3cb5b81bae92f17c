/*
 * Writes and reads the text forms of index times, epoch seconds, span lists and time indexes, all
 * on whole microseconds. Writers go through viewer::IsoTimeText and EpochText; readers through
 * viewer::ParseIsoTime or ReadMicros, which ParseEpoch, ParseTimeSpans and ParseTimeIndex share,
 * so every number in a list follows the same rules.
 */
#include "index/index_text.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace tsindex {

namespace {

// Rounds toward minus infinity where C++ truncates toward zero: FloorDiv(-1, 1000000) is -1, not
// 0, so an instant before the epoch falls in the second before it.
int64_t FloorDiv(int64_t A, int64_t B) { return A / B - ((A % B != 0) && ((A < 0) != (B < 0))); }

// A decimal number with up to six decimals (more are cut) as microseconds;
// At moves past it.
std::optional<Instant> ReadMicros(const std::string& Text, std::size_t& At) {
  bool Negative = false;
  if (At < Text.size() && (Text[At] == '-' || Text[At] == '+')) Negative = Text[At++] == '-';
  int64_t Whole = 0;
  std::size_t Digits = 0;
  while (At < Text.size() && Text[At] >= '0' && Text[At] <= '9') {
    if (Whole > INT64_MAX / 100) return std::nullopt;
    Whole = Whole * 10 + (Text[At++] - '0');
    ++Digits;
  }
  int64_t Fraction = 0;
  int Places = 0;
  if (At < Text.size() && Text[At] == '.') {
    ++At;
    while (At < Text.size() && Text[At] >= '0' && Text[At] <= '9') {
      // Digits past the sixth are skipped, not rounded. Fraction digits count toward Digits, so
      // ".5" is a number while a lone "." or sign is not.
      if (Places < 6) {
        Fraction = Fraction * 10 + (Text[At] - '0');
        ++Places;
      }
      ++At;
      ++Digits;
    }
  }
  if (Digits == 0) return std::nullopt;
  // Pads to six places: "1514764800.0195" has Places 4 and Fraction 195, which becomes 19500,
  // giving 1514764800019500. The sign applies to the whole value.
  for (; Places < 6; ++Places) Fraction *= 10;
  const Instant Value = Whole * viewer::kMicrosPerSecond + Fraction;
  return Negative ? -Value : Value;
}

}  // namespace

std::string IndexTimeText(Instant T) { return viewer::IsoTimeText(T); }

std::string SecondText(Instant T) {
  return viewer::IsoTimeText(FloorDiv(T, viewer::kMicrosPerSecond) * viewer::kMicrosPerSecond)
      .substr(0, 19);
}

std::string EpochText(Instant T) {
  const int64_t Seconds = FloorDiv(T, viewer::kMicrosPerSecond);
  const int64_t Micros = T - Seconds * viewer::kMicrosPerSecond;
  char Text[48];
  // A negative instant with a fraction prints its magnitude: T = -1500000 gives Seconds -2 and
  // Micros 500000, written "-1.500000"; T = -1 gives "-0.000001".
  if (Seconds < 0 && Micros != 0)
    std::snprintf(Text, sizeof Text, "-%" PRId64 ".%06" PRId64, -(Seconds + 1),
                  viewer::kMicrosPerSecond - Micros);
  else
    std::snprintf(Text, sizeof Text, "%" PRId64 ".%06" PRId64, Seconds, Micros);
  return Text;
}

std::optional<Instant> ParseIndexTime(const std::string& Text) {
  std::string Plain = Text;
  // PostgreSQL's "2018-01-01 00:00:00.0195+00" and a "Z": the zone is UTC.
  if (!Plain.empty() && Plain.back() == 'Z') Plain.pop_back();
  // Cuts at the first '+' from position 19 on, past the seconds: "2018-01-01 00:00:00.0195+00"
  // becomes "2018-01-01 00:00:00.0195".
  const std::size_t Zone = Plain.find_first_of("+", 19);
  if (Zone != std::string::npos) Plain.resize(Zone);
  return viewer::ParseIsoTime(Plain);
}

std::optional<Instant> ParseEpoch(const std::string& Text) {
  std::size_t At = 0;
  const std::optional<Instant> T = ReadMicros(Text, At);
  if (!T || At != Text.size()) return std::nullopt;
  return T;
}

std::optional<std::vector<Interval>> ParseTimeSpans(const std::string& Text) {
  std::vector<Interval> Spans;
  std::size_t At = 0;
  while (true) {
    // Each span starts after the next '[' or '(' and needs ':' or ',' and then ']' or ')' right
    // after its numbers. The closer stays in place; the next search passes it.
    At = Text.find_first_of("[(", At);
    if (At == std::string::npos) break;
    ++At;
    const std::optional<Instant> Start = ReadMicros(Text, At);
    if (!Start || At >= Text.size() || (Text[At] != ':' && Text[At] != ',')) return std::nullopt;
    ++At;
    const std::optional<Instant> End = ReadMicros(Text, At);
    if (!End || At >= Text.size() || (Text[At] != ']' && Text[At] != ')')) return std::nullopt;
    Spans.push_back({*Start, *End});
  }
  // Text without spans is a list only if it holds nothing but blanks and braces, so "" and "{}"
  // give an empty list.
  if (Spans.empty() && Text.find_first_not_of(" {}") != std::string::npos) return std::nullopt;
  return Spans;
}

std::string TimeSpansText(const std::vector<Interval>& Spans) {
  std::string Text;
  for (const Interval& Span : Spans) {
    if (!Text.empty()) Text += ',';
    Text += '[' + EpochText(Span.Start) + ':' + EpochText(Span.End) + ']';
  }
  return Text;
}

std::string TimeIndexText(const std::vector<TimeIndexEntry>& Entries) {
  std::string Text;
  for (const TimeIndexEntry& Entry : Entries)
    Text += EpochText(Entry.Start) + "=>" + std::to_string(Entry.Offset) + ',';
  return Text + "latest=>" + std::to_string(Entries.size());
}

std::optional<std::vector<TimeIndexEntry>> ParseTimeIndex(const std::string& Text) {
  std::vector<TimeIndexEntry> Entries;
  std::size_t At = 0;
  while (At < Text.size()) {
    // One "KEY=>VALUE" pair; PostgreSQL's hstore quotes both and puts a
    // blank after the comma.
    while (At < Text.size() && (Text[At] == ' ' || Text[At] == ',')) ++At;
    if (At >= Text.size()) break;
    const std::size_t Arrow = Text.find("=>", At);
    if (Arrow == std::string::npos) return std::nullopt;
    std::size_t End = Text.find(',', Arrow);
    if (End == std::string::npos) End = Text.size();
    std::string Key = Text.substr(At, Arrow - At), Val = Text.substr(Arrow + 2, End - Arrow - 2);
    const auto Unquote = [](std::string& S) {
      S.erase(std::remove(S.begin(), S.end(), '"'), S.end());
    };
    Unquote(Key);
    Unquote(Val);
    At = End;
    if (Key == "latest") continue;
    const std::optional<Instant> Start = ParseEpoch(Key);
    char* Stop = nullptr;
    // The offset must use all of Val, and the key must be a whole epoch number; otherwise the
    // whole list fails.
    const long long Offset = std::strtoll(Val.c_str(), &Stop, 10);
    if (!Start || Val.empty() || *Stop != '\0') return std::nullopt;
    Entries.push_back({*Start, Offset});
  }
  // Entries come back sorted by byte offset, whatever order the pairs had in the text.
  std::sort(Entries.begin(), Entries.end(),
            [](const TimeIndexEntry& A, const TimeIndexEntry& B) { return A.Offset < B.Offset; });
  return Entries;
}

}  // namespace tsindex
