// The records a day file holds, read under its lock a window at a time:
// their places in start order, found by binary search.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "archive/record_place.h"

namespace drumlin {

class ExistingRecords {
 public:
  // The first Count records of the open day file Fd (named Path in
  // messages); Model is the header of a record of the day file's stream and
  // day, which every record of the file must share.
  ExistingRecords(int Fd, const std::string& Path, uint64_t Count, const uint8_t* Model);

  uint64_t Count() const { return Count_; }

  // Record Index; its bytes stay valid until a record of another window is
  // asked for. Raises StreamOpenError naming the file when it cannot be
  // read or holds a record of another stream, day or length.
  RecordPlace Place(uint64_t Index);

  // The place of record Index, its header alone read: no bytes.
  RecordPlace HeaderPlace(uint64_t Index);

  // The first record that starts at Start or later; Count() when none does.
  // Records are mostly added at the end: the last one is looked at first.
  uint64_t FirstAtOrAfter(int64_t Start);

 private:
  static constexpr uint64_t kWindowRecords = 64;

  void Read(uint8_t* Into, uint64_t Index, std::size_t Size);
  RecordPlace Checked(const uint8_t* Record);

  int Fd_;
  const std::string& Path_;
  uint64_t Count_;
  uint8_t Model_[kRecordHeaderLength]{};
  std::unique_ptr<uint8_t[]> Window_;
  uint64_t WindowFirst_ = 0, WindowCount_ = 0;
  uint64_t LastHeader_ = UINT64_MAX;  // the record whose header place is kept
  RecordPlace LastHeaderPlace_;
};

}  // namespace drumlin
