// The record headers of a day file read by position, from a descriptor
// the caller holds open and up to the size it found: what the binary
// search for a window's first record reads, and what a server walks to
// choose the records it sends. A reader that reads ahead takes the file
// in blocks of that many bytes, so that a walk over consecutive records
// costs a read per block, not per record. Only whole data records of the
// length asked for are given; anything else there (another length, bytes
// that are no record, a record cut short by the size) gives none.
#pragma once

#include <libmseed.h>

#include <cstdint>
#include <vector>

namespace viewer {

class DayFileHeaders {
 public:
  // Fd is not closed here. ReadAhead: bytes read at once (0: a record).
  DayFileHeaders(int Fd, int64_t Size, int64_t ReadAhead = 0);
  ~DayFileHeaders();
  DayFileHeaders(const DayFileHeaders&) = delete;
  DayFileHeaders& operator=(const DayFileHeaders&) = delete;

  int64_t Size() const { return Size_; }
  // The first record's length as libmseed detects it; 0 when there is no
  // data record at the file's start.
  int FirstLength();
  // The header (without samples) of the record of Length bytes at Offset,
  // valid until the next call; nullptr when there is no whole data record
  // of that length there.
  const MSRecord* At(int64_t Offset, int Length);

  int HeadersRead = 0;

 private:
  // The bytes [Offset, Offset + Count) from the buffer, read when needed;
  // nullptr when the file does not hold them.
  const char* Bytes(int64_t Offset, int64_t Count);

  int Fd_;
  int64_t Size_;
  int64_t ReadAhead_;
  std::vector<char> Buffer_;
  int64_t BufferStart_ = 0, BufferEnd_ = 0;  // the file's bytes the buffer holds
  MSRecord* Header_ = nullptr;
};

}  // namespace viewer
