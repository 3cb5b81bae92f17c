// The Steim-2 words of a block's stored differences (big-endian fields of
// 8, 16 or 32 bits), many at a time, for the Steim-2 packer: the width
// classes of the fields, the layout of the word that would start at every
// place, and the words themselves made straight from the fields. The rules
// are those of steim2_words.h; internal to the packer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "blocks/byte_order.h"
#include "records/steim1_words.h"
#include "records/steim2_words.h"

namespace drumlin::steim2 {

using steim1::LoadDiff;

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
      __m128i Class = _mm_setzero_si128();
      for (int L = 0; L < 3; ++L) {
        const __m128i Past =
            _mm_or_si128(_mm_cmpgt_epi8(D, _mm_set1_epi8(static_cast<char>(kClassTop[L]))),
                         _mm_cmplt_epi8(D, _mm_set1_epi8(static_cast<char>(-kClassTop[L] - 1))));
        Class = _mm_sub_epi8(Class, Past);
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Classes + K), Class);
    }
  } else if constexpr (sizeof(Field) == 2 && !kHostIsBigEndian) {
    // Differences of 16 bits reach class 6 at most.
    for (; K + 16 <= Count; K += 16) {
      __m128i Class[2];
      for (int Half = 0; Half < 2; ++Half) {
        __m128i D = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Data + 2 * (K + 8 * Half)));
        D = _mm_or_si128(_mm_slli_epi16(D, 8), _mm_srli_epi16(D, 8));
        Class[Half] = _mm_setzero_si128();
        for (int L = 0; L < 6; ++L) {
          const __m128i Past = _mm_or_si128(
              _mm_cmpgt_epi16(D, _mm_set1_epi16(static_cast<int16_t>(kClassTop[L]))),
              _mm_cmplt_epi16(D, _mm_set1_epi16(static_cast<int16_t>(-kClassTop[L] - 1))));
          Class[Half] = _mm_sub_epi16(Class[Half], Past);
        }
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
        Class[Half] = _mm_setzero_si128();
        for (int L = 0; L < kLayoutCount; ++L) {
          const __m128i Past = _mm_or_si128(_mm_cmpgt_epi32(D, _mm_set1_epi32(kClassTop[L])),
                                            _mm_cmplt_epi32(D, _mm_set1_epi32(-kClassTop[L] - 1)));
          Class[Half] = _mm_sub_epi32(Class[Half], Past);
        }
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
inline void LayoutsOf(const uint8_t* Classes, int Count, uint8_t* Layouts) {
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

// Stored differences looked at in one go: a block's at most.
inline constexpr int kStoredChunk = 1024;

// The layouts of the words that would start at the places of stored
// differences of any width (up to kStoredChunk): a layout per place, from
// the width classes.
template <typename Field>
class FieldLayouts {
 public:
  // For the Count fields at Data; places 0 to Count - 7 get a layout.
  void Find(const uint8_t* Data, int Count) {
    Total_ = steim1::SumOfFields<Field>(Data, Count);
    ClassesOf<Field>(Data, Count, Classes_);
    std::memset(Classes_ + Count, kBeyond30Bits, sizeof Classes_ - static_cast<std::size_t>(Count));
    if (Count >= kWindow) LayoutsOf(Classes_, Count - (kWindow - 1), Layouts_);
  }
  // The sum of the differences.
  int32_t Total() const { return Total_; }
  int At(int P) const { return Layouts_[P]; }
  // The words of layout L that follow one another from P, one every 7 - L
  // places: at least the one at P, at most Most.
  template <int L>
  int Run(int P, int Most) const {
    int Words = 1;
    while (Words < Most && Layouts_[P + Words * kLayouts[L].Count] == L) ++Words;
    return Words;
  }

 private:
  int32_t Total_ = 0;
  alignas(16) uint8_t Classes_[kStoredChunk + 32];
  alignas(16) uint8_t Layouts_[kStoredChunk + 16];
};

// The same for differences of 8 bits, whose words take four to seven of
// them (layouts 0 to 3): bit masks of the places where seven fit 4 bits,
// six fit 5 bits and five fit 6 bits, and from them one mask per layout, so
// that a run of words of one layout is found 64 places at a time. Where no
// five differences in a row fit 6 bits, every word has four of 8 bits, and
// the masks of 4 and 5 bits are not looked for.
class ByteLayouts {
 public:
  void Find(const uint8_t* Data, int Count) {
    Data_ = Data;
    Count_ = Count;
    uint64_t Six[kMaskWords];
    Total_ = 0;
    for (int W = 0; W < kMaskWords; ++W) Six[W] = W * 64 < Count ? Masks64(W, 2, &Total_) : 0;
    for (int W = 0; W + 1 < kMaskWords; ++W) {
      const uint64_t Five6 = AllFit<5>(Six[W], Six[W + 1]);
      uint64_t Seven4 = 0, Six5 = 0;
      if (Five6 != 0) {
        Seven4 = AllFit<7>(Masks64(W, 0), Masks64(W + 1, 0));
        Six5 = AllFit<6>(Masks64(W, 1), Masks64(W + 1, 1));
      }
      Of_[0][W] = Seven4;
      Of_[1][W] = Six5 & ~Seven4;
      Of_[2][W] = Five6 & ~Six5;
      Of_[3][W] = ~Five6;
    }
    Of_[0][kMaskWords - 1] = Of_[1][kMaskWords - 1] = Of_[2][kMaskWords - 1] = 0;
    Of_[3][kMaskWords - 1] = ~uint64_t{0};
  }
  // The sum of the differences.
  int32_t Total() const { return Total_; }
  int At(int P) const {
    const int W = P >> 6, B = P & 63;
    for (int L = 0; L < 3; ++L)
      if (Of_[L][W] >> B & 1u) return L;
    return 3;
  }
  template <int L>
  int Run(int P, int Most) const {
    constexpr int Take = kLayouts[L].Count;
    // The places of the words of a run within 64 places from its first.
    constexpr uint64_t kEvery = [] {
      uint64_t Bits = 0;
      for (int B = 0; B < 64; B += Take) Bits |= uint64_t{1} << B;
      return Bits;
    }();
    constexpr int kPerWindow = 63 / Take + 1;
    int Words = 0;
    for (int At = P; Words < Most; At += Take * kPerWindow) {
      const int W = At >> 6, B = At & 63;
      const uint64_t Window = Of_[L][W] >> B | (Of_[L][W + 1] << 1) << (63 - B);
      const uint64_t Broken = ~Window & kEvery;
      if (Broken != 0) {
        Words += __builtin_ctzll(Broken) / Take;
        break;
      }
      Words += kPerWindow;
    }
    return std::clamp(Words, 1, Most);
  }

 private:
  // Room for the places of a chunk, the window past them, and the word
  // after that.
  static constexpr int kMaskWords = kStoredChunk / 64 + 3;

  // Bit K: difference 64 W + K fits the width of layout L (0 to 2). With
  // Sum, the differences are added to it as well.
  DRUMLIN_HOT uint64_t Masks64(int W, int L, int32_t* Sum = nullptr) const {
    const int From = 64 * W;
    if (From >= Count_) return 0;
    const uint8_t* Bytes = Data_ + From;
    uint8_t Last[64];
    const int Here = Count_ - From < 64 ? Count_ - From : 64;
    if (Here < 64) {
      // The last differences, from a copy; none past them fits.
      std::memset(Last, 0x80, sizeof Last);
      std::memcpy(Last, Bytes, static_cast<std::size_t>(Here));
      Bytes = Last;
    }
    uint64_t Mask = 0;
#if defined(__SSE2__)
    const __m128i SignBits = _mm_set1_epi8(static_cast<char>(0x80));
    __m128i Totals = _mm_setzero_si128();
    for (int Q = 0; Q < 4; ++Q) {
      const __m128i D = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Bytes + 16 * Q));
      // The difference, or for a negative one its complement: -d - 1.
      const __m128i M = _mm_xor_si128(D, _mm_cmpgt_epi8(_mm_setzero_si128(), D));
      const __m128i Fit = _mm_cmplt_epi8(M, _mm_set1_epi8(static_cast<char>(kClassTop[L] + 1)));
      Mask |= static_cast<uint64_t>(_mm_movemask_epi8(Fit) & 0xFFFF) << (16 * Q);
      if (Sum)
        Totals =
            _mm_add_epi64(Totals, _mm_sad_epu8(_mm_xor_si128(D, SignBits), _mm_setzero_si128()));
    }
    if (Sum) {
      const int64_t Unsigned =
          _mm_cvtsi128_si64(Totals) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(Totals, Totals));
      *Sum += static_cast<int32_t>(Unsigned - 128 * Here);
    }
#else
    for (int K = 0; K < Here; ++K) {
      const int32_t D = static_cast<int8_t>(Bytes[K]);
      if (WidthClass(D) <= L) Mask |= uint64_t{1} << K;
      if (Sum) *Sum += D;
    }
#endif
    return Here < 64 ? Mask & ((uint64_t{1} << Here) - 1u) : Mask;
  }

  // Bit K: the N bits from K on (of Low, then High) are all set.
  template <int N>
  static uint64_t AllFit(uint64_t Low, uint64_t High) {
    uint64_t All = Low;
    [&]<int... I>(std::integer_sequence<int, I...>) {
      ((All &= Low >> (I + 1) | High << (63 - I)), ...);
    }
    (std::make_integer_sequence<int, N - 1>());
    return All;
  }

  const uint8_t* Data_ = nullptr;
  int Count_ = 0;
  int32_t Total_ = 0;
  uint64_t Of_[4][kMaskWords];
};

// The word of layout L (0 to 3) from eight big-endian 8-bit fields at Data
// (the first 7 - L of them its differences), as a native value. The fields'
// low bits are gathered pairwise: bytes into 16-bit units, units into
// halves, halves into the whole, then the fields past the word's shifted
// out.
template <int L>
DRUMLIN_HOT uint32_t ByteWord(const uint8_t* Data) {
  static_assert(L >= 0 && L <= 3, "differences of 8 bits make words of 4 to 8 bits");
  constexpr int Bits = kLayouts[L].Bits;
  // The low bits of the word's bytes, and the bits of the bytes past them.
  constexpr uint64_t Fields = (0x0101010101010101u * ((1u << Bits) - 1u)) &
                              ~((uint64_t{1} << 8 * (8 - kLayouts[L].Count)) - 1u);
  constexpr int Drop = Bits * (8 - kLayouts[L].Count);
  uint64_t X;
  std::memcpy(&X, Data, sizeof X);
  if constexpr (!kHostIsBigEndian) X = ByteSwap64(X);
  X &= Fields;
  X = (X & 0x00FF00FF00FF00FFu) | ((X & 0xFF00FF00FF00FF00u) >> (8 - Bits));
  X = (X & 0x0000FFFF0000FFFFu) | ((X & 0xFFFF0000FFFF0000u) >> (16 - 2 * Bits));
  X = (X & 0x00000000FFFFFFFFu) | ((X & 0xFFFFFFFF00000000u) >> (32 - 4 * Bits));
  return kLayouts[L].Top << 30 | static_cast<uint32_t>(X >> Drop);
}

// The word of layout L from the differences at Values, as a native value.
template <int L>
DRUMLIN_HOT uint32_t ValueWord(const int32_t* Values) {
  return WordOf(L, [Values](int K) { return Values[K]; });
}

inline uint32_t ValueWord(int L, const int32_t* Values) {
  switch (L) {
    case 0: return ValueWord<0>(Values);
    case 1: return ValueWord<1>(Values);
    case 2: return ValueWord<2>(Values);
    case 3: return ValueWord<3>(Values);
    case 4: return ValueWord<4>(Values);
    case 5: return ValueWord<5>(Values);
    default: return ValueWord<6>(Values);
  }
}

}  // namespace drumlin::steim2
