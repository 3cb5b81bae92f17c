// Which of 64 stored differences (big-endian fields of 8, 16 or 32 bits)
// fit a given width, as a bit mask, for the Steim-2 packer. A difference d
// fits b bits, two's complement, when its magnitude (d, or -d - 1 for a
// negative one) is below 2 to the power b - 1; the magnitudes are found
// once for the 64 and every width asked for is one compare of them.
#pragma once

#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "steim/steim1_words.h"

namespace drumlin::steim2 {

// Differences whose fits a step of the packer looks at.
inline constexpr int kStepDiffs = 64;

// The largest magnitude that fits Bits bits (4 to 30).
constexpr int32_t LargestMagnitude(int Bits) { return (1 << (Bits - 1)) - 1; }

template <typename Field>
class StepFits {
 public:
  // The kStepDiffs fields from Data on, all readable.
  explicit StepFits(const uint8_t* Data) {
#if defined(__SSE2__)
    // (SSE2 processors store integers little-endian: a field's bytes are
    // swapped into place.)
    for (std::size_t V = 0; V < kVectors; ++V) {
      __m128i D = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Data + 16 * V));
      if constexpr (sizeof(Field) == 1) {
        Magnitudes_[V] = _mm_xor_si128(D, _mm_cmpgt_epi8(_mm_setzero_si128(), D));
      } else if constexpr (sizeof(Field) == 2) {
        D = _mm_or_si128(_mm_slli_epi16(D, 8), _mm_srli_epi16(D, 8));
        Magnitudes_[V] = _mm_xor_si128(D, _mm_srai_epi16(D, 15));
      } else {
        D = _mm_or_si128(_mm_slli_epi16(D, 8), _mm_srli_epi16(D, 8));
        D = _mm_or_si128(_mm_slli_epi32(D, 16), _mm_srli_epi32(D, 16));
        Magnitudes_[V] = _mm_xor_si128(D, _mm_srai_epi32(D, 31));
      }
    }
#else
    for (int K = 0; K < kStepDiffs; ++K) {
      const int32_t Diff = steim1::LoadDiff<Field>(Data, K);
      Magnitudes_[K] = static_cast<uint32_t>(Diff ^ (Diff >> 31));
    }
#endif
  }

  // Bit K: difference K fits Bits bits (4 to 30, at most the field's).
  uint64_t Fits(int Bits) const {
    uint64_t Misfits = 0;
#if defined(__SSE2__)
    // Sixteen differences a step: those whose magnitudes exceed the
    // width's largest, the compares narrowed to bytes.
    for (int Q = 0; Q < 4; ++Q) {
      __m128i Over;
      if constexpr (sizeof(Field) == 1) {
        const __m128i Top = _mm_set1_epi8(static_cast<char>(LargestMagnitude(Bits)));
        Over = _mm_cmpgt_epi8(Magnitudes_[Q], Top);
      } else if constexpr (sizeof(Field) == 2) {
        const __m128i Top = _mm_set1_epi16(static_cast<int16_t>(LargestMagnitude(Bits)));
        Over = _mm_packs_epi16(_mm_cmpgt_epi16(Magnitudes_[2 * Q], Top),
                               _mm_cmpgt_epi16(Magnitudes_[2 * Q + 1], Top));
      } else {
        const __m128i Top = _mm_set1_epi32(LargestMagnitude(Bits));
        const __m128i* M = Magnitudes_ + 4 * Q;
        Over = _mm_packs_epi16(
            _mm_packs_epi32(_mm_cmpgt_epi32(M[0], Top), _mm_cmpgt_epi32(M[1], Top)),
            _mm_packs_epi32(_mm_cmpgt_epi32(M[2], Top), _mm_cmpgt_epi32(M[3], Top)));
      }
      Misfits |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(Over))} << (16 * Q);
    }
#else
    for (int K = 0; K < kStepDiffs; ++K)
      Misfits |= uint64_t{Magnitudes_[K] > static_cast<uint32_t>(LargestMagnitude(Bits))} << K;
#endif
    return ~Misfits;
  }

 private:
#if defined(__SSE2__)
  static constexpr std::size_t kVectors = kStepDiffs * sizeof(Field) / 16;
  __m128i Magnitudes_[kVectors];
#else
  uint32_t Magnitudes_[kStepDiffs];
#endif
};

}  // namespace drumlin::steim2
