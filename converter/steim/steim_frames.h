// The data area of one 4096-byte record as the Steim packers fill it: 63
// frames of 16 32-bit words. Word 0 of every frame is its control word, the
// 2-bit code of word k in bits 31-2k and 30-2k; in frame 0, word 1 is X0
// (the record's first sample) and word 2 is Xn (its last). Data words fill
// frame 0 from word 3 on and every further frame from word 1 on, in order;
// the record is full at its 943rd. Words stand as in the file (big-endian);
// the control words stay native until Close. Shared by the Steim-1 and the
// Steim-2 packer, which differ only in the words they make.
#pragma once

#include <cstdint>
#include <cstring>

#include "blocks/byte_order.h"
#include "steim/fast_instructions.h"

namespace drumlin {

class SteimFrames {
 public:
  static constexpr int kFrameCount = 63;
  static constexpr int kWordsPerFrame = 16;
  // Every frame gives its word 0 to the control word.
  static constexpr int kDataWordsPerFrame = kWordsPerFrame - 1;
  // Frame 0 gives words 1 and 2 to X0 and Xn as well.
  static constexpr int kDataWords = kFrameCount * kDataWordsPerFrame - 2;

  using Words = uint32_t[kFrameCount][kWordsPerFrame];

  // Every word zero, the next word frame 0's word 3.
  void Clear() {
    std::memset(Words_, 0, sizeof Words_);
    Restart();
  }

  // The next word frame 0's word 3 again and every code cleared. The words
  // are filled in order and Close clears those left unfilled, so the
  // record's words need no clearing of their own.
  void Restart() {
    std::memset(Control_, 0, sizeof Control_);
    Frame_ = 0;
    Slot_ = 2;
  }

  void SetX0(int32_t Value) { Words_[0][1] = BigEndian32(static_cast<uint32_t>(Value)); }
  void SetXn(int32_t Value) { Words_[0][2] = BigEndian32(static_cast<uint32_t>(Value)); }
  int32_t X0() const { return static_cast<int32_t>(Word(0, 1)); }

  // Data words still free.
  int Room() const {
    return (kFrameCount - 1 - Frame_) * kDataWordsPerFrame + (kDataWordsPerFrame - Slot_);
  }
  bool Full() const { return Frame_ == kFrameCount - 1 && Slot_ == kWordsPerFrame - 1; }

  // Stores the next data word (as it stands in the file) with its code;
  // true when it filled the record.
  __attribute__((always_inline)) bool Put(uint32_t StoredWord, uint32_t Code) {
    if (Slot_ < kWordsPerFrame - 1) {
      ++Slot_;
    } else {
      ++Frame_;
      Slot_ = 1;
    }
    Words_[Frame_][Slot_] = StoredWord;
    Control_[Frame_] |= (Code & 3u) << (2 * (kWordsPerFrame - 1 - Slot_));
    return Full();
  }

  // Stores Count data words of one code, whole frames at a time: Fill(Out,
  // Placed) writes the next Placed words (as they stand in the file) to
  // Out[0] to Out[Placed - 1]. The record must have room for all of them;
  // true when the last filled it.
  template <typename FillWords>
  __attribute__((always_inline)) bool PutRun(int Count, uint32_t Code, FillWords&& Fill) {
    // The code in all sixteen 2-bit fields of a control word.
    const uint32_t Codes = (Code & 3u) * 0x55555555u;
    return PutInFrames(Count, [&](uint32_t* Out, int Slot, int Placed) {
      Fill(Out, Placed);
      return Codes & ((1u << (2 * (kDataWordsPerFrame - Slot))) - 1u);
    });
  }

  // Fills a record started anew (Restart) with Count data words (as they
  // stand in the file) and their codes (one a byte, readable 16 past the
  // last), as many Put calls would: frame 0 from its word 3, every further
  // frame whole, the last as far as the words go.
  void PutWords(const uint32_t* Stored, const uint8_t* Codes, int Count) {
    if (FastInstructions())
      PutWordsOf<true>(Stored, Codes, Count);
    else
      PutWordsOf<false>(Stored, Codes, Count);
  }

  // Completes the data area: the control words in place, the words after
  // the last one filled zero (their codes 00). X0 and Xn are the packer's.
  void Close() {
    uint32_t* const AfterLast = &Words_[Frame_][Slot_] + 1;
    std::memset(AfterLast, 0,
                sizeof(uint32_t) * static_cast<std::size_t>(
                                       &Words_[0][0] + kFrameCount * kWordsPerFrame - AfterLast));
    for (int F = 0; F <= Frame_; ++F) Words_[F][0] = BigEndian32(Control_[F]);
  }

  // The frames in file order; the control words are in place once Close
  // has run.
  const Words& Stored() const { return Words_; }
  // Word W of frame F as a native value.
  uint32_t Word(int F, int W) const { return W == 0 ? Control_[F] : BigEndian32(Words_[F][W]); }

 private:
  // Stores Count words frame by frame: Part(Out, Slot, Placed) writes the
  // Placed words of slots Slot+1 .. Slot+Placed of a frame at Out and gives
  // their codes, the code of slot S in bits 2 * (15 - S) (what it gives
  // for the slots past them is dropped).
  template <typename PutPart>
  __attribute__((always_inline)) bool PutInFrames(int Count, PutPart&& Part) {
    int Frame = Frame_;
    int Slot = Slot_;
    for (int Left = Count; Left > 0;) {
      if (Slot == kDataWordsPerFrame) {
        ++Frame;
        Slot = 0;
      }
      const int Placed = Left < kDataWordsPerFrame - Slot ? Left : kDataWordsPerFrame - Slot;
      const uint32_t Past = (1u << (2 * (kDataWordsPerFrame - Slot - Placed))) - 1u;
      Control_[Frame] |= Part(Words_[Frame] + Slot + 1, Slot, Placed) & ~Past;
      Slot += Placed;
      Left -= Placed;
    }
    Frame_ = Frame;
    Slot_ = Slot;
    return Full();
  }

  template <bool Extract>
  void PutWordsOf(const uint32_t* Stored, const uint8_t* Codes, int Count) {
    // The codes of the first Placed slots from a frame's first data word
    // on, the first in bits 29-28.
    const auto Kept = [](uint32_t Codes15, int Placed) {
      return Codes15 & ~((1u << (2 * (kDataWordsPerFrame - Placed))) - 1u);
    };
    // Frame 0 from word 3 (words 1 and 2 are X0 and Xn).
    const int InFirst = Count < kDataWordsPerFrame - 2 ? Count : kDataWordsPerFrame - 2;
    for (int K = 0; K < InFirst; ++K) Words_[0][3 + K] = Stored[K];
    Control_[0] = Kept(CodesOf15<Extract>(Codes), InFirst) >> 4;
    Stored += InFirst;
    Codes += InFirst;
    int F = 0, Slot = 2 + InFirst;
    for (int Left = Count - InFirst; Left > 0; Left -= kDataWordsPerFrame) {
      ++F;
      if (Left >= kDataWordsPerFrame) {
        std::memcpy(Words_[F] + 1, Stored, sizeof(uint32_t) * kDataWordsPerFrame);
        Control_[F] = CodesOf15<Extract>(Codes);
        Slot = kDataWordsPerFrame;
      } else {
        for (int K = 0; K < Left; ++K) Words_[F][1 + K] = Stored[K];
        Control_[F] = Kept(CodesOf15<Extract>(Codes), Left);
        Slot = Left;
      }
      Stored += kDataWordsPerFrame;
      Codes += kDataWordsPerFrame;
    }
    Frame_ = F;
    Slot_ = Slot;
  }

  // The 2-bit codes of 15 words (one a byte, 16 readable), the first in
  // bits 29-28 and the fifteenth in bits 1-0: the bytes' low bits gathered
  // by the processor's bit extraction, or pairwise.
  template <bool Extract>
  static uint32_t CodesOf15(const uint8_t* Codes) {
    const auto Eight = [](const uint8_t* At) {
      uint64_t X;
      std::memcpy(&X, At, sizeof X);
      if constexpr (!kHostIsBigEndian) X = ByteSwap64(X);
      if constexpr (Extract) return static_cast<uint32_t>(BitExtract(X, 0x0303030303030303u));
      X &= 0x0303030303030303u;
      X = (X & 0x00FF00FF00FF00FFu) | (X & 0xFF00FF00FF00FF00u) >> 6;
      X = (X & 0x0000FFFF0000FFFFu) | (X & 0xFFFF0000FFFF0000u) >> 12;
      X = (X & 0x00000000FFFFFFFFu) | (X & 0xFFFFFFFF00000000u) >> 24;
      return static_cast<uint32_t>(X);  // 16 bits
    };
    return (Eight(Codes) << 16 | Eight(Codes + 8)) >> 2;
  }

  Words Words_{};
  uint32_t Control_[kFrameCount]{};
  int Frame_ = 0;
  int Slot_ = 2;  // the last data word filled in Frame_
};

}  // namespace drumlin
