// The samples of a record that a day file holds, for telling whether one
// record keeps every sample of another: Steim-1 and Steim-2 frames in
// big-endian words, as the archive's records are written.
#pragma once

#include <cstdint>
#include <vector>

namespace drumlin {

// The samples of Record (kRecordLength bytes) into Samples, as many as its
// header counts. False, Samples left empty, for a record whose samples
// cannot be told: another encoding or word order, no blockette 1000, frames
// that end before its samples do, or a last sample that differs from the
// reverse integration constant (a damaged record).
bool DecodeSamples(const uint8_t* Record, std::vector<int32_t>& Samples);

// The encoding format of Record's samples as its blockette 1000 gives it
// (kEncodingSteim1, 11 for Steim-2, ...); -1 for a record without one.
int EncodingOf(const uint8_t* Record);

}  // namespace drumlin
