// The processor's instructions that the Steim-2 packer's fast path uses
// where the processor has them and runs them fast: BMI2's bit extraction
// (pext: the bits of a value that a mask selects, packed together) and
// shifts, and AVX2's 32-byte compares. Chosen once at run time; everything
// else runs on SSE2 alone.
#pragma once

#include <cstdint>
#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace drumlin {

// The bits of Value that Mask selects, in their order, in the low bits of
// the result: the processor's own instruction (BMI2 pext) where it has one
// and does it fast (FastInstructions), else none is used.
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

// Whether the fast path is taken: on processors with BMI2 and AVX2 that run
// the bit extraction in one step, Intel's and AMD's from Zen 3 on (family
// 19h); AMD's before (and the Hygon ones made like them) take many steps.
// Tests switch it to hold both paths against the packing rules.
inline bool& FastInstructions() {
  static bool Fast = [] {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("bmi2") || !__builtin_cpu_supports("avx2")) return false;
    if (__builtin_cpu_is("intel")) return true;
    unsigned Eax = 0, Ebx = 0, Ecx = 0, Edx = 0;
    if (!__builtin_cpu_is("amd") || !__get_cpuid(1, &Eax, &Ebx, &Ecx, &Edx)) return false;
    const unsigned Family =
        (Eax >> 8 & 0xFu) + ((Eax >> 8 & 0xFu) == 0xFu ? Eax >> 20 & 0xFFu : 0u);
    return Family >= 0x19u;
#else
    return false;
#endif
  }();
  return Fast;
}

}  // namespace drumlin
