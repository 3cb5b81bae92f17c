// The Steim-2 packer's copy of a block's stored differences (big-endian
// fields of 8, 16 or 32 bits): copied sixteen bytes at a time and summed
// on the way, reading nothing past them.
#pragma once

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "steim/steim1_words.h"

namespace drumlin::steim2 {

// Copies the Count fields at From to To and returns their sum (wrapping on
// 32 bits).
template <typename Field>
int32_t CopyFields(uint8_t* To, const uint8_t* From, int Count) {
  const std::size_t Bytes = sizeof(Field) * static_cast<std::size_t>(Count);
  std::size_t K = 0;
  uint32_t Sum = 0;
#if defined(__SSE2__)
  // (SSE2 processors store integers little-endian.) Bytes are summed with
  // their sign bits flipped, each its value plus 128, which is taken off at
  // the end; wider fields with their bytes swapped into place.
  __m128i Totals = _mm_setzero_si128();
  for (; K + 16 <= Bytes; K += 16) {
    const __m128i Chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(From + K));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(To + K), Chunk);
    if constexpr (sizeof(Field) == 1) {
      const __m128i Flipped = _mm_xor_si128(Chunk, _mm_set1_epi8(static_cast<char>(0x80)));
      Totals = _mm_add_epi64(Totals, _mm_sad_epu8(Flipped, _mm_setzero_si128()));
    } else {
      __m128i V = _mm_or_si128(_mm_slli_epi16(Chunk, 8), _mm_srli_epi16(Chunk, 8));
      if constexpr (sizeof(Field) == 2) {
        Totals = _mm_add_epi32(Totals, _mm_madd_epi16(V, _mm_set1_epi16(1)));
      } else {
        V = _mm_or_si128(_mm_slli_epi32(V, 16), _mm_srli_epi32(V, 16));
        Totals = _mm_add_epi32(Totals, V);
      }
    }
  }
  alignas(16) uint32_t Lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(Lanes), Totals);
  if constexpr (sizeof(Field) == 1)
    Sum = Lanes[0] + Lanes[2] - 128u * static_cast<uint32_t>(K);
  else
    Sum = Lanes[0] + Lanes[1] + Lanes[2] + Lanes[3];
  if (K < Bytes && Bytes >= 16) {
    // The last sixteen bytes, over some copied already.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(To + Bytes - 16),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(From + Bytes - 16)));
  } else if (K < Bytes) {
    std::memcpy(To + K, From + K, Bytes - K);
  }
#else
  std::memcpy(To, From, Bytes);
#endif
  for (std::size_t F = K / sizeof(Field); F < static_cast<std::size_t>(Count); ++F)
    Sum += static_cast<uint32_t>(steim1::LoadDiff<Field>(From, static_cast<int>(F)));
  return static_cast<int32_t>(Sum);
}

}  // namespace drumlin::steim2
