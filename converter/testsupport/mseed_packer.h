// Records made by libmseed's own packer (msr_pack), for comparisons with the
// converter's: samples packed as one series into 4096-byte big-endian
// records, as they stand in a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace drumlin::test {

// Blockette 1000's encoding formats libmseed is asked for.
inline constexpr int kLibmseedSteim1 = 10;
inline constexpr int kLibmseedSteim2 = 11;

// The records of Samples at 100 samples per second (station XX.TEST..HHZ);
// throws when libmseed cannot pack them.
std::vector<std::string> PackWithLibmseed(const std::vector<int32_t>& Samples, int Encoding);

// The same, each record handed to Take(Record, Length, Data) as libmseed
// packs it, the samples taken where they lie (libmseed may reorder them in
// place); returns the number of samples packed.
int64_t PackWithLibmseed(std::vector<int32_t>& Samples, int Encoding,
                         void (*Take)(char* Record, int Length, void* Data), void* Data);

}  // namespace drumlin::test
