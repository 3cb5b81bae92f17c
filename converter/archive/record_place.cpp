/*
 * Turns a parsed header into a record's place within its day, in ticks, and provides the
 * comparisons by which the archive orders records and chooses which to keep. Ties in order and in
 * rank fall to a comparison of the whole record's bytes, so results depend on content and not on
 * the order of arrival.
 */
#include "archive/record_place.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace drumlin {

namespace {

// Samples per second of a rate factor and multiplier, as the headers of
// miniSEED give them; 0 for records without a rate.
double SampleRateOf(int16_t Factor, int16_t Multiplier) {
  const double F = Factor, M = Multiplier;
  if (Factor == 0 || Multiplier == 0) return 0;
  // A positive factor is samples per second and a negative one seconds per sample; a positive
  // multiplier multiplies and a negative one divides. For example, factor -10 and multiplier 1
  // give 0.1, and factor 20 and multiplier -2 give 10.
  if (Factor > 0) return Multiplier > 0 ? F * M : -F / M;
  return Multiplier > 0 ? -M / F : 1 / (F * M);
}

}  // namespace

bool SameDayFile(const uint8_t* A, const uint8_t* B) {
  return std::memcmp(A + kDayFileKeyBegin, B + kDayFileKeyBegin,
                     kDayFileKeyEnd - kDayFileKeyBegin) == 0;
}

DayFileKey DayFileKeyOf(const uint8_t* Record) {
  DayFileKey Key;
  std::memcpy(Key.data(), Record + kDayFileKeyBegin, Key.size());
  return Key;
}

std::size_t DayFileKeyHash::operator()(const DayFileKey& Key) const {
  static_assert(sizeof(DayFileKey) == 2 * sizeof(uint64_t));
  uint64_t Halves[2];
  std::memcpy(Halves, Key.data(), sizeof Halves);
  return static_cast<std::size_t>(
      (Halves[0] ^ Halves[1] * 0x9E3779B97F4A7C15ull) * 0xC2B2AE3D27D4EB4Full >> 16);
}

RecordPlace PlaceOf(const RecordHeader& Header, const uint8_t* Bytes) {
  RecordPlace Place;
  Place.Bytes = Bytes;
  Place.Samples = Header.SampleCount;
  // Example: 01:02:03 with fraction 5000 gives 3723 * 10000 + 5000 = 37235000 ticks.
  Place.Start =
      ((int64_t{Header.Hour} * 60 + Header.Minute) * 60 + Header.Second) * kTicksPerSecond +
      Header.Fraction;
  const double Rate = SampleRateOf(Header.RateFactor, Header.RateMultiplier);
  if (Rate > 0) {
    // Example: 100 samples at 40 Hz give End = Start + 25000, HalfSample 125 and Interval 250.
    Place.End = Place.Start + std::llround(Header.SampleCount * kTicksPerSecond / Rate);
    Place.HalfSample = std::llround(kTicksPerSecond / Rate / 2);
    Place.Interval = kTicksPerSecond / Rate;
  } else {
    // Without a rate, HalfSample and Interval stay 0, which SampleCover::Begin takes as
    // untellable.
    Place.End = Place.Start;
  }
  return Place;
}

bool SortsBefore(const RecordPlace& A, const RecordPlace& B) {
  if (A.Start != B.Start) return A.Start < B.Start;
  return std::memcmp(A.Bytes, B.Bytes, kRecordLength) < 0;
}

bool Outranks(const RecordPlace& A, const RecordPlace& B) {
  if (A.Samples != B.Samples) return A.Samples > B.Samples;
  return std::memcmp(A.Bytes, B.Bytes, kRecordLength) < 0;
}

bool SameSeries(const RecordPlace& A, const RecordPlace& B) {
  constexpr std::size_t kCodes = offsetof(RecordHeader, Station);
  constexpr std::size_t kCodesEnd = offsetof(RecordHeader, Year);
  constexpr std::size_t kRate = offsetof(RecordHeader, RateFactor);
  constexpr std::size_t kRateEnd = offsetof(RecordHeader, ActivityFlags);
  return std::memcmp(A.Bytes + kCodes, B.Bytes + kCodes, kCodesEnd - kCodes) == 0 &&
         std::memcmp(A.Bytes + kRate, B.Bytes + kRate, kRateEnd - kRate) == 0;
}

bool NearDayStart(const RecordPlace& Place) {
  return static_cast<double>(Place.Start) <
         static_cast<double>(kMostSamplesPerRecord) * Place.Interval;
}

bool Overlaps(const RecordPlace& Earlier, const RecordPlace& Later) {
  // Example: if Earlier ends at 25000 with HalfSample 125, a later start of 24874 overlaps and one
  // of 24875 does not.
  return Later.Start + Earlier.HalfSample < Earlier.End;
}

std::string TimeOfDayText(int64_t Ticks) {
  // A record that crosses midnight ends on the next day.
  Ticks %= 86400 * kTicksPerSecond;
  const int64_t Seconds = Ticks / kTicksPerSecond;
  char Text[32];
  std::snprintf(Text, sizeof Text, "%02lld:%02lld:%02lld.%04lld",
                static_cast<long long>(Seconds / 3600), static_cast<long long>(Seconds / 60 % 60),
                static_cast<long long>(Seconds % 60),
                static_cast<long long>(Ticks % kTicksPerSecond));
  return Text;
}

}  // namespace drumlin
