// The Steim-2 words of a block's stored differences (big-endian fields of
// 8, 16 or 32 bits), for the Steim-2 packer. The places are taken in steps
// of up to kStepPlaces, each step's layouts found at once from the fit
// masks of its 64 differences (steim2_step_layouts.h). Words of the layout
// of the run of the kind of data (StoredRun) are made several at a time,
// up to the first place of another layout where a word begins and again
// after the last such place of the step; the words between are made one
// by one, each of the layout of its place.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "blocks/byte_order.h"
#include "steim/steim1_words.h"
#include "steim/steim2_gather.h"
#include "steim/steim2_run_words.h"
#include "steim/steim2_step_fits_avx2.h"
#include "steim/steim2_step_layouts.h"
#include "steim/steim2_words.h"

namespace drumlin::steim2 {

template <typename Field>
class StoredWords {
 public:
  // Fields readable past the last difference of Data: a step's.
  static constexpr int kReadablePast = kStepDiffs;

  // For the differences at Data, followed by kReadablePast fields of 0.
  explicit StoredWords(const uint8_t* Data) : Data_(Data) {}

  // The words of the places from At on, up to Places (whose seven
  // differences are there) and as many as Room, into Words (as they stand
  // in the file) and their codes into Codes, each with room for 16 more.
  // Sets At past the last word's differences and Last to the last word's
  // place; returns the words made. Stops at a place whose difference fits
  // no word, with Beyond set.
  int Make(int& At, int& Last, int Places, int Room, uint32_t* Words, uint8_t* Codes,
           bool& Beyond) const {
    return FastInstructions() ? MakeFast(At, Last, Places, Room, Words, Codes, Beyond)
                              : MakeWords<false>(At, Last, Places, Room, Words, Codes, Beyond);
  }

 private:
  using Run = StoredRun<Field>;
  // The places of the run's words from a place on, within 64 places.
  static constexpr uint64_t kEvery = Run::kTake == 1   ? ~uint64_t{0}
                                     : Run::kTake == 2 ? 0x5555555555555555u
                                                       : 0x1111111111111111u;
  // The run's words that begin among a step's places.
  static constexpr int kStepWords = (kStepPlaces + Run::kTake - 1) / Run::kTake;

  // The run's words that follow one another from place Here on, counted
  // step by step while a step's words are all the run's (as far as Places
  // and Left words go), then up to the first of another layout.
  template <typename Fits>
  DRUMLIN_HOT int RunAfter(int Here, int Places, int Left) const {
    int Words = 0;
    while (Words < Left && Here + kStepPlaces <= Places) {
      const Fits Step(Data_ + sizeof(Field) * static_cast<std::size_t>(Here));
      const uint64_t Stops = StepLayouts<Field, Fits>::template Breaks<Run::kLayout>(Step) &
                             kEvery & ((uint64_t{1} << kStepPlaces) - 1u);
      if (Stops != 0) return Words + __builtin_ctzll(Stops) / Run::kTake;
      Words += kStepWords;
      Here += kStepWords * Run::kTake;
    }
    return Words;
  }

  // The fast path, compiled for the processor's fast instructions with
  // everything it calls in it: the AVX2 fit masks, the bit extraction, and
  // BMI2's shifts in the loop of one word after another.
  __attribute__((target("avx2,bmi2"), flatten)) int MakeFast(int& At, int& Last, int Places,
                                                             int Room, uint32_t* Words,
                                                             uint8_t* Codes, bool& Beyond) const {
    return MakeWords<true>(At, Last, Places, Room, Words, Codes, Beyond);
  }

  template <bool Extract>
  DRUMLIN_HOT int MakeWords(int& At, int& Last, int Places, int Room, uint32_t* Words,
                            uint8_t* Codes, bool& Beyond) const {
    // Kept apart from the words and codes stored, which could alias them.
    const uint8_t* const Data = Data_;
    int Here = At, LastHere = Last, Made = 0;
    bool Stop = false;
    while (Here < Places && Made < Room && !Stop) {
      const uint8_t* const From = Data + sizeof(Field) * static_cast<std::size_t>(Here);
      using Fits = std::conditional_t<Extract, StepFitsAvx2<Field>, StepFits<Field>>;
      const StepLayouts<Field, Fits> Step{Fits(From)};
      // The step's places where a word may begin, and those of them whose
      // word would not be the run's.
      const int Limit = std::min(kStepPlaces, Places - Here);
      const uint64_t Others = ~Step.Is(Run::kLayout) & ((uint64_t{1} << Limit) - 1u);
      // Many of the run's words from place B on (as far as Room goes); the
      // place after them.
      const auto PutRun = [&](int B, int Many) {
        Many = std::min(Many, Room - Made);
        while (Many > 0) {
          Run::template Put<std::conditional_t<Extract, Lanes8, Lanes4>>(
              From + sizeof(Field) * static_cast<std::size_t>(B), Words + Made);
          std::memset(Codes + Made, kWordKinds<Field>.Code[Run::kLayout], Run::kWords);
          const int Put = std::min(Many, Run::kWords);
          Made += Put;
          Many -= Put;
          LastHere = Here + B + Run::kTake * (Put - 1);
          B += Run::kTake * Put;
        }
        return B;
      };
      if (Others == 0 && Limit == kStepPlaces) {
        // The step's words are all the run's, and so may be those of the
        // steps after it, found from the masks that decide the run alone.
        Here += PutRun(0, kStepWords + RunAfter<Fits>(Here + kStepWords * Run::kTake, Places,
                                                      Room - Made - kStepWords));
        continue;
      }
      // The run's words from place B on, up to the first place of another
      // layout where a word begins; the place after them.
      const auto RunWords = [&](int B) {
        const uint64_t Stops = Others >> B & kEvery;
        return PutRun(B, Stops != 0 ? __builtin_ctzll(Stops) / Run::kTake
                                    : (Limit - B + Run::kTake - 1) / Run::kTake);
      };
      int B = RunWords(0);
      if (B < Limit && Made < Room) {
        // Word by word up to the step's last place of another layout.
        const int End = std::min(64 - __builtin_clzll(Others), Limit);
        int LastB = B;
        B = WordByWord<Extract>(From, Step.Planes, B, End, Room, Words, Codes, Made, LastB, Stop);
        LastHere = Here + LastB;
        if (!Stop && B < Limit) B = RunWords(B);
      }
      Here += B;
    }
    At = Here;
    Last = LastHere;
    Beyond = Stop;
    return Made;
  }

  // The words from place B of the step at From on, one by one, each of the
  // layout of its place, as far as place End and Room words go; stops at a
  // difference that fits no word, with Stop set. Returns the place after
  // the last word; sets LastB to the last word's place.
  template <bool Extract>
  DRUMLIN_HOT static int WordByWord(const uint8_t* From, const uint64_t (&Planes)[3], int B,
                                    int End, int Room, uint32_t* Words, uint8_t* Codes, int& Made,
                                    int& LastB, bool& Stop) {
    const WordKinds& Kinds = kWordKinds<Field>;
    // The planes shifted so that the layout at place B is bits 0 to 2 of
    // the three.
    uint64_t Q0 = Planes[0] >> B, Q1 = Planes[1] << 1 >> B, Q2 = Planes[2] << 2 >> B;
    // The field of the next word's first difference, and of the last word's.
    const uint8_t* First = From + sizeof(Field) * static_cast<std::size_t>(B);
    const uint8_t* const FirstEnd = From + sizeof(Field) * static_cast<std::size_t>(End);
    const uint8_t* LastFirst = First;
    std::size_t Next = static_cast<std::size_t>(Made);  // the next word's
    const std::size_t Last = static_cast<std::size_t>(Room);
    // Room is looked at only where the words could fill the record.
    constexpr int kFewest = sizeof(Field) == 1 ? 4 : 1;  // differences a word takes at least
    const auto Loop = [&](auto Full) {
      while (First < FirstEnd && !Full()) {
        // (Differences of 8 bits take layouts 0 to 3 only.)
        const uint64_t L = (Q0 & 1u) | (Q1 & 2u) | (sizeof(Field) == 1 ? 0 : Q2 & 4u);
        if (sizeof(Field) == 4 && L == kBeyond30Bits) {
          Stop = true;
          break;
        }
        uint32_t Stored;
        if (Extract && (sizeof(Field) == 1 || Kinds.Whole[L]))
          Stored = Kinds.Top[L] | static_cast<uint32_t>(BitExtract(Load64(First), Kinds.Mask[L]));
        else
          Stored = StoredWord<Field, Extract>(First, static_cast<int>(L));
        Words[Next] = BigEndian32(Stored);
        Codes[Next] = Kinds.Code[L];
        ++Next;
        LastFirst = First;
        // (From the layout, not the table: the next word's place waits for it.)
        const uint64_t Take = kWindow - L;
        First += sizeof(Field) * Take;
        Q0 >>= Take;
        Q1 >>= Take;
        if constexpr (sizeof(Field) > 1) Q2 >>= Take;
      }
    };
    if (Room - Made > (End - B) / kFewest)
      Loop([] { return false; });
    else
      Loop([&] { return Next == Last; });
    Made = static_cast<int>(Next);
    LastB = static_cast<int>((LastFirst - From) / static_cast<std::ptrdiff_t>(sizeof(Field)));
    return static_cast<int>((First - From) / static_cast<std::ptrdiff_t>(sizeof(Field)));
  }

  const uint8_t* Data_;
};

}  // namespace drumlin::steim2
