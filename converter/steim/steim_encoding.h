// The encoding format codes of blockette 1000 that name the Steim
// compressions: what a record's header says its data area holds.
#pragma once

#include <cstdint>

namespace drumlin {

inline constexpr uint8_t kEncodingSteim1 = 10;
inline constexpr uint8_t kEncodingSteim2 = 11;

}  // namespace drumlin
