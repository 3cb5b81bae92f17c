// The fit masks of a step's 64 stored differences (as StepFits makes them)
// with AVX2's 32-byte compares, for the packer's fast path: only where the
// processor has AVX2 (FastInstructions), and only from functions
// compiled for it.
#pragma once

#include <cstdint>

#include "steim/steim2_step_fits.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace drumlin::steim2 {

#define DRUMLIN_AVX2 __attribute__((target("avx2"))) inline

template <typename Field>
class StepFitsAvx2 {
 public:
  // The kStepDiffs fields from Data on, all readable.
  DRUMLIN_AVX2 explicit StepFitsAvx2(const uint8_t* Data) {
    // Each field's bytes swapped into place (the processor stores integers
    // little-endian).
    const __m256i Swap =
        sizeof(Field) == 2 ? _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14,
                                              1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14)
                           : _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12,
                                              3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
    for (std::size_t V = 0; V < kVectors; ++V) {
      __m256i D = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Data + 32 * V));
      if constexpr (sizeof(Field) == 1) {
        Magnitudes_[V] = _mm256_xor_si256(D, _mm256_cmpgt_epi8(_mm256_setzero_si256(), D));
      } else if constexpr (sizeof(Field) == 2) {
        D = _mm256_shuffle_epi8(D, Swap);
        Magnitudes_[V] = _mm256_xor_si256(D, _mm256_srai_epi16(D, 15));
      } else {
        D = _mm256_shuffle_epi8(D, Swap);
        Magnitudes_[V] = _mm256_xor_si256(D, _mm256_srai_epi32(D, 31));
      }
    }
  }

  // Bit K: difference K fits Bits bits (4 to 30, at most the field's).
  DRUMLIN_AVX2 uint64_t Fits(int Bits) const {
    uint64_t Misfits = 0;
    // Thirty-two differences a step: those whose magnitudes exceed the
    // width's largest, the compares narrowed to bytes (packing works
    // within each 16-byte half, so the halves' parts are put back in
    // order).
    for (int Q = 0; Q < 2; ++Q) {
      __m256i Over;
      if constexpr (sizeof(Field) == 1) {
        const __m256i Top = _mm256_set1_epi8(static_cast<char>(LargestMagnitude(Bits)));
        Over = _mm256_cmpgt_epi8(Magnitudes_[Q], Top);
      } else if constexpr (sizeof(Field) == 2) {
        const __m256i Top = _mm256_set1_epi16(static_cast<int16_t>(LargestMagnitude(Bits)));
        Over = _mm256_permute4x64_epi64(
            _mm256_packs_epi16(_mm256_cmpgt_epi16(Magnitudes_[2 * Q], Top),
                               _mm256_cmpgt_epi16(Magnitudes_[2 * Q + 1], Top)),
            0xD8);
      } else {
        const __m256i Top = _mm256_set1_epi32(LargestMagnitude(Bits));
        const __m256i* M = Magnitudes_ + 4 * Q;
        const __m256i Halves = _mm256_packs_epi16(
            _mm256_packs_epi32(_mm256_cmpgt_epi32(M[0], Top), _mm256_cmpgt_epi32(M[1], Top)),
            _mm256_packs_epi32(_mm256_cmpgt_epi32(M[2], Top), _mm256_cmpgt_epi32(M[3], Top)));
        Over = _mm256_permutevar8x32_epi32(Halves, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
      }
      Misfits |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(Over))} << (32 * Q);
    }
    return ~Misfits;
  }

 private:
  static constexpr std::size_t kVectors = kStepDiffs * sizeof(Field) / 32;
  __m256i Magnitudes_[kVectors];
};

#undef DRUMLIN_AVX2

}  // namespace drumlin::steim2

#endif
