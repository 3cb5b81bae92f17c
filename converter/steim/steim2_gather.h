// Single Steim-2 words gathered straight from a block's stored differences
// (big-endian fields of 8, 16 or 32 bits), with the processor's bit
// extraction where it has a fast one, for the Steim-2 packer.
#pragma once

#include <cstdint>
#include <cstring>

#include "blocks/byte_order.h"
#include "steim/fast_instructions.h"
#include "steim/steim1_words.h"
#include "steim/steim2_words.h"

namespace drumlin::steim2 {

using steim1::LoadDiff;

// The eight big-endian 8-bit fields at Data as one number, the first in the
// top byte.
inline uint64_t Load64(const uint8_t* Data) {
  uint64_t X;
  std::memcpy(&X, Data, sizeof X);
  return kHostIsBigEndian ? X : ByteSwap64(X);
}

// The words of each layout as one bit extraction makes them from the eight
// bytes at their first field (the first field on top), where these hold
// all of their fields and each field's bits are the word's (Whole): the
// fields' bits, the word's own top bits and its code. Indexed by the
// layout, and by 7 for a difference beyond 30 bits (no word); one table,
// each column reached from one address by the layout.
struct WordKinds {
  uint64_t Mask[kBeyond30Bits + 1];
  uint32_t Top[kBeyond30Bits + 1];
  uint8_t Code[kBeyond30Bits + 1];
  bool Whole[kBeyond30Bits + 1];
};

template <typename Field>
constexpr WordKinds KindsOf() {
  constexpr int kFieldBits = 8 * static_cast<int>(sizeof(Field));
  WordKinds Kinds{};
  for (int L = 0; L < kLayoutCount; ++L) {
    const Layout& Y = kLayouts[L];
    Kinds.Top[L] = Y.Top << 30;
    Kinds.Code[L] = static_cast<uint8_t>(Y.Code);
    Kinds.Whole[L] = Y.Count * kFieldBits <= 64 && Y.Bits <= kFieldBits;
    if (Kinds.Whole[L])
      for (int K = 0; K < Y.Count; ++K)
        Kinds.Mask[L] |= ((uint64_t{1} << Y.Bits) - 1u) << (64 - kFieldBits * (K + 1));
  }
  return Kinds;
}

template <typename Field>
inline constexpr WordKinds kWordKinds = KindsOf<Field>();
static_assert(kWordKinds<int8_t>.Mask[1] == 0x1F1F1F1F1F1F0000u);
static_assert(kWordKinds<int16_t>.Mask[4] == 0x03FF03FF03FF0000u);
static_assert(kWordKinds<int32_t>.Mask[6] == 0x3FFFFFFF00000000u);
static_assert(!kWordKinds<int16_t>.Whole[6] && !kWordKinds<int16_t>.Whole[2]);

// The shifts that gather the fields of layout L (0 to 3) from eight 8-bit
// differences without the bit extraction (ByteWord).
struct ByteShifts {
  uint8_t Bytes, Units, Halves, Drop;
};
static constexpr ByteShifts kByteShifts[4] = {
    {4, 8, 16, 4}, {3, 6, 12, 10}, {2, 4, 8, 18}, {0, 0, 0, 32}};

// The word of layout L (0 to 3) from eight 8-bit differences, the first in
// the top byte of Eight (the first 7 - L of them the word's), as a native
// value. With the processor's bit extraction, the fields in one step;
// without, their low bits gathered pairwise: bytes into 16-bit units, units
// into halves, halves into the whole; then the fields past the word's
// shifted out.
template <bool Extract>
DRUMLIN_HOT uint32_t ByteWord(uint64_t Eight, int L) {
  const WordKinds& Kinds = kWordKinds<int8_t>;
  if constexpr (Extract)
    return Kinds.Top[L] | static_cast<uint32_t>(BitExtract(Eight, Kinds.Mask[L]));
  // Each step keeps the lower part of every pair and moves the upper part
  // down next to it.
  const ByteShifts& G = kByteShifts[L];
  uint64_t X = Eight & Kinds.Mask[L];
  uint64_t Lower = X & 0x00FF00FF00FF00FFu;
  X = Lower | (X ^ Lower) >> G.Bytes;
  Lower = X & 0x0000FFFF0000FFFFu;
  X = Lower | (X ^ Lower) >> G.Units;
  Lower = X & 0x00000000FFFFFFFFu;
  X = Lower | (X ^ Lower) >> G.Halves;
  return Kinds.Top[L] | static_cast<uint32_t>(X >> G.Drop);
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
// four 32-bit fields, the first on top, where one 64-bit load does not
// hold them: in the first eight bytes and in the next eight, gathered by
// BitExtract and the first part shifted over the second.
struct WideFields {
  uint64_t First, Second;
  int Shift;
};
static constexpr WideFields kFields16[3] = {
    {0x000F000F000F000Fu, 0x000F000F000F0000u, 12},
    {0x001F001F001F001Fu, 0x001F001F00000000u, 10},
    {0x003F003F003F003Fu, 0x003F000000000000u, 6},
};
static constexpr WideFields kFields32[5] = {
    {},
    {},
    {},  // five to seven fields: more than sixteen bytes (one or two: WordKinds)
    {0x000000FF000000FFu, 0x000000FF000000FFu, 16},
    {0x000003FF000003FFu, 0x000003FF00000000u, 10},
};

// The word of layout L that starts with the field at Data, as a native
// value: the fields of the whole window of seven, and past it up to a
// 64-bit load's end, must be readable. With the processor's bit extraction
// the fields are gathered in one step where one load holds them (the
// layout's WordKinds), else in two; without, fields of 16 bits are narrowed
// to bytes (for layouts of 8 bits or less) or gathered pairwise (10 and 15
// bits), each way made and the layout's taken without a branch.
template <typename Field, bool Extract>
DRUMLIN_HOT uint32_t StoredWord(const uint8_t* Data, int L) {
  const WordKinds& Kinds = kWordKinds<Field>;
  if constexpr (sizeof(Field) == 1) {
    return ByteWord<Extract>(Load64(Data), L);  // differences of 8 bits take layouts 0 to 3 only
  } else if constexpr (Extract) {
    if (Kinds.Whole[L])
      return Kinds.Top[L] | static_cast<uint32_t>(BitExtract(Load64(Data), Kinds.Mask[L]));
    if (sizeof(Field) == 2 && L == 6)  // the one 16-bit field, sign-extended
      return Kinds.Top[L] | (static_cast<uint32_t>(LoadDiff<int16_t>(Data, 0)) & 0x3FFFFFFFu);
    if (sizeof(Field) == 4 && L < 3)
      return WordOf(L, [Data](int K) { return LoadDiff<int32_t>(Data, K); });
    const WideFields& G = [L]() -> const WideFields& {
      if constexpr (sizeof(Field) == 2) return kFields16[L];
      return kFields32[L];
    }();
    return Kinds.Top[L] | static_cast<uint32_t>(BitExtract(Load64(Data), G.First) << G.Shift |
                                                BitExtract(Load64(Data + 8), G.Second));
  } else if constexpr (sizeof(Field) == 2) {
    const uint32_t Narrow =
        ByteWord<false>(uint64_t{LowBytes4(Data)} << 32 | LowBytes4(Data + 8), L < 3 ? L : 3);
    const uint32_t Units = UnitWord(Load64(Data), L);
    const uint32_t Single =
        1u << 30 | (static_cast<uint32_t>(LoadDiff<int16_t>(Data, 0)) & 0x3FFFFFFFu);
    return L <= 3 ? Narrow : L < 6 ? Units : Single;
  } else {
    return WordOf(L, [Data](int K) { return LoadDiff<int32_t>(Data, K); });
  }
}

}  // namespace drumlin::steim2
