// The Steim-2 words of a block's stored 16- or 32-bit differences, for the
// Steim-2 packer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "blocks/byte_order.h"
#include "records/steim1_words.h"
#include "records/steim2_gather.h"
#include "records/steim2_widths.h"
#include "records/steim2_words.h"

namespace drumlin::steim2 {

// Runs of words of one layout that the common kinds of data make, several
// words at a time: four 8-bit differences a word from fields of 8 bits (the
// fields are the words), two 15-bit differences from fields of 16 bits, one
// 30-bit difference from fields of 32 bits.
template <typename Field>
struct StoredRun {
  static constexpr int kLayout = sizeof(Field) == 1 ? 3 : sizeof(Field) == 2 ? 5 : 6;
  static constexpr int kTake = kLayouts[kLayout].Count;
  // Words put at a time, and the places they span.
  static constexpr int kWords = sizeof(Field) == 1 ? 4 : sizeof(Field) == 2 ? 8 : 16;
  static constexpr int kSpan = kWords * kTake;

  // The kWords words from the fields at Data, as they stand in the file.
  static void Put(const uint8_t* Data, uint32_t* Out) {
    if constexpr (sizeof(Field) == 1) {
      std::memcpy(Out, Data, 4 * kWords);
    } else {
#if defined(__SSE2__)
      if constexpr (!kHostIsBigEndian) {
        for (int K = 0; K < kWords / 4; ++K) {
          __m128i X = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Data + 16 * K));
          if constexpr (sizeof(Field) == 2) {
            // Native 16-bit fields, two to a lane: the first low, the second high.
            X = _mm_or_si128(_mm_slli_epi16(X, 8), _mm_srli_epi16(X, 8));
            const __m128i Low15 = _mm_set1_epi32(0x7FFF);
            X = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(_mm_and_si128(X, Low15), 15),
                                          _mm_and_si128(_mm_srli_epi32(X, 16), Low15)),
                             _mm_set1_epi32(static_cast<int>(0x80000000u)));
            // Back to big-endian.
            X = _mm_or_si128(_mm_slli_epi16(X, 8), _mm_srli_epi16(X, 8));
            X = _mm_or_si128(_mm_slli_epi32(X, 16), _mm_srli_epi32(X, 16));
          } else {
            // The top byte of each big-endian field, first in memory, takes
            // the word's top bits 01.
            X = _mm_or_si128(_mm_and_si128(X, _mm_set1_epi32(static_cast<int>(0xFFFFFF3Fu))),
                             _mm_set1_epi32(0x40));
          }
          _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + 4 * K), X);
        }
        return;
      }
#endif
      for (int K = 0; K < kWords; ++K)
        Out[K] = BigEndian32(
            WordOf(kLayout, [&](int I) { return LoadDiff<Field>(Data, K * kTake + I); }));
    }
  }
};

// The words of stored differences of 16 or 32 bits: the layout of every
// place from the width classes, then word by word; words of the layout of
// the run of the kind of data (StoredRun) that follow one another, found
// from a bit mask of the places with that layout, are made several at a
// time.
template <typename Field>
class FieldWords {
 public:
  // For the Count differences at Data, readable 64 bytes past the last.
  void Find(const uint8_t* Data, int Count) {
    Data_ = Data;
    Total_ = steim1::SumOfFields<Field>(Data, Count);
    ClassesOf<Field>(Data, Count, Classes_);
    std::memset(Classes_ + Count, kBeyond30Bits, 32);
    const int Places = Count - (kWindow - 1);
    const int Windows = Places > 0 ? (Places + 63) / 64 : 0;
    if (Places > 0) LayoutsOf(Classes_, Places, Layouts_);
    std::memset(Layouts_ + (Places > 0 ? Places : 0), kBeyond30Bits, 64);
    for (int W = 0; W < Windows; ++W) {
      uint64_t Mask = 0;
#if defined(__SSE2__)
      for (int Q = 0; Q < 4; ++Q) {
        const __m128i Here =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(Layouts_ + 64 * W + 16 * Q));
        const int Same = _mm_movemask_epi8(_mm_cmpeq_epi8(Here, _mm_set1_epi8(Run::kLayout)));
        Mask |= static_cast<uint64_t>(Same & 0xFFFF) << (16 * Q);
      }
#else
      for (int K = 0; K < 64; ++K) Mask |= uint64_t{Layouts_[64 * W + K] == Run::kLayout} << K;
#endif
      Runs_[W] = Mask;
    }
    for (int W = Windows; W < kMaskWords; ++W) Runs_[W] = 0;
    Places_ = Places > 0 ? Places : 0;
    RunPlaces_ = 0;
    for (int W = 0; W < Windows; ++W) RunPlaces_ += __builtin_popcountll(Runs_[W]);
  }

  int32_t Total() const { return Total_; }

  // As ByteWords::Make; stops at a place whose difference fits no word,
  // with Beyond set.
  int Make(int& At, int& Last, int Places, int Room, uint32_t* Words, uint8_t* Codes,
           bool& Beyond) const {
    // Runs are looked for where at least half the places have their layout.
    const bool Runs = 2 * RunPlaces_ >= Places_;
    if (FastBitExtract())
      return Runs ? MakeWords<true, true>(At, Last, Places, Room, Words, Codes, Beyond)
                  : MakeWords<true, false>(At, Last, Places, Room, Words, Codes, Beyond);
    return Runs ? MakeWords<false, true>(At, Last, Places, Room, Words, Codes, Beyond)
                : MakeWords<false, false>(At, Last, Places, Room, Words, Codes, Beyond);
  }

 private:
  template <bool Extract, bool Runs>
  int MakeWords(int& At, int& Last, int Places, int Room, uint32_t* Words, uint8_t* Codes,
                bool& Beyond) const {
    constexpr int kTake = Run::kTake;
    // The places of the words of a run within 64 places from its first.
    constexpr uint64_t kEvery = kTake == 1 ? ~uint64_t{0} : 0x5555555555555555u;
    static_assert(kTake == 1 || kTake == 2, "runs of one or two differences a word");
    // Kept apart from the words and codes stored, which could alias them.
    const uint8_t* const Data = Data_;
    int Here = At, LastHere = Last;
    bool Stop = false;
    int Made = 0;
    while (Here < Places && Made < Room) {
      int Many = 0;
      if constexpr (Runs) {
        const int W = Here >> 6, B = Here & 63;
        const uint64_t Stops = ~(Runs_[W] >> B | (Runs_[W + 1] << 1) << (63 - B)) & kEvery;
        Many = Stops != 0 ? __builtin_ctzll(Stops) / kTake : 64 / kTake;
        Many = std::min(Many, Run::kWords);
        Many = std::min(Many, Room - Made);
        Many = std::min(Many, (Places - Here + kTake - 1) / kTake);
      }
      if (Many > 0) {
        // Run::kWords words made, the first Many of them kept.
        Run::Put(Data + sizeof(Field) * static_cast<std::size_t>(Here), Words + Made);
        std::memset(Codes + Made, static_cast<int>(kLayouts[Run::kLayout].Code), Run::kWords);
        Made += Many;
        LastHere = Here + kTake * (Many - 1);
        Here += kTake * Many;
        continue;
      }
      const int L = Layouts_[Here];
      if (L == kBeyond30Bits) {
        Stop = true;
        break;
      }
      Words[Made] = BigEndian32(
          StoredWord<Field, Extract>(Data + sizeof(Field) * static_cast<std::size_t>(Here), L));
      Codes[Made] = static_cast<uint8_t>(kLayouts[L].Code);
      ++Made;
      LastHere = Here;
      Here += kLayouts[L].Count;
    }
    At = Here;
    Last = LastHere;
    Beyond = Stop;
    return Made;
  }

  using Run = StoredRun<Field>;
  static constexpr int kMaskWords = kCopied / 64 + 3;
  const uint8_t* Data_ = nullptr;
  int32_t Total_ = 0;
  int Places_ = 0;
  int RunPlaces_ = 0;  // places whose layout is the run's
  alignas(16) uint8_t Classes_[kCopied + 32];
  alignas(16) uint8_t Layouts_[kCopied + 64];
  // Bit K: the layout at place K is the run's.
  uint64_t Runs_[kMaskWords];
};

}  // namespace drumlin::steim2
