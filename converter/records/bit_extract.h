// The processor's bit extraction (BMI2 pext) where it has a fast one: the
// bits of a value that a mask selects, packed together. The Steim-2 packer
// gathers the fields of its words with it, and the codes of its frames.
#pragma once

#include <cstdint>

namespace drumlin {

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

}  // namespace drumlin
