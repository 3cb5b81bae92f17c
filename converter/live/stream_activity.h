// The streams the live archive has seen, each with the input that last
// brought a block of it, where that block ended, and when it came. From
// them: an input is complete once a later file of one of its streams has
// begun (a digitiser starts its next hourly file), and a stream that was
// sending and has sent nothing for a while is told once, and once more
// when it sends again. Memory grows with the number of streams only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "time/us_time.h"

namespace drumlin {

class StreamActivity {
 public:
  using Clock = std::chrono::steady_clock;

  // A usable block of the stream (System, Stream) came in the input Input
  // (any number that tells the inputs apart, never 0), starting at Start and
  // ending at End. Returns the input that this block shows complete: the
  // one that last brought a block of the stream, when this block begins
  // where that one's ended or later; 0 for none.
  uint64_t Arrived(uint32_t System, uint32_t Stream, uint64_t Input, UsTime Start, UsTime End,
                   Clock::time_point Now);

  // The codes under which the stream's records are archived, for messages
  // ("XX.DM01..HHZ"); kept from the first time they are given.
  void Name(uint32_t System, uint32_t Stream, const std::string& Codes);

  // With a silence of After: tells (through Tell, one line each) the streams
  // that have sent nothing for After and were sending, and those that send
  // again after such a silence; returns when the next stream falls silent
  // if none sends meanwhile.
  std::optional<Clock::time_point> TellSilences(
      Clock::duration After, Clock::time_point Now,
      const std::function<void(const std::string&)>& Tell);

 private:
  struct Stream {
    uint64_t Input = 0;
    UsTime End = 0;
    Clock::time_point Came;
    bool Silent = false;
    bool Resumed = false;  // sends again since it was told silent
    Clock::time_point SilentSince;
    std::string Codes;
  };
  static uint64_t KeyOf(uint32_t System, uint32_t Stream) {
    return uint64_t{System} << 32 | Stream;
  }
  std::string NameOf(uint64_t Key, const Stream& S) const;

  std::unordered_map<uint64_t, Stream> Streams_;
};

}  // namespace drumlin
