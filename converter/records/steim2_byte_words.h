// The Steim-2 words of a block's stored 8-bit differences, for the Steim-2
// packer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "blocks/byte_order.h"
#include "records/steim2_gather.h"
#include "records/steim2_widths.h"
#include "records/steim2_words.h"

namespace drumlin::steim2 {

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

}  // namespace drumlin::steim2
