// Runs of Steim-2 words of one layout that the common kinds of data make,
// made several words at a time straight from a block's stored differences:
// four 8-bit differences a word from fields of 8 bits (the fields are the
// words), two 15-bit differences from fields of 16 bits, one 30-bit
// difference from fields of 32 bits. For the Steim-2 packer.
#pragma once

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "blocks/byte_order.h"
#include "records/steim1_words.h"
#include "records/steim2_words.h"

namespace drumlin::steim2 {

template <typename Field>
struct StoredRun {
  static constexpr int kLayout = sizeof(Field) == 1 ? 3 : sizeof(Field) == 2 ? 5 : 6;
  static constexpr int kTake = kLayouts[kLayout].Count;
  // Words made at a time.
  static constexpr int kWords = sizeof(Field) == 1 ? 16 : sizeof(Field) == 2 ? 8 : 16;

  // The kWords words from the fields at Data, as they stand in the file.
  DRUMLIN_HOT static void Put(const uint8_t* Data, uint32_t* Out) {
    if constexpr (sizeof(Field) == 1) {
      std::memcpy(Out, Data, 4 * kWords);
    } else {
#if defined(__SSE2__)
      // (SSE2 processors store integers little-endian.)
      for (int K = 0; K < kWords / 4; ++K) {
        __m128i X = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Data + 16 * K));
        if constexpr (sizeof(Field) == 2) {
          // Two big-endian fields h0 l0 h1 l1 to the word 10, the low 15
          // bits of each, as it stands in the file: its bytes 10 h0[6:1],
          // h0[0] l0[7:1], l0[0] h1[6:0], l1. (The lane holds the bytes in
          // memory order from its low end.)
          X = _mm_or_si128(
              _mm_or_si128(_mm_and_si128(_mm_srli_epi32(X, 1), _mm_set1_epi32(0x7F3F)),
                           _mm_and_si128(_mm_slli_epi32(X, 15), _mm_set1_epi32(0x808000))),
              _mm_or_si128(_mm_and_si128(X, _mm_set1_epi32(static_cast<int>(0xFF7F0000u))),
                           _mm_set1_epi32(0x80)));
        } else {
          // The top byte of each big-endian field, first in memory, takes
          // the word's top bits 01.
          X = _mm_or_si128(_mm_and_si128(X, _mm_set1_epi32(static_cast<int>(0xFFFFFF3Fu))),
                           _mm_set1_epi32(0x40));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + 4 * K), X);
      }
      return;
#endif
      for (int K = 0; K < kWords; ++K)
        Out[K] = BigEndian32(
            WordOf(kLayout, [&](int I) { return steim1::LoadDiff<Field>(Data, K * kTake + I); }));
    }
  }
};

}  // namespace drumlin::steim2
