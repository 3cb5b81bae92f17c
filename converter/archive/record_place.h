// A record as the archive orders it within its day file: where it starts and
// ends within its day, the order of records that start at the same instant,
// and when the archive may do without a record because it keeps another.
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

struct RecordPlace {
  const uint8_t* Bytes = nullptr;  // the whole record, kRecordLength bytes
  int64_t Start = 0;               // after the start of its day
  int64_t End = 0;                 // Start plus the duration of its samples
  int64_t HalfSample = 0;          // half a sample interval: what an overlap must exceed
  uint16_t Samples = 0;
};

RecordPlace PlaceOf(const RecordHeader& Header, const uint8_t* Bytes);

// The order of a day file: by start, and records that start at the same
// instant by their bytes, so that the order never depends on which came
// first.
bool SortsBefore(const RecordPlace& A, const RecordPlace& B);

// Whether the archive keeps every sample of Dropped when it keeps Kept, so
// that Dropped need not stay: the very same bytes, or a record of the same
// start and sample rate whose samples begin with all of Dropped's (a
// recording converted again once its digitiser had written more). Of two
// with the very same samples, only the one whose bytes sort first keeps the
// other's. Records that differ in any other way both stay.
bool KeepsEverySampleOf(const RecordPlace& Kept, const RecordPlace& Dropped);

// Whether Later, which starts after Earlier, begins before Earlier ends, by
// more than half a sample.
bool Overlaps(const RecordPlace& Earlier, const RecordPlace& Later);

// "hh:mm:ss.ffff" of a time within a day (or, beyond its end, of the next).
std::string TimeOfDayText(int64_t Ticks);

}  // namespace drumlin
