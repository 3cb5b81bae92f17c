// Runs of Steim-2 words of one layout that the common kinds of data make,
// made several words at a time straight from a block's stored differences:
// four 8-bit differences a word from fields of 8 bits (the fields are the
// words), two 15-bit differences from fields of 16 bits, one 30-bit
// difference from fields of 32 bits. For the Steim-2 packer.
#pragma once

#include <cstdint>
#include <cstring>

#include "blocks/byte_order.h"
#include "steim/steim1_words.h"
#include "steim/steim2_words.h"

namespace drumlin::steim2 {

// Vectors of four and of eight 32-bit lanes, the compiler's: the fast path
// makes run words eight at a time, the other four.
typedef uint32_t Lanes4 __attribute__((vector_size(16)));
typedef uint32_t Lanes8 __attribute__((vector_size(32)));

template <typename Field>
struct StoredRun {
  static constexpr int kLayout = sizeof(Field) == 1 ? 3 : sizeof(Field) == 2 ? 5 : 6;
  static constexpr int kTake = kLayouts[kLayout].Count;
  // Words made at a time.
  static constexpr int kWords = sizeof(Field) == 1 ? 16 : sizeof(Field) == 2 ? 8 : 16;

  // The kWords words from the fields at Data, as they stand in the file,
  // Lanes (Lanes4 or Lanes8) words at a time.
  template <typename Lanes>
  DRUMLIN_HOT static void Put(const uint8_t* Data, uint32_t* Out) {
    if constexpr (sizeof(Field) == 1) {
      std::memcpy(Out, Data, 4 * kWords);
    } else if constexpr (!kHostIsBigEndian) {
      for (std::size_t K = 0; K < 4 * kWords; K += sizeof(Lanes)) {
        Lanes X;
        std::memcpy(&X, Data + K, sizeof X);
        ToWords(X);
        std::memcpy(reinterpret_cast<uint8_t*>(Out) + K, &X, sizeof X);
      }
    } else {
      for (int K = 0; K < kWords; ++K)
        Out[K] = BigEndian32(
            WordOf(kLayout, [&](int I) { return steim1::LoadDiff<Field>(Data, K * kTake + I); }));
    }
  }

 private:
  // Each lane, which holds the four bytes of a word's fields in memory
  // order from its low end (on a little-endian processor), to the word as
  // it stands in the file.
  template <typename Lanes>
  DRUMLIN_HOT static void ToWords(Lanes& X) {
    if constexpr (sizeof(Field) == 2) {
      // Two fields h0 l0 h1 l1 to the word 10, the low 15 bits of each:
      // its bytes 10 h0[6:1], h0[0] l0[7:1], l0[0] h1[6:0], l1.
      X = (X >> 1 & 0x7F3Fu) | (X << 15 & 0x808000u) | (X & 0xFF7F0000u) | 0x80u;
    } else {
      // The field's top byte, first in memory, takes the word's top bits 01.
      X = (X & 0xFFFFFF3Fu) | 0x40u;
    }
  }
};

}  // namespace drumlin::steim2
