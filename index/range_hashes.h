// The MD5 of byte ranges of files, many side by side: each range continues
// its own MD5 state (a new one, or one a row's tail kept), and the ranges
// are read a piece at a time and taken sixteen at once through the vector
// lanes (md5_lanes.h), so that hashing the sections of many day files costs
// little more than hashing one. A lone range goes through OpenSSL's MD5.
#pragma once

#include <cstdint>
#include <vector>

#include "index/md5_state.h"

namespace tsindex {

struct HashRange {
  int Fd = -1;  // read with pread: its offset is left alone
  int64_t From = 0, To = 0;
  MD5_CTX* State = nullptr;  // takes the bytes From..To
  bool Failed = false;       // the bytes could not all be read: State is unfinished
};

void HashRanges(std::vector<HashRange>& Ranges);

}  // namespace tsindex
