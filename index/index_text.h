// The text forms of the time series index's columns, as the field's indexer
// writes them and its readers expect: times as "2018-01-01T00:00:00.019500"
// (UTC, six decimals), file times as "2018-08-24T16:31:39", instants in
// the time index and the spans as epoch seconds with six decimals
// ("1514764800.019500"), the time index as "EPOCH=>OFFSET,...,latest=>N"
// and the spans as "[START:END],[START:END]". Reading accepts the forms
// PostgreSQL gives back for its columns too (numeric ranges, times with a
// zone).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/instant.h"

namespace tsindex {

using viewer::Instant;
using viewer::Interval;

// "2018-01-01T00:00:00.019500".
std::string IndexTimeText(Instant T);
// "2018-08-24T16:31:39": the second that holds T.
std::string SecondText(Instant T);
// "1514764800.019500".
std::string EpochText(Instant T);

// The instant of an index time ("2018-01-01T00:00:00.019500", a blank or a
// "T" in the middle, any number of decimals, "+00" or "Z" after it); nothing
// when the text is no such time.
std::optional<Instant> ParseIndexTime(const std::string& Text);
// The instant of "1514764800.019500"; nothing when the text is no number.
std::optional<Instant> ParseEpoch(const std::string& Text);

// The spans of a timespans column: each from its first sample to its last,
// as written. Reads "[A:B],[C:D]" and PostgreSQL's "{"[A,B]","[C,D]"}".
// Nothing when the text is not such a list.
std::optional<std::vector<Interval>> ParseTimeSpans(const std::string& Text);
// "[A:B],[C:D]".
std::string TimeSpansText(const std::vector<Interval>& Spans);

// One entry of the time index: the first record at or after an hour.
struct TimeIndexEntry {
  Instant Start = 0;   // the record's start
  int64_t Offset = 0;  // its byte offset in the file
};
// "EPOCH=>OFFSET,...,latest=>N", N the number of entries, as the field's
// indexer closes the list.
std::string TimeIndexText(const std::vector<TimeIndexEntry>& Entries);
// The entries of a time index column, in either database's form; nothing
// when the text is not such a list.
std::optional<std::vector<TimeIndexEntry>> ParseTimeIndex(const std::string& Text);

}  // namespace tsindex
