/*
 * Reads record headers of one day file by offset through a single buffer of at least ReadAhead
 * bytes, so nearby headers are served from memory. At parses into one reused MSRecord, freed in
 * the destructor; each result stays valid only until the next At.
 */
#include "common/day_file_headers.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace viewer {

DayFileHeaders::DayFileHeaders(int Fd, int64_t Size, int64_t ReadAhead)
    : Fd_(Fd), Size_(Size), ReadAhead_(ReadAhead) {}

DayFileHeaders::~DayFileHeaders() { msr_free(&Header_); }

const char* DayFileHeaders::Bytes(int64_t Offset, int64_t Count) {
  // A request reaching past Size_ fails without reading.
  if (Offset < 0 || Count <= 0 || Offset + Count > Size_) return nullptr;
  if (Offset >= BufferStart_ && Offset + Count <= BufferEnd_)
    return Buffer_.data() + (Offset - BufferStart_);
  // With Count 512, ReadAhead 65536 and 10000 bytes left, 10000 are read.
  const int64_t Want = std::min(std::max(Count, ReadAhead_), Size_ - Offset);
  Buffer_.resize(static_cast<std::size_t>(Want));
  int64_t Got = 0;
  while (Got < Want) {
    const ssize_t N =
        ::pread(Fd_, Buffer_.data() + Got, static_cast<std::size_t>(Want - Got), Offset + Got);
    if (N < 0 && errno == EINTR) continue;
    // End of file or an error stops the read; the range actually got is recorded, and a short read
    // gives nullptr.
    if (N <= 0) break;
    Got += N;
  }
  BufferStart_ = Offset;
  BufferEnd_ = Offset + Got;
  return Got >= Count ? Buffer_.data() : nullptr;
}

int DayFileHeaders::FirstLength() {
  const int64_t Count = std::min<int64_t>(Size_, 65536);
  const char* Head = Bytes(0, Count);
  // Fewer than 48 bytes or a failed detection, negative, gives 0.
  if (Count < 48 || !Head || !MS_ISVALIDHEADER(Head)) return 0;
  return std::max(0, ms_detect(Head, static_cast<int>(Count)));
}

const MSRecord* DayFileHeaders::At(int64_t Offset, int Length) {
  ++HeadersRead;
  // libmseed's parse does not change the bytes it reads.
  char* Record = const_cast<char*>(Bytes(Offset, Length));
  // The record found must be exactly Length long, so a record of another length at this offset is
  // refused.
  if (!Record || !MS_ISVALIDHEADER(Record) || ms_detect(Record, Length) != Length) return nullptr;
  if (msr_parse(Record, Length, &Header_, Length, 0, 0) != MS_NOERROR || !Header_) return nullptr;
  return Header_;
}

}  // namespace viewer
