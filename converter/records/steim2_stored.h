// The Steim-2 words of a block's stored differences (big-endian fields of
// 8, 16 or 32 bits), many at a time, for the Steim-2 packer: the width
// classes of the fields, the layout of the word that would start at every
// place, and the words made straight from the fields, one by one or, for a
// run of words of one layout, several at once. The rules are those of
// steim2_words.h; internal to the packer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "blocks/byte_order.h"
#include "records/steim1_words.h"
#include "records/steim2_words.h"
#include "records/steim_frames.h"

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

// The eight big-endian 8-bit fields at Data as one number, the first in the
// top byte.
inline uint64_t Load64(const uint8_t* Data) {
  uint64_t X;
  std::memcpy(&X, Data, sizeof X);
  return kHostIsBigEndian ? X : ByteSwap64(X);
}

// The bits of the fields of the word of layout L (0 to 3) among eight 8-bit
// differences, the first in the top byte: the low bits of its 7 - L bytes.
struct ByteFields {
  uint64_t Mask;
  uint8_t Bytes, Units, Halves, Drop;  // the shifts that gather them (ByteWord)
  uint32_t Top;                        // the word's own top bits
};
inline constexpr ByteFields kByteFields[4] = {
    {0x0F0F0F0F0F0F0F00u, 4, 8, 16, 4, 2u << 30},
    {0x1F1F1F1F1F1F0000u, 3, 6, 12, 10, 1u << 30},
    {0x3F3F3F3F3F000000u, 2, 4, 8, 18, 0u},
    {0xFFFFFFFF00000000u, 0, 0, 0, 32, 0u},
};

// The bits of Value that Mask selects, in their order, in the low bits of
// the result: the processor's own instruction (BMI2 pext) where it has one
// and does it fast (FastBitExtract), else none is used.
inline uint64_t BitExtract(uint64_t Value, uint64_t Mask) {
#if defined(__x86_64__)
  uint64_t Bits;
  asm("pextq %2, %1, %0" : "=r"(Bits) : "r"(Value), "r"(Mask));
  return Bits;
#else
  uint64_t Bits = 0;
  for (int Out = 0; Mask != 0; Mask &= Mask - 1, ++Out)
    Bits |= (Value >> __builtin_ctzll(Mask) & 1u) << Out;
  return Bits;
#endif
}

// Whether BitExtract is the processor's and fast: chosen once, for
// processors that run it in one step (not the AMD ones before Zen 3, which
// take many); tests switch it to hold both ways of making words against
// the rules.
inline bool& FastBitExtract() {
  static bool Fast = [] {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    __builtin_cpu_init();
    return __builtin_cpu_supports("bmi2") &&
           (__builtin_cpu_is("intel") || __builtin_cpu_is("znver3"));
#else
    return false;
#endif
  }();
  return Fast;
}

// The word of layout L (0 to 3) from eight 8-bit differences, the first in
// the top byte of Eight (the first 7 - L of them the word's), as a native
// value. With the processor's bit extraction, the fields in one step;
// without, their low bits gathered pairwise: bytes into 16-bit units, units
// into halves, halves into the whole; then the fields past the word's
// shifted out.
template <bool Extract>
DRUMLIN_HOT uint32_t ByteWord(uint64_t Eight, int L) {
  const ByteFields& G = kByteFields[L];
  if constexpr (Extract) return G.Top | static_cast<uint32_t>(BitExtract(Eight, G.Mask));
  // Each step keeps the lower part of every pair and moves the upper part
  // down next to it.
  uint64_t X = Eight & G.Mask;
  uint64_t Lower = X & 0x00FF00FF00FF00FFu;
  X = Lower | (X ^ Lower) >> G.Bytes;
  Lower = X & 0x0000FFFF0000FFFFu;
  X = Lower | (X ^ Lower) >> G.Units;
  Lower = X & 0x00000000FFFFFFFFu;
  X = Lower | (X ^ Lower) >> G.Halves;
  return G.Top | static_cast<uint32_t>(X >> G.Drop);
}

// The word of layout 4 or 5 (three 10-bit or two 15-bit differences) from
// four 16-bit differences, the first in the top bits of Four: their low
// bits gathered as in ByteWord, from 16-bit units on.
DRUMLIN_HOT uint32_t UnitWord(uint64_t Four, int L) {
  const bool Three = L == 4;
  uint64_t X = Four & (Three ? 0x03FF03FF03FF0000u : 0x7FFF7FFF00000000u);
  X = (X & 0x0000FFFF0000FFFFu) | ((X & 0xFFFF0000FFFF0000u) >> (Three ? 6 : 1));
  X = (X & 0x00000000FFFFFFFFu) | ((X & 0xFFFFFFFF00000000u) >> (Three ? 12 : 2));
  return (Three ? 3u << 30 : 2u << 30) | static_cast<uint32_t>(X >> (Three ? 10 : 30));
}

// The low bytes of the four big-endian 16-bit fields at Data, the first in
// the top byte: for differences that fit 8 bits, their 8-bit fields.
inline uint32_t LowBytes4(const uint8_t* Data) {
  uint64_t X = Load64(Data) & 0x00FF00FF00FF00FFu;
  X = (X | X >> 8) & 0x0000FFFF0000FFFFu;
  return static_cast<uint32_t>(X | X >> 16);
}

// The bits of the fields of the word of layout L among eight 16-bit or
// four 32-bit fields, the first on top: in the first eight bytes and in the
// next eight, gathered by BitExtract and the first part shifted over the
// second.
struct WideFields {
  uint64_t First, Second;
  int Shift;
};
inline constexpr WideFields kFields16[kLayoutCount] = {
    {0x000F000F000F000Fu, 0x000F000F000F0000u, 12},
    {0x001F001F001F001Fu, 0x001F001F00000000u, 10},
    {0x003F003F003F003Fu, 0x003F000000000000u, 6},
    {0x00FF00FF00FF00FFu, 0, 0},
    {0x03FF03FF03FF0000u, 0, 0},
    {0x7FFF7FFF00000000u, 0, 0},
    {0xFFFF000000000000u, 0, 0},  // the one 16-bit field, to be sign-extended
};
inline constexpr WideFields kFields32[kLayoutCount] = {
    {},
    {},
    {},  // five to seven fields: more than sixteen bytes
    {0x000000FF000000FFu, 0x000000FF000000FFu, 16},
    {0x000003FF000003FFu, 0x000003FF00000000u, 10},
    {0x00007FFF00007FFFu, 0, 0},
    {0x3FFFFFFF00000000u, 0, 0},
};

// The word of layout L that starts with the field at Data, as a native
// value: the fields of the whole window of seven, and past it up to a
// 64-bit load's end, must be readable. With the processor's bit extraction
// the fields are gathered in one or two steps; without, fields of 16 bits
// are narrowed to bytes (for layouts of 8 bits or less) or gathered
// pairwise (10 and 15 bits), each way made and the layout's taken without a
// branch.
template <typename Field, bool Extract>
DRUMLIN_HOT uint32_t StoredWord(const uint8_t* Data, int L) {
  const uint32_t Top = kLayouts[L].Top << 30;
  if constexpr (sizeof(Field) == 1) {
    return ByteWord<Extract>(Load64(Data), L);  // differences of 8 bits take layouts 0 to 3 only
  } else if constexpr (sizeof(Field) == 2 && Extract) {
    const WideFields& G = kFields16[L];
    const uint32_t Bits = static_cast<uint32_t>(BitExtract(Load64(Data), G.First) << G.Shift |
                                                BitExtract(Load64(Data + 8), G.Second));
    if (L == 6) return Top | (static_cast<uint32_t>(static_cast<int16_t>(Bits)) & 0x3FFFFFFFu);
    return Top | Bits;
  } else if constexpr (sizeof(Field) == 2) {
    const uint32_t Narrow =
        ByteWord<false>(uint64_t{LowBytes4(Data)} << 32 | LowBytes4(Data + 8), L < 3 ? L : 3);
    const uint32_t Units = UnitWord(Load64(Data), L);
    const uint32_t Single =
        1u << 30 | (static_cast<uint32_t>(LoadDiff<int16_t>(Data, 0)) & 0x3FFFFFFFu);
    return L <= 3 ? Narrow : L < 6 ? Units : Single;
  } else {
    if (Extract && L >= 3) {
      const WideFields& G = kFields32[L];
      return Top | static_cast<uint32_t>(BitExtract(Load64(Data), G.First) << G.Shift |
                                         BitExtract(Load64(Data + 8), G.Second));
    }
    return WordOf(L, [Data](int K) { return LoadDiff<int32_t>(Data, K); });
  }
}

// The words of stored differences of 8 bits, whose words take four to seven
// of them (layouts 0 to 3). Bit masks mark the places where five
// differences fit 6 bits, six fit 5 bits and seven fit 4 bits, and give the
// layout at every place as two bit planes; where no five fit 6 bits the
// word has four 8-bit differences and is their four bytes as they stand, so
// words of that kind are copied sixteen at a time where a stretch of 64
// places has no other.
class ByteWords {
 public:
  // For the Count differences at Data, followed by 64 bytes of 0.
  void Find(const uint8_t* Data, int Count) {
    Data_ = Data;
    Total_ = 0;
    // Bit K of Fits[L]: difference K fits layout L (none past the last).
    uint64_t Fits[3][kMaskWords];
    const int Windows = (Count + 63) / 64;
    for (int W = 0; W < Windows; ++W) Fits64(Data + 64 * W, std::min(Count - 64 * W, 64), Fits, W);
    for (int W = Windows; W < kMaskWords; ++W) Fits[0][W] = Fits[1][W] = Fits[2][W] = 0;
    // (The runs of a window look two windows ahead; the windows past the
    // differences hold no word of a denser layout.)
    for (int W = 0; W < kMaskWords; ++W) {
      // Runs of 2, 4 and then 5, 6 or 7 fitting differences from each place.
      const uint64_t Five6 = W < Windows ? Run5(Fits[2], W) : 0;
      Five6_[W] = Five6;
      uint64_t Six5 = 0, Seven4 = 0;
      if (Five6 != 0) {
        Six5 = Run6(Fits[1], W);
        Seven4 = Run7(Fits[0], W);
      }
      // Layout 3 less the denser layouts that hold (each holds only where
      // the sparser ones do), in two bit planes.
      High_[W] = ~Six5;
      Low_[W] = ~Five6 | (Six5 & ~Seven4);
    }
  }

  // The sum of the differences.
  int32_t Total() const { return Total_; }

  // The words of the places from At on, up to Places and as many as Room,
  // into Words (as they stand in the file) and their codes into Codes, each
  // with room for 16 more. Sets At past the last word's differences and
  // Last to the last word's place; returns the words made.
  int Make(int& At, int& Last, int Places, int Room, uint32_t* Words, uint8_t* Codes,
           bool& /*Beyond: differences of 8 bits always fit*/) const {
    return FastBitExtract() ? MakeWords<true>(At, Last, Places, Room, Words, Codes)
                            : MakeWords<false>(At, Last, Places, Room, Words, Codes);
  }

 private:
  template <bool Extract>
  int MakeWords(int& At, int& Last, int Places, int Room, uint32_t* Words, uint8_t* Codes) const {
    constexpr uint64_t kEveryFourth = 0x1111111111111111u;
    // Codes 01 of layout 3, 11 of the others.
    constexpr uint8_t kCodes[4] = {3, 3, 3, 1};
    // Kept apart from the words and codes stored, which could alias them.
    const uint8_t* const Data = Data_;
    int Here = At, LastHere = Last;
    int Made = 0;
    while (Here < Places && Made < Room) {
      if ((View(Five6_, Here) & kEveryFourth) == 0) {
        // Sixteen words of four bytes (or fewer, at the end) from Here on.
        const int Bytes4 = std::min({16, Room - Made, (Places - Here + 3) / 4});
        std::memcpy(Words + Made, Data + Here, 64);
        std::memset(Codes + Made, static_cast<int>(kLayouts[3].Code), 16);
        Made += Bytes4;
        LastHere = Here + 4 * (Bytes4 - 1);
        Here += 4 * Bytes4;
        continue;
      }
      // The layout at a place of the 64 from Here: 3 less the denser
      // layouts that hold, from the two bit planes.
      // The planes are shifted along, the place of the next word in bit 0.
      uint64_t High = View(High_, Here), Low = View(Low_, Here);
      const uint8_t* const From = Data + Here;
      int B = 0, LastB = 0;
      const auto Next = [&] {
        const int L = static_cast<int>((High & 1u) << 1 | (Low & 1u));
        const int Take = kWindow - L;
        Words[Made] = BigEndian32(ByteWord<Extract>(Load64(From + B), L));
        Codes[Made] = kCodes[L];
        ++Made;
        LastB = B;
        B += Take;
        High >>= Take;
        Low >>= Take;
      };
      if (Places - Here >= 57 && Room - Made >= 8) {
        // Eight words, whose places (at most 7 apart) are all among the 64.
        for (int K = 0; K < 8; ++K) Next();
      } else {
        // The last words of the places or of the record.
        while (B < 57 && Here + B < Places && Made < Room) Next();
      }
      LastHere = Here + LastB;
      Here += B;
    }
    At = Here;
    Last = LastHere;
    return Made;
  }

  // Room for the places of a copy and the window of 64 past them.
  static constexpr int kMaskWords = kCopied / 64 + 3;

  // Bits From .. From + 63 of a mask.
  static uint64_t View(const uint64_t* Mask, int From) {
    const int W = From >> 6, B = From & 63;
    return Mask[W] >> B | (Mask[W + 1] << 1) << (63 - B);
  }
  // Bit K: bits K + Shift of the mask (across its words) from word W.
  static uint64_t Ahead(const uint64_t* Mask, int W, int Shift) {
    return Mask[W] >> Shift | Mask[W + 1] << (64 - Shift);
  }
  // Bit K: the runs of 2 and 4 bits from K on are set, for the word W and
  // the next.
  static uint64_t Run5(const uint64_t* F, int W) {
    const uint64_t Two = F[W] & Ahead(F, W, 1),
                   TwoNext = F[W + 1] & (F[W + 1] >> 1 | F[W + 2] << 63);
    const uint64_t Four = Two & (Two >> 2 | TwoNext << 62);
    return Four & Ahead(F, W, 4);
  }
  static uint64_t Run6(const uint64_t* F, int W) {
    const uint64_t Two = F[W] & Ahead(F, W, 1),
                   TwoNext = F[W + 1] & (F[W + 1] >> 1 | F[W + 2] << 63);
    const uint64_t Four = Two & (Two >> 2 | TwoNext << 62);
    return Four & (Two >> 4 | TwoNext << 60);
  }
  static uint64_t Run7(const uint64_t* F, int W) {
    const uint64_t Two = F[W] & Ahead(F, W, 1),
                   TwoNext = F[W + 1] & (F[W + 1] >> 1 | F[W + 2] << 63);
    const uint64_t Four = Two & (Two >> 2 | TwoNext << 62);
    const uint64_t FourNext = TwoNext & (TwoNext >> 2 | (F[W + 2] & (F[W + 2] >> 1)) << 62);
    return Four & (Four >> 3 | FourNext << 61);
  }

  // The fit masks of Here (at most 64) differences at Bytes, followed by 64
  // bytes of 0, into word W, and their sum.
  DRUMLIN_HOT void Fits64(const uint8_t* Bytes, int Here, uint64_t (&Fits)[3][kMaskWords], int W) {
    uint64_t Masks[3] = {};
#if defined(__SSE2__)
    const __m128i SignBits = _mm_set1_epi8(static_cast<char>(0x80));
    __m128i Totals = _mm_setzero_si128();
    for (int Q = 0; Q < 4; ++Q) {
      const __m128i D = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Bytes + 16 * Q));
      // The difference, or for a negative one its complement: -d - 1.
      const __m128i M = _mm_xor_si128(D, _mm_cmpgt_epi8(_mm_setzero_si128(), D));
      for (int L = 0; L < 3; ++L) {
        const __m128i Top = _mm_set1_epi8(static_cast<char>(kClassTop[L] + 1));
        Masks[L] |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmplt_epi8(M, Top)))}
                    << (16 * Q);
      }
      Totals = _mm_add_epi64(Totals, _mm_sad_epu8(_mm_xor_si128(D, SignBits), _mm_setzero_si128()));
    }
    const int64_t Unsigned =
        _mm_cvtsi128_si64(Totals) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(Totals, Totals));
    Total_ += static_cast<int32_t>(Unsigned - 128 * 64);  // the bytes past the last are 0
#else
    for (int K = 0; K < Here; ++K) {
      const int32_t D = static_cast<int8_t>(Bytes[K]);
      for (int L = WidthClass(D); L < 3; ++L) Masks[L] |= uint64_t{1} << K;
      Total_ += D;
    }
#endif
    const uint64_t Kept = Here == 64 ? ~uint64_t{0} : (uint64_t{1} << Here) - 1u;
    for (int L = 0; L < 3; ++L) Fits[L][W] = Masks[L] & Kept;
  }

  const uint8_t* Data_ = nullptr;
  int32_t Total_ = 0;
  // Bit K: five differences from K on fit 6 bits; and the layout at K, its
  // two bits in two planes.
  uint64_t Five6_[kMaskWords];
  uint64_t High_[kMaskWords];
  uint64_t Low_[kMaskWords];
};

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
