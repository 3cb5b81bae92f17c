// The width classes of a block's stored differences (big-endian fields of
// 8, 16 or 32 bits) and the layout of the Steim-2 word that would start at
// every place, many at a time, for the Steim-2 packer; the rules are those
// of steim2_words.h.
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

using steim1::LoadDiff;

// Stored differences looked at in one go: a block's at most.
inline constexpr int kStoredChunk = 1024;
// Differences the packer's copy holds at most: the stored ones and the
// queued ones before them.
inline constexpr int kCopied = kStoredChunk + kWindow;

// The largest difference of each width class but the last.
inline constexpr int32_t kClassTop[kLayoutCount] = {7, 15, 31, 127, 511, 16383, 536870911};

// Width classes of Count big-endian fields of type Field, into Classes.
template <typename Field>
DRUMLIN_HOT void ClassesOf(const uint8_t* Data, int Count, uint8_t* Classes) {
  int K = 0;
#if defined(__SSE2__)
  if constexpr (sizeof(Field) == 1) {
    // Differences of 8 bits reach class 3 at most.
    for (; K + 16 <= Count; K += 16) {
      const __m128i D = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Data + K));
      // The difference, or for a negative one its complement: -d - 1.
      const __m128i M = _mm_xor_si128(D, _mm_cmpgt_epi8(_mm_setzero_si128(), D));
      __m128i Class = _mm_setzero_si128();
      for (int L = 0; L < 3; ++L)
        Class =
            _mm_sub_epi8(Class, _mm_cmpgt_epi8(M, _mm_set1_epi8(static_cast<char>(kClassTop[L]))));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Classes + K), Class);
    }
  } else if constexpr (sizeof(Field) == 2 && !kHostIsBigEndian) {
    // Differences of 16 bits reach class 6 at most.
    for (; K + 16 <= Count; K += 16) {
      __m128i Class[2];
      for (int Half = 0; Half < 2; ++Half) {
        __m128i D = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Data + 2 * (K + 8 * Half)));
        D = _mm_or_si128(_mm_slli_epi16(D, 8), _mm_srli_epi16(D, 8));
        const __m128i M = _mm_xor_si128(D, _mm_srai_epi16(D, 15));
        Class[Half] = _mm_setzero_si128();
        for (int L = 0; L < 6; ++L)
          Class[Half] = _mm_sub_epi16(
              Class[Half], _mm_cmpgt_epi16(M, _mm_set1_epi16(static_cast<int16_t>(kClassTop[L]))));
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Classes + K),
                       _mm_packus_epi16(Class[0], Class[1]));
    }
  } else if constexpr (sizeof(Field) == 4 && !kHostIsBigEndian) {
    for (; K + 8 <= Count; K += 8) {
      __m128i Class[2];
      for (int Half = 0; Half < 2; ++Half) {
        __m128i D = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Data + 4 * (K + 4 * Half)));
        D = _mm_or_si128(_mm_slli_epi16(D, 8), _mm_srli_epi16(D, 8));
        D = _mm_or_si128(_mm_slli_epi32(D, 16), _mm_srli_epi32(D, 16));
        const __m128i M = _mm_xor_si128(D, _mm_srai_epi32(D, 31));
        Class[Half] = _mm_setzero_si128();
        for (int L = 0; L < kLayoutCount; ++L)
          Class[Half] =
              _mm_sub_epi32(Class[Half], _mm_cmpgt_epi32(M, _mm_set1_epi32(kClassTop[L])));
      }
      const __m128i Words = _mm_packs_epi32(Class[0], Class[1]);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(Classes + K), _mm_packus_epi16(Words, Words));
    }
  }
#endif
  for (; K < Count; ++K) Classes[K] = static_cast<uint8_t>(WidthClass(LoadDiff<Field>(Data, K)));
}

// The layout of the word that would start at each of Count places, into
// Layouts, from the width classes: Classes must hold Count + 22 entries
// (beyond the differences there, kBeyond30Bits). Layout L is chosen when
// the widest of the first 7 - L classes is at most L and no denser layout
// is; counting the layouts that fail gives the one chosen, since a layout
// that holds makes every sparser one hold as well.
DRUMLIN_HOT void LayoutsOf(const uint8_t* Classes, int Count, uint8_t* Layouts) {
  int P = 0;
#if defined(__SSE2__)
  for (; P < Count; P += 16) {
    __m128i Widest = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Classes + P));
    __m128i Failed = _mm_cmpgt_epi8(Widest, _mm_set1_epi8(6));  // the 30-bit word
    for (int K = 1; K < kWindow; ++K) {
      // Widest among the first K + 1: fails the layout of K + 1 differences.
      Widest =
          _mm_max_epu8(Widest, _mm_loadu_si128(reinterpret_cast<const __m128i*>(Classes + P + K)));
      Failed =
          _mm_add_epi8(Failed, _mm_cmpgt_epi8(Widest, _mm_set1_epi8(static_cast<char>(6 - K))));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Layouts + P),
                     _mm_sub_epi8(_mm_setzero_si128(), Failed));
  }
#endif
  for (; P < Count; ++P) Layouts[P] = static_cast<uint8_t>(ChooseLayout(Classes + P, kWindow));
}

}  // namespace drumlin::steim2
