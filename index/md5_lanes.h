// Sixteen MD5 computations side by side, one in each 32-bit lane of the
// processor's vectors. One MD5 is a chain of steps, each waiting for the one
// before, so that a processor runs one at a fraction of its speed; sixteen
// independent ones (the sections of many day files) take little more time
// than one. The vectors are the compiler's, built for AVX-512, AVX2 or the
// SSE2 that every x86-64 has, the widest the processor runs chosen once at
// run time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tsindex {

constexpr int kMd5Lanes = 16;

// The chaining words of sixteen MD5 computations.
struct Md5LaneWords {
  alignas(64) uint32_t A[kMd5Lanes], B[kMd5Lanes], C[kMd5Lanes], D[kMd5Lanes];
};

// Takes Count 64-byte blocks into each lane's chaining words: Blocks[L]
// points at lane L's blocks, one after the other, or is null for a lane
// left idle (whose words then change meaninglessly).
void Md5Compress(Md5LaneWords& Words, const uint8_t* const (&Blocks)[kMd5Lanes], std::size_t Count);

// The vector widths Md5Compress can be built for; tests hold each that the
// processor has against the plain MD5.
enum class Md5Vectors { Sse2, Avx2, Avx512 };
bool Md5VectorsRun(Md5Vectors Width);
// The width Md5Compress uses: the widest the processor runs, until a test
// chooses another.
Md5Vectors& Md5VectorsUsed();

}  // namespace tsindex
