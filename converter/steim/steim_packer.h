// The one interface of the Steim packers, which a run of records drives
// without knowing which compression it holds: a run starts with its first
// sample, samples or a block's stored differences go in until a record's
// frames are full (the calls return true), the record is closed, its frames
// taken and the next one started. Steim1Packer and Steim2Packer are its two
// siblings.
#pragma once

#include <concepts>
#include <cstdint>

#include "steim/steim1_packer.h"
#include "steim/steim2_packer.h"
#include "steim/steim_frames.h"

namespace drumlin {

template <typename Packer>
concept SteimPacker = requires(Packer P, const Packer& C, int32_t Value, const uint8_t* Data,
                               int Count, int& Used) {
  { P.StartRun(Value, true) } -> std::same_as<void>;
  { P.AddSample(Value) } -> std::same_as<bool>;
  { P.template AddDifferences<int32_t>(Data, Count, Used) } -> std::same_as<bool>;
  { P.template AddDifferences<int16_t>(Data, Count, Used) } -> std::same_as<bool>;
  { P.template AddDifferences<int8_t>(Data, Count, Used) } -> std::same_as<bool>;
  { P.PackOneQueued() } -> std::same_as<bool>;
  { P.CloseRecord() } -> std::same_as<void>;
  { P.StartNextRecord() } -> std::same_as<void>;
  { C.Frames() } -> std::same_as<const SteimFrames::Words&>;
  { C.SampleCount() } -> std::same_as<int>;
  { C.DiffCount() } -> std::same_as<int>;
  { C.Encoding() } -> std::same_as<uint8_t>;
};

static_assert(SteimPacker<Steim1Packer>);
static_assert(SteimPacker<Steim2Packer>);

}  // namespace drumlin
