/*
 * Keeps state per stream, keyed by system and stream. Arrived moves ownership to the input with
 * the latest blocks and returns an input that this block completes. Name keeps the codes used in
 * messages. TellSilences turns the time of the last block into one warning when a stream goes
 * quiet and one line when it resumes.
 */
#include "live/stream_activity.h"

#include "blocks/stream_id.h"

namespace drumlin {

namespace {

// "25 min", below ten minutes "2.5 min", below one "40 s".
std::string Minutes(StreamActivity::Clock::duration Span) {
  const int64_t Seconds = std::chrono::duration_cast<std::chrono::seconds>(Span).count();
  if (Seconds < 60) return std::to_string(Seconds) + " s";
  // Tenths of a minute: 150 s gives 25, printed "2.5 min"; from 600 s, at 100 tenths, only whole
  // minutes are printed.
  const int64_t Tenths = Seconds / 6;
  if (Tenths >= 100) return std::to_string(Tenths / 10) + " min";
  return std::to_string(Tenths / 10) + "." + std::to_string(Tenths % 10) + " min";
}

}  // namespace

uint64_t StreamActivity::Arrived(uint32_t System, uint32_t StreamId, uint64_t Input, UsTime Start,
                                 UsTime End, Clock::time_point Now) {
  Stream& S = Streams_[KeyOf(System, StreamId)];
  uint64_t Completed = 0;
  // Another input whose block starts at or after the stream's last end completes the earlier one.
  // An overlapping block from another input leaves ownership and End unchanged.
  if (S.Input != 0 && S.Input != Input && Start >= S.End) Completed = S.Input;
  if (S.Input == 0 || S.Input == Input || Start >= S.End) {
    S.Input = Input;
    if (End > S.End) S.End = End;
  }
  S.Came = Now;
  // Resumed waits for TellSilences, which tells the gap from SilentSince to Came and then clears
  // both flags.
  if (S.Silent) S.Resumed = true;
  return Completed;
}

void StreamActivity::Name(uint32_t System, uint32_t StreamId, const std::string& Codes) {
  Stream& S = Streams_[KeyOf(System, StreamId)];
  if (S.Codes.empty()) S.Codes = Codes;
}

std::string StreamActivity::NameOf(uint64_t Key, const Stream& S) const {
  const std::string Id = Base36Id(static_cast<uint32_t>(Key >> 32)) + "-" +
                         Base36Id(static_cast<uint32_t>(Key & 0xFFFFFFFFu));
  return S.Codes.empty() ? "stream " + Id : S.Codes + " (stream " + Id + ")";
}

std::optional<StreamActivity::Clock::time_point> StreamActivity::TellSilences(
    Clock::duration After, Clock::time_point Now,
    const std::function<void(const std::string&)>& Tell) {
  std::optional<Clock::time_point> Next;
  for (auto& [Key, S] : Streams_) {
    if (S.Resumed) {
      Tell(NameOf(Key, S) + " sends again after " + Minutes(S.Came - S.SilentSince));
      S.Silent = S.Resumed = false;
    }
    if (S.Silent) continue;
    const Clock::time_point Due = S.Came + After;
    if (Due <= Now) {
      S.Silent = true;
      S.SilentSince = S.Came;
      Tell("WARNING: " + NameOf(Key, S) + ": no data for " + Minutes(Now - S.Came));
    } else if (!Next || Due < *Next) {
      Next = Due;
    }
  }
  return Next;
}

}  // namespace drumlin
