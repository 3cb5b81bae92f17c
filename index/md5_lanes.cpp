#include "index/md5_lanes.h"

#include <bit>
#include <cstring>
#include <utility>

namespace tsindex {

namespace {

// Vectors of Width lanes of 32 bits, the compiler's.
template <int Width>
struct VectorOf;
template <>
struct VectorOf<4> {
  typedef uint32_t Type __attribute__((vector_size(16)));
};
template <>
struct VectorOf<8> {
  typedef uint32_t Type __attribute__((vector_size(32)));
};
template <>
struct VectorOf<16> {
  typedef uint32_t Type __attribute__((vector_size(64)));
};
template <int Width>
using Lanes = typename VectorOf<Width>::Type;
using Lanes16 = Lanes<16>;
static_assert(sizeof(Lanes16) == 64 && sizeof(Lanes<4>) == 16);

// The sine constants and the left rotations of the 64 steps.
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// The message word each step takes.
constexpr int WordOf(int Step) {
  return Step < 16   ? Step
         : Step < 32 ? (5 * Step + 1) & 15
         : Step < 48 ? (3 * Step + 5) & 15
                     : (7 * Step) & 15;
}

// One step of a transposition of sixteen rows of sixteen words: rows Row
// and Row + Span trade their Span-wide blocks of words, so that after the
// steps of Span 1, 2, 4 and 8 word W of row R stands at word R of row W.
template <int Span, std::size_t... Word>
[[gnu::always_inline]] inline void Trade(Lanes16& Low, Lanes16& High,
                                         std::index_sequence<Word...>) {
  const Lanes16 NewLow =
      __builtin_shufflevector(Low, High, ((Word & Span) == 0 ? Word : 16 + Word - Span)...);
  High = __builtin_shufflevector(Low, High, ((Word & Span) == 0 ? Word + Span : 16 + Word)...);
  Low = NewLow;
}

template <int Span>
[[gnu::always_inline]] inline void TradeAll(Lanes16 (&Rows)[16]) {
  for (int Row = 0; Row < 16; ++Row)
    if ((Row & Span) == 0) Trade<Span>(Rows[Row], Rows[Row + Span], std::make_index_sequence<16>{});
}

uint32_t LittleEndianWord(const uint8_t* At) {
  return static_cast<uint32_t>(At[0]) | static_cast<uint32_t>(At[1]) << 8 |
         static_cast<uint32_t>(At[2]) << 16 | static_cast<uint32_t>(At[3]) << 24;
}

// One block of each of the first Width lanes: its sixteen words, word by
// word across the lanes, so that a word of all lanes is one vector.
// Sixteen lanes whose vectors the processor shuffles in one step are
// transposed in four steps; others word by word.
template <int Width, bool Shuffled>
[[gnu::always_inline]] inline void Transpose(const uint8_t* const (&Blocks)[kMd5Lanes],
                                             std::size_t Block, Lanes<Width> (&Message)[16]) {
  if constexpr (Shuffled && Width == 16) {
    for (int Lane = 0; Lane < 16; ++Lane) {
      if (!Blocks[Lane]) {
        Message[Lane] = Lanes16{};
        continue;
      }
      std::memcpy(&Message[Lane], Blocks[Lane] + 64 * Block, sizeof(Lanes16));
      // MD5 reads its words little-endian.
      if constexpr (std::endian::native == std::endian::big)
        for (int Word = 0; Word < 16; ++Word)
          Message[Lane][Word] = __builtin_bswap32(Message[Lane][Word]);
    }
    TradeAll<1>(Message);
    TradeAll<2>(Message);
    TradeAll<4>(Message);
    TradeAll<8>(Message);
  } else {
    alignas(64) uint32_t Words[16][static_cast<std::size_t>(Width)];
    for (int Lane = 0; Lane < Width; ++Lane)
      for (int Word = 0; Word < 16; ++Word)
        Words[Word][Lane] =
            Blocks[Lane] ? LittleEndianWord(Blocks[Lane] + 64 * Block + 4 * Word) : 0;
    std::memcpy(Message, Words, sizeof Words);
  }
}

// The 64 steps of one block.
template <int Step, typename Vector>
[[gnu::always_inline]] inline void Steps(Vector& A, Vector& B, Vector& C, Vector& D,
                                         const Vector (&Message)[16]) {
  if constexpr (Step < 64) {
    Vector Mixed;
    if constexpr (Step < 16)
      Mixed = D ^ (B & (C ^ D));
    else if constexpr (Step < 32)
      Mixed = C ^ (D & (B ^ C));
    else if constexpr (Step < 48)
      Mixed = B ^ C ^ D;
    else
      Mixed = C ^ (B | ~D);
    const Vector Sum = Mixed + (A + Message[WordOf(Step)] + kSine[Step]);
    A = D;
    D = C;
    C = B;
    B = B + ((Sum << kShift[Step]) | (Sum >> (32 - kShift[Step])));
    Steps<Step + 1>(A, B, C, D, Message);
  }
}

// The blocks of the first Width lanes.
template <int Width, bool Shuffled>
[[gnu::always_inline]] inline void CompressBlocks(Md5LaneWords& Words,
                                                  const uint8_t* const (&Blocks)[kMd5Lanes],
                                                  std::size_t Count) {
  using Vector = Lanes<Width>;
  Vector A, B, C, D;
  std::memcpy(&A, Words.A, sizeof A);
  std::memcpy(&B, Words.B, sizeof B);
  std::memcpy(&C, Words.C, sizeof C);
  std::memcpy(&D, Words.D, sizeof D);
  Vector Message[16];
  for (std::size_t Block = 0; Block < Count; ++Block) {
    Transpose<Width, Shuffled>(Blocks, Block, Message);
    Vector NextA = A, NextB = B, NextC = C, NextD = D;
    Steps<0>(NextA, NextB, NextC, NextD, Message);
    A += NextA;
    B += NextB;
    C += NextC;
    D += NextD;
  }
  std::memcpy(Words.A, &A, sizeof A);
  std::memcpy(Words.B, &B, sizeof B);
  std::memcpy(Words.C, &C, sizeof C);
  std::memcpy(Words.D, &D, sizeof D);
}

// The compression of every block, inlined into each instruction set's
// function so that the compiler builds its vectors for that set: only as
// many lanes as reach the last busy one (4, 8 or 16), since each step of
// the chain takes as long for four lanes as for sixteen but costs less.
template <bool Shuffled>
[[gnu::always_inline]] inline void CompressBusy(Md5LaneWords& Words,
                                                const uint8_t* const (&Blocks)[kMd5Lanes],
                                                std::size_t Count) {
  int Last = 0;
  for (int Lane = 0; Lane < kMd5Lanes; ++Lane)
    if (Blocks[Lane]) Last = Lane;
  if (Last < 4)
    CompressBlocks<4, false>(Words, Blocks, Count);
  else if (Last < 8)
    CompressBlocks<8, false>(Words, Blocks, Count);
  else
    CompressBlocks<16, Shuffled>(Words, Blocks, Count);
}

void CompressSse2(Md5LaneWords& Words, const uint8_t* const (&Blocks)[kMd5Lanes],
                  std::size_t Count) {
  CompressBusy<false>(Words, Blocks, Count);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define SEISMO_MD5_WIDTHS 1
__attribute__((target("avx2"))) void CompressAvx2(Md5LaneWords& Words,
                                                  const uint8_t* const (&Blocks)[kMd5Lanes],
                                                  std::size_t Count) {
  CompressBusy<false>(Words, Blocks, Count);
}

// AVX-512's rotations and three-way logic also on the shorter vectors.
__attribute__((target("avx512f,avx512vl"))) void CompressAvx512(
    Md5LaneWords& Words, const uint8_t* const (&Blocks)[kMd5Lanes], std::size_t Count) {
  CompressBusy<true>(Words, Blocks, Count);
}
#endif

}  // namespace

bool Md5VectorsRun(Md5Vectors Width) {
#ifdef SEISMO_MD5_WIDTHS
  __builtin_cpu_init();
  switch (Width) {
    case Md5Vectors::Sse2: return true;
    case Md5Vectors::Avx2: return __builtin_cpu_supports("avx2");
    case Md5Vectors::Avx512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
  }
  return false;
#else
  return Width == Md5Vectors::Sse2;
#endif
}

Md5Vectors& Md5VectorsUsed() {
  static Md5Vectors Used = Md5VectorsRun(Md5Vectors::Avx512) ? Md5Vectors::Avx512
                           : Md5VectorsRun(Md5Vectors::Avx2) ? Md5Vectors::Avx2
                                                             : Md5Vectors::Sse2;
  return Used;
}

void Md5Compress(Md5LaneWords& Words, const uint8_t* const (&Blocks)[kMd5Lanes],
                 std::size_t Count) {
#ifdef SEISMO_MD5_WIDTHS
  switch (Md5VectorsUsed()) {
    case Md5Vectors::Avx512: return CompressAvx512(Words, Blocks, Count);
    case Md5Vectors::Avx2: return CompressAvx2(Words, Blocks, Count);
    case Md5Vectors::Sse2: break;
  }
#endif
  CompressSse2(Words, Blocks, Count);
}

}  // namespace tsindex
