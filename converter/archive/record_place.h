// A record as the archive orders it within its day file: where it starts and
// ends within its day, the order of records that start at the same instant,
// and which of two records of one stream ranks first where they hold the
// same samples.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "records/record_header.h"

namespace drumlin {

// Header bytes that name a record's day file, the same in every record of
// one: the station, location, channel and network codes, the year and the
// day of the year.
inline constexpr std::size_t kDayFileKeyBegin = offsetof(RecordHeader, Station);
inline constexpr std::size_t kDayFileKeyEnd = offsetof(RecordHeader, Hour);

// Whether the records (or headers) A and B belong in one day file.
bool SameDayFile(const uint8_t* A, const uint8_t* B);

// Those bytes of a record, as a key of its day file.
using DayFileKey = std::array<uint8_t, kDayFileKeyEnd - kDayFileKeyBegin>;
DayFileKey DayFileKeyOf(const uint8_t* Record);
struct DayFileKeyHash {
  std::size_t operator()(const DayFileKey& Key) const;
};

// Time within a day in the header's unit, 0.0001 s.
inline constexpr int64_t kTicksPerSecond = 10000;
inline constexpr int64_t kTicksPerDay = 86400 * kTicksPerSecond;

struct RecordPlace {
  const uint8_t* Bytes = nullptr;  // the whole record, kRecordLength bytes
  int64_t Start = 0;               // after the start of its day
  int64_t End = 0;                 // Start plus the duration of its samples
  int64_t HalfSample = 0;          // half a sample interval: what an overlap must exceed
  double Interval = 0;             // from one sample to the next; 0 without a sample rate
  uint16_t Samples = 0;
};

RecordPlace PlaceOf(const RecordHeader& Header, const uint8_t* Bytes);

// The order of a day file: by start, and records that start at the same
// instant by their bytes, so that the order never depends on which came
// first.
bool SortsBefore(const RecordPlace& A, const RecordPlace& B);

// Whether A ranks before B, of two different records: more samples, or as
// many and bytes that sort first. Strict: of two records, exactly one ranks
// before the other, whatever order they came in; the very same record ranks
// before none.
bool Outranks(const RecordPlace& A, const RecordPlace& B);

// Whether A and B hold samples of one stream: the same station, location,
// channel and network codes and the same sample rate (of any day).
bool SameSeries(const RecordPlace& A, const RecordPlace& B);

// The most samples a record holds: seven differences in every word of its
// data.
inline constexpr int64_t kMostSamplesPerRecord = 7 * static_cast<int64_t>(kRecordDataLength / 4);

// Whether a record of the day before, of Place's stream and sample rate,
// may still run at Place's start: Place starts within the span of the
// longest record of its rate after midnight.
bool NearDayStart(const RecordPlace& Place);

// Whether Later, which starts after Earlier, begins before Earlier ends, by
// more than half a sample.
bool Overlaps(const RecordPlace& Earlier, const RecordPlace& Later);

// "hh:mm:ss.ffff" of a time within a day (or, beyond its end, of the next).
std::string TimeOfDayText(int64_t Ticks);

}  // namespace drumlin
