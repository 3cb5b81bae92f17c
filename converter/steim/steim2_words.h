// The words of Steim-2 (encoding format 11) and the choice among them, for
// the Steim-2 packer. A data word holds 1 to 7 first differences, the
// oldest in the most significant bits, each as the low bits of its two's
// complement value; the word's 2-bit code in the control word, and for
// codes 10 and 11 the word's own top two bits, tell the layout:
//
//   layout  differences  bits  code  top bits
//   0       7            4     11    10        (bits 29-28 unused, zero)
//   1       6            5     11    01
//   2       5            6     11    00
//   3       4            8     01    (none: the four bytes fill the word)
//   4       3            10    10    11
//   5       2            15    10    10
//   6       1            30    10    01
//
// Layout L takes 7 - L differences. The width class of a difference is the
// densest layout whose width holds it (0 to 6), or 7 when it needs more than
// 30 bits: layout L can take differences of class L or less. The next word
// has the densest layout whose differences, among the next seven, all fit.
#pragma once

#include <cstdint>

namespace drumlin::steim2 {

inline constexpr int kLayoutCount = 7;
// Differences the next word is chosen from.
inline constexpr int kWindow = 7;
// Width class of a difference that no layout holds.
inline constexpr int kBeyond30Bits = 7;

struct Layout {
  int Count;      // differences in the word
  int Bits;       // bits of each
  uint32_t Code;  // its code in the control word
  uint32_t Top;   // the word's own top two bits (codes 10 and 11)
};

inline constexpr Layout kLayouts[kLayoutCount] = {
    {7, 4, 3, 2},  {6, 5, 3, 1},  {5, 6, 3, 0},  {4, 8, 1, 0},
    {3, 10, 2, 3}, {2, 15, 2, 2}, {1, 30, 2, 1},
};

// The densest layout whose width holds Diff; kBeyond30Bits when none does.
// A difference needs one bit more than its magnitude (of a negative one,
// the magnitude of its complement) has.
constexpr int WidthClass(int32_t Diff) {
  constexpr uint8_t kClassOfBits[33] = {0, 0, 0, 0, 0, 1, 2, 3, 3, 4, 4, 5, 5, 5, 5, 5, 6,
                                        6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 7, 7};
  const uint32_t Magnitude = static_cast<uint32_t>(Diff ^ (Diff >> 31));
  return kClassOfBits[Magnitude == 0 ? 1 : 33 - __builtin_clz(Magnitude)];
}

// The layout of the next word, for the width classes of the next Count
// differences (up to kWindow; those past Count count as not there): the
// densest layout L for which 7 - L differences are there and all are of
// class L or less. kBeyond30Bits when the first difference needs more than
// 30 bits, and so fits no word.
constexpr int ChooseLayout(const uint8_t* Classes, int Count) {
  // Widest class among the first K differences, K = 1 .. 7.
  int Widest[kWindow + 1] = {};
  for (int K = 1; K <= kWindow; ++K) {
    const int Class = K <= Count ? Classes[K - 1] : kBeyond30Bits;
    Widest[K] = Widest[K - 1] > Class ? Widest[K - 1] : Class;
  }
  int L = 0;
  while (L < kLayoutCount && Widest[kLayouts[L].Count] > L) ++L;
  return L;
}

// The word of layout L from its differences, Value(K) giving the K-th.
template <typename ValueOf>
constexpr uint32_t WordOf(int L, ValueOf Value) {
  const Layout& Y = kLayouts[L];
  const uint32_t Mask = Y.Bits == 32 ? ~0u : (1u << Y.Bits) - 1u;
  uint32_t Word = Y.Top << 30;
  for (int K = 0; K < Y.Count; ++K)
    Word |= (static_cast<uint32_t>(Value(K)) & Mask) << (Y.Bits * (Y.Count - 1 - K));
  return Word;
}

static_assert(WidthClass(0) == 0 && WidthClass(-1) == 0 && WidthClass(7) == 0);
static_assert(WidthClass(-8) == 0 && WidthClass(8) == 1 && WidthClass(-9) == 1);
static_assert(WidthClass(-16) == 1 && WidthClass(31) == 2 && WidthClass(-33) == 3);
static_assert(WidthClass(-128) == 3 && WidthClass(128) == 4 && WidthClass(-512) == 4);
static_assert(WidthClass(512) == 5 && WidthClass(-16384) == 5 && WidthClass(16384) == 6);
static_assert(WidthClass(536870911) == 6 && WidthClass(-536870912) == 6);
static_assert(WidthClass(536870912) == kBeyond30Bits && WidthClass(-536870913) == kBeyond30Bits);

}  // namespace drumlin::steim2
