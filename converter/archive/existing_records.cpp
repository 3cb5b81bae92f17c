/*
 * Reads a day file's records with pread, either a window of up to 64 whole records or a lone
 * header, and refuses any record whose stream, day or length differs from the model. Place serves
 * whole records from the window. HeaderPlace keeps the last header it read, so FirstAtOrAfter, a
 * binary search over header places, does not read the last record twice.
 */
#include "archive/existing_records.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "records/stream_error.h"

namespace drumlin {

ExistingRecords::ExistingRecords(int Fd, const std::string& Path, uint64_t Count,
                                 const uint8_t* Model)
    : Fd_(Fd), Path_(Path), Count_(Count) {
  // The model is copied, so the caller's buffer need not outlive the object.
  if (Model) std::memcpy(Model_, Model, sizeof Model_);
}

RecordPlace ExistingRecords::Place(uint64_t Index) {
  if (Index < WindowFirst_ || Index >= WindowFirst_ + WindowCount_) {
    if (!Window_)
      Window_ = std::make_unique_for_overwrite<uint8_t[]>(kWindowRecords * kRecordLength);
    WindowFirst_ = Index;
    // The window runs from Index and is cut short at the end of the file: with Count_ 100 and
    // Index 80 it holds 20 records. Index must stay below Count_.
    WindowCount_ = std::min<uint64_t>(kWindowRecords, Count_ - Index);
    Read(Window_.get(), Index, WindowCount_ * kRecordLength);
  }
  return Checked(Window_.get() + (Index - WindowFirst_) * kRecordLength);
}

RecordPlace ExistingRecords::HeaderPlace(uint64_t Index) {
  // Only one header place is kept; a search that asks for the same record twice reads it once.
  if (Index == LastHeader_) return LastHeaderPlace_;
  if (Index >= WindowFirst_ && Index < WindowFirst_ + WindowCount_) {
    LastHeaderPlace_ = Place(Index);
  } else {
    uint8_t Header[kRecordHeaderLength];
    Read(Header, Index, sizeof Header);
    LastHeaderPlace_ = Checked(Header);
  }
  // The bytes are cleared because a window's bytes change on its next read and a lone header lives
  // only in this call.
  LastHeaderPlace_.Bytes = nullptr;
  LastHeader_ = Index;
  return LastHeaderPlace_;
}

uint64_t ExistingRecords::FirstAtOrAfter(int64_t Start) {
  // When the last record starts before Start, none can start later, and the search is skipped.
  if (Count_ == 0 || HeaderPlace(Count_ - 1).Start < Start) return Count_;
  uint64_t Low = 0, High = Count_ - 1;
  while (Low < High) {
    // This is a lower bound: for starts 10, 20, 20, 30 and Start 20, it ends at index 1.
    const uint64_t Middle = Low + (High - Low) / 2;
    if (HeaderPlace(Middle).Start < Start)
      Low = Middle + 1;
    else
      High = Middle;
  }
  return Low;
}

void ExistingRecords::Read(uint8_t* Into, uint64_t Index, std::size_t Size) {
  auto At = static_cast<off_t>(Index * kRecordLength);
  while (Size > 0) {
    const ssize_t Done = ::pread(Fd_, Into, Size, At);
    // An interrupted read is retried, and a short read goes on from where it stopped. Zero bytes
    // means the file holds fewer than Count_ records.
    if (Done < 0 && errno == EINTR) continue;
    if (Done < 0) throw StreamOpenError(Path_, errno);
    if (Done == 0) throw StreamOpenError(Path_, "The day file ended while it was read");
    Into += Done;
    At += Done;
    Size -= static_cast<std::size_t>(Done);
  }
}

// The place of a record of the file; a record of another stream or day,
// or of another length, is refused: the archive cannot order it.
RecordPlace ExistingRecords::Checked(const uint8_t* Record) {
  const RecordHeader Header =
      ParseHeader(*reinterpret_cast<const uint8_t(*)[kRecordHeaderLength]>(Record));
  // The length is checked only where the record carries blockette 1000, the only place the header
  // gives it.
  const bool Ours = SameDayFile(Record, Model_) && (Header.BlocketteType != kBlockette1000 ||
                                                    Header.RecordLengthPower == kRecordLengthPower);
  if (!Ours) throw StreamOpenError(Path_, "It holds records of another stream, day or length");
  return PlaceOf(Header, Record);
}

}  // namespace drumlin
