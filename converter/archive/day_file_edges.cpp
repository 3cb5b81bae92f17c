/*
 * Reads, without a lock, the records at either end of a neighbouring day's file and copies those
 * that reach into the day at hand, moved into its ticks. A DayFileEdges opens the file once and
 * counts only its whole records. PastMidnight walks back from the end and StartingBefore forward
 * from the start, each for at most kMostRecordsRead records. Each stops at the first record it
 * cannot read whole or that belongs to another stream or day. DayModel and DayBeside build the
 * header that a neighbour's records are checked against.
 */
#include "archive/day_file_edges.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "time/civil_calendar.h"

namespace drumlin {

namespace {

// Records read at either end at most: a day file's edge holds one record
// that crosses midnight, and a few short ones beside it where inputs were
// cut while they were written.
constexpr uint64_t kMostRecordsRead = 16;

int DaysInYear(int Year) {
  // The difference of the day counts of two consecutive New Year days: 366 for a leap year, 365
  // otherwise.
  return static_cast<int>(DaysFromCivil({Year + 1, 1, 1}) - DaysFromCivil({Year, 1, 1}));
}

}  // namespace

HeldRecord::HeldRecord(const uint8_t* Record, int64_t Shift)
    : Bytes(std::make_unique_for_overwrite<uint8_t[]>(kRecordLength)) {
  std::memcpy(Bytes.get(), Record, kRecordLength);
  // The place is found on the unshifted copy; only Start and End move, while HalfSample and Bytes
  // stay as read.
  Place = PlaceOf(ParseHeader(*reinterpret_cast<const uint8_t(*)[kRecordHeaderLength]>(Record)),
                  Bytes.get());
  Place.Start += Shift;
  Place.End += Shift;
}

RecordHeader DayModel(const DayFileKey& Key) {
  uint8_t Bytes[kRecordHeaderLength]{};
  std::copy(Key.begin(), Key.end(), Bytes + kDayFileKeyBegin);
  return ParseHeader(Bytes);
}

RecordHeader DayBeside(const RecordHeader& Header, int Days) {
  RecordHeader Beside = Header;
  // Steps a year at a time: day 1 moved by -1 becomes the last day of the year before, and day 365
  // of a common year moved by +1 becomes day 1 of the next.
  int Year = Header.Year, Day = Header.DayOfYear + Days;
  while (Day < 1) Day += DaysInYear(--Year);
  while (Day > DaysInYear(Year)) Day -= DaysInYear(Year++);
  Beside.Year = static_cast<uint16_t>(Year);
  Beside.DayOfYear = static_cast<uint16_t>(Day);
  return Beside;
}

DayFileEdges::DayFileEdges(int FolderFd, const std::string& Name, const RecordHeader& Model) {
  SerializeHeader(Model, Model_);
  if (FolderFd < 0) return;
  Fd_ = ::openat(FolderFd, Name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat Info {};
  // A file that cannot be opened or stated, or is no regular file, keeps Count_ at 0; a part
  // record at the end is not counted.
  if (Fd_ >= 0 && ::fstat(Fd_, &Info) == 0 && S_ISREG(Info.st_mode))
    Count_ = static_cast<uint64_t>(Info.st_size) / kRecordLength;
}

DayFileEdges::~DayFileEdges() {
  if (Fd_ >= 0) ::close(Fd_);
}

bool DayFileEdges::Read(uint64_t Index) {
  std::size_t Done = 0;
  while (Done < kRecordLength) {
    const ssize_t Got = ::pread(Fd_, Record_ + Done, kRecordLength - Done,
                                static_cast<off_t>(Index * kRecordLength + Done));
    if (Got < 0 && errno == EINTR) continue;
    if (Got <= 0) return false;
    Done += static_cast<std::size_t>(Got);
  }
  return SameDayFile(Record_, Model_);
}

void DayFileEdges::PastMidnight(int64_t Shift, std::vector<HeldRecord>& Into) {
  // From the last record back to the first that ends by midnight.
  for (uint64_t I = Count_; I > 0 && Count_ - I < kMostRecordsRead; --I) {
    if (!Read(I - 1)) return;
    // Taken unshifted so that its end can be compared with this file's own midnight, then shifted.
    HeldRecord Held(Record_, 0);
    if (Held.Place.End <= kTicksPerDay) return;
    Held.Place.Start += Shift;
    Held.Place.End += Shift;
    Into.push_back(std::move(Held));
  }
}

void DayFileEdges::StartingBefore(int64_t Until, int64_t Shift, std::vector<HeldRecord>& Into) {
  for (uint64_t I = 0; I < Count_ && I < kMostRecordsRead; ++I) {
    if (!Read(I)) return;
    HeldRecord Held(Record_, Shift);
    // Until is in this file's own ticks, so the shift comes off again before comparing.
    if (Held.Place.Start - Shift >= Until) return;
    Into.push_back(std::move(Held));
  }
}

}  // namespace drumlin
