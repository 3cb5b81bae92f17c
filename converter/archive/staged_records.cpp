/*
 * Keeps one day file's staged records in a memory buffer drawn from a shared budget, or in a
 * hidden file, and reads them back by record number. Add tracks the first start, the latest end
 * and whether order still holds. It then copies a batch to memory when the budget covers all of
 * it, and otherwise writes it to the file; once the file exists, every later batch goes there. Fd
 * moves held records into the file and returns their share of the budget, as the destructor does.
 */
#include "archive/staged_records.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <vector>

#include "records/stream_error.h"

namespace drumlin {

StagedRecords::StagedRecords(int FolderFd, const std::string& Name, const std::string& Path,
                             HeldRecordsBudget* Budget)
    : FolderFd_(FolderFd), Name_(Name), Budget_(Budget), Path_(Path) {
  // Without a budget the file exists from the start, so Add's check on File_ keeps it from reading
  // the null Budget_.
  if (!Budget_) File_.emplace(FolderFd_, Name_, Path_);
}

StagedRecords::~StagedRecords() {
  if (Budget_) Budget_->Left += Held_.size() / kRecordLength;
}

int StagedRecords::Fd() const {
  if (!File_) {
    File_.emplace(FolderFd_, Name_, Path_);
    std::vector<iovec> Parts;
    if (!Held_.empty()) Parts.push_back({Held_.data(), Held_.size()});
    Write(Parts, 0);
    if (Budget_) Budget_->Left += Held_.size() / kRecordLength;
    // Swapping with an empty vector frees the buffer itself, not just its contents; with nothing
    // held, the empty part list wrote nothing.
    std::vector<uint8_t>().swap(Held_);
  }
  return File_->Fd();
}

void StagedRecords::Write(std::vector<iovec>& Parts, uint64_t Records) const {
  auto At = static_cast<off_t>(Records * kRecordLength);
  for (std::size_t Done = 0; Done < Parts.size();) {
    // pwritev takes at most IOV_MAX parts per call. A short write resumes mid-part because the
    // loop below trims Parts in place.
    const int Count = static_cast<int>(std::min<std::size_t>(Parts.size() - Done, IOV_MAX));
    const ssize_t Written = ::pwritev(File_->Fd(), Parts.data() + Done, Count, At);
    if (Written < 0 && errno == EINTR) continue;
    if (Written <= 0) throw StreamWriteError(Path_, Written < 0 ? errno : ENOSPC);
    At += Written;
    for (auto Left = static_cast<std::size_t>(Written); Left > 0;) {
      const std::size_t Taken = std::min(Left, Parts[Done].iov_len);
      Parts[Done].iov_base = static_cast<uint8_t*>(Parts[Done].iov_base) + Taken;
      Parts[Done].iov_len -= Taken;
      Left -= Taken;
      if (Parts[Done].iov_len == 0) ++Done;
    }
  }
}

void StagedRecords::Read(uint8_t* Into, uint64_t Position, std::size_t Bytes) const {
  if (!File_) {
    std::copy_n(Held_.data() + Position * kRecordLength, Bytes, Into);
    return;
  }
  auto At = static_cast<off_t>(Position * kRecordLength);
  while (Bytes > 0) {
    const ssize_t Done = ::pread(File_->Fd(), Into, Bytes, At);
    if (Done < 0 && errno == EINTR) continue;
    // Reading zero bytes means the file ends before the asked-for bytes, which is reported as EIO.
    if (Done <= 0) throw StreamWriteError(Path_, Done < 0 ? errno : EIO);
    Into += Done;
    At += Done;
    Bytes -= static_cast<std::size_t>(Done);
  }
}

RecordPlace StagedRecords::First() const {
  if (Count_ == 0) return RecordPlace{};
  uint8_t Record[kRecordLength];
  Read(Record, 0, kRecordLength);
  RecordPlace Place = PlaceOf(
      ParseHeader(*reinterpret_cast<const uint8_t(*)[kRecordHeaderLength]>(Record)), nullptr);
  // Keeps the record's length but moves it to the earliest start: record 0 spanning 100 to 200
  // with FirstStart_ at 40 gives 40 to 140.
  Place.End += FirstStart_ - Place.Start;
  Place.Start = FirstStart_;
  return Place;
}

void StagedRecords::PastMidnight(std::vector<HeldRecord>& Into, int64_t Shift) const {
  // When the latest end is at or before midnight, no record reaches past it.
  if (LatestEnd_ <= kTicksPerDay || Count_ == 0) return;
  // Out of order, every record is checked, with midnight as the end bound.
  if (!InOrder_) return StartingBefore(INT64_MAX, Into, Shift, kTicksPerDay);
  // In order, they are the last ones.
  uint8_t Record[kRecordLength];
  for (uint64_t At = Count_; At > 0; --At) {
    Read(Record, At - 1, kRecordLength);
    HeldRecord Held(Record, Shift);
    // Walks back from the last record and stops at the first that ends by midnight.
    if (Held.Place.End - Shift <= kTicksPerDay) return;
    Into.push_back(std::move(Held));
  }
}

void StagedRecords::StartingBefore(int64_t Until, std::vector<HeldRecord>& Into,
                                   int64_t Shift) const {
  StartingBefore(Until, Into, Shift, INT64_MIN);
}

void StagedRecords::StartingBefore(int64_t Until, std::vector<HeldRecord>& Into, int64_t Shift,
                                   int64_t EndingAfter) const {
  if (Count_ == 0 || FirstStart_ >= Until) return;
  constexpr uint64_t kWindow = 64;
  const auto Window = std::make_unique_for_overwrite<uint8_t[]>(kWindow * kRecordLength);
  for (uint64_t First = 0; First < Count_; First += kWindow) {
    const uint64_t Count = std::min(kWindow, Count_ - First);
    Read(Window.get(), First, Count * kRecordLength);
    for (uint64_t I = 0; I < Count; ++I) {
      const uint8_t* Record = Window.get() + I * kRecordLength;
      const RecordPlace Place = PlaceOf(
          ParseHeader(*reinterpret_cast<const uint8_t(*)[kRecordHeaderLength]>(Record)), Record);
      if (Place.Start < Until && Place.End > EndingAfter) Into.emplace_back(Record, Shift);
    }
  }
}

void StagedRecords::Add(std::span<const RecordPlace> Records) {
  if (Records.empty()) return;
  std::vector<iovec> Parts;
  Parts.reserve(Records.size());
  for (std::size_t I = 0; I < Records.size(); ++I) {
    const RecordPlace& Record = Records[I];
    if (Count_ == 0 && I == 0) {
      FirstStart_ = LastStart_ = Record.Start;
      LatestEnd_ = Record.End;
    } else {
      // Order breaks on a start that is not after the last start, or on one before the previous
      // record's end less half a sample. After a record ending at 1000 with a half sample of 5,
      // LastReach_ is 995, so a start of 990 breaks order.
      if (Record.Start <= LastStart_ || Record.Start < LastReach_) InOrder_ = false;
      FirstStart_ = std::min(FirstStart_, Record.Start);
      LastStart_ = std::max(LastStart_, Record.Start);
      LatestEnd_ = std::max(LatestEnd_, Record.End);
    }
    LastReach_ = Record.End - Record.HalfSample;
    // Records that lie one after the other go in one part.
    if (!Parts.empty() &&
        static_cast<const uint8_t*>(Parts.back().iov_base) + Parts.back().iov_len == Record.Bytes)
      Parts.back().iov_len += kRecordLength;
    else
      Parts.push_back({const_cast<uint8_t*>(Record.Bytes), kRecordLength});
  }
  // The whole batch goes to memory or none of it does. Count_ grows only after the bytes are
  // stored, so a failed write leaves it unchanged.
  if (!File_ && Records.size() <= Budget_->Left) {
    Budget_->Left -= Records.size();
    for (const iovec& Part : Parts) {
      const auto* Bytes = static_cast<const uint8_t*>(Part.iov_base);
      Held_.insert(Held_.end(), Bytes, Bytes + Part.iov_len);
    }
  } else {
    Fd();
    Write(Parts, Count_);
  }
  Count_ += Records.size();
}

}  // namespace drumlin
