// The layout of the Steim-2 word that would begin at each place of a step
// of the packer, for the places whose seven differences are among the
// step's 64 (the first kStepPlaces), as bit masks. Layout L holds at a
// place when the 7 - L differences from it all fit L's width; the word
// there takes the densest layout that holds (steim2_words.h). A layout
// that holds makes every sparser one hold as well, so the denser layouts
// are looked at only as long as a sparser one holds somewhere.
#pragma once

#include <cstdint>

#include "steim/steim1_words.h"
#include "steim/steim2_step_fits.h"
#include "steim/steim2_words.h"

namespace drumlin::steim2 {

// Places of a step whose layout its differences decide.
inline constexpr int kStepPlaces = kStepDiffs - (kWindow - 1);

// Bit K: bits K to K + Count - 1 of Mask are all set (1 to 7).
DRUMLIN_HOT constexpr uint64_t RunsOf(uint64_t Mask, int Count) {
  const uint64_t Two = Mask & Mask >> 1;
  const uint64_t Four = Two & Two >> 2;
  switch (Count) {
    case 1: return Mask;
    case 2: return Two;
    case 3: return Two & Mask >> 2;
    case 4: return Four;
    case 5: return Four & Mask >> 4;
    case 6: return Four & Two >> 4;
    default: return Four & Four >> 3;
  }
}

// Fits: the step's fit masks (StepFits or StepFitsAvx2).
template <typename Field, typename Fits = StepFits<Field>>
struct StepLayouts {
  // The first layout that every place of a field of this width holds:
  // four 8-bit differences, one 30-bit one, or none for 32-bit fields.
  static constexpr int kSure = sizeof(Field) == 1 ? 3 : sizeof(Field) == 2 ? 6 : kLayoutCount;

  DRUMLIN_HOT explicit StepLayouts(const Fits& Step) {
    FindHolds<kLayoutCount - 1>(Step, true);
    // The layout is the number of layouts that do not hold (7 where none
    // does), as the layouts that hold are the sparsest ones.
    const uint64_t* H = Holds;
    Planes[2] = ~H[3];
    Planes[1] = (~H[1] & H[3]) | ~H[5];
    Planes[0] = (~H[0] & H[1]) | (~H[2] & H[3]) | (~H[4] & H[5]) | ~H[6];
  }

  // Bit K: the word at place K would not have layout L (at least 1), found
  // from the two masks that decide that alone: L does not hold there, or
  // the next denser layout does.
  template <int L>
  DRUMLIN_HOT static uint64_t Breaks(const Fits& Step) {
    if constexpr (L >= kSure)
      return Hold<L - 1>(Step);
    else
      return ~Hold<L>(Step) | Hold<L - 1>(Step);
  }

  // Bit K: the word at place K has layout L.
  uint64_t Is(int L) const { return L == 0 ? Holds[0] : Holds[L] & ~Holds[L - 1]; }

  // Bit K of Holds[L]: layout L holds at place K.
  uint64_t Holds[kLayoutCount];
  // Bit K of Planes[I]: bit I of the layout at place K.
  uint64_t Planes[3];

 private:
  // Bit K: layout L holds at place K.
  template <int L>
  DRUMLIN_HOT static uint64_t Hold(const Fits& Step) {
    return RunsOf(Step.Fits(kLayouts[L].Bits), kLayouts[L].Count);
  }

  // Holds[L] and those of the denser layouts; Sparser: a sparser layout
  // holds somewhere.
  template <int L>
  DRUMLIN_HOT void FindHolds(const Fits& Step, bool Sparser) {
    if constexpr (L >= kSure)
      Holds[L] = ~uint64_t{0};
    else
      Holds[L] = Sparser ? Hold<L>(Step) : 0;
    if constexpr (L > 0) FindHolds<L - 1>(Step, Holds[L] != 0);
  }
};

}  // namespace drumlin::steim2
