// Where a window's records begin in a day file of an SDS archive, found
// without reading the records before them. A day file holds its records
// sorted by start time; when they all have one length (the first record's,
// the file's size a multiple of it), record N starts at byte N times that
// length and a binary search reads a few record headers. A record spans at
// most 65535 samples, and no encoding packs more than two samples into a
// byte, so the search looks for the first record that starts less than that
// span before the window (at the file's lowest sample rate of those read).
// Whenever what the search reads does not fit a sorted file of records of
// one length (a record of another length, bytes that are no record, start
// times out of order, no sample rate), the file is read from its start, as
// any file of records of mixed lengths must be.
#pragma once

#include <cstdint>
#include <string>

#include "common/instant.h"

namespace viewer {

struct WindowStart {
  int64_t Offset = 0;     // where to start reading
  bool Searched = false;  // false: read from the start
  int HeadersRead = 0;    // record headers the search read
  int Length = 0;         // searched: the length of every record
};

WindowStart FindWindowStart(const std::string& Path, Instant Start);
// The same in a file open as Fd, of the size Size found when it was opened.
WindowStart FindWindowStart(int Fd, int64_t Size, Instant Start);

}  // namespace viewer
