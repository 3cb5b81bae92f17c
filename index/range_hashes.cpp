#include "index/range_hashes.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "index/md5_lanes.h"

namespace tsindex {

namespace {

// Bytes read for a lane at a time at most: large enough that the lanes take
// many blocks between reads, small enough that sixteen stay in the cache.
// Short ranges (the records a live archive appends) take pieces of their
// own size, so that hashing them costs no large allocation.
constexpr std::size_t kPiece = 64 * 1024;
constexpr std::size_t kBlock = 64;

// Reads up to Count bytes at Offset; false on a failure or an early end.
bool ReadAll(int Fd, uint8_t* Into, std::size_t Count, int64_t Offset) {
  while (Count > 0) {
    const ssize_t Got = ::pread(Fd, Into, Count, Offset);
    if (Got < 0 && errno == EINTR) continue;
    if (Got <= 0) return false;
    Into += Got;
    Count -= static_cast<std::size_t>(Got);
    Offset += Got;
  }
  return true;
}

// The rest of a range through OpenSSL's MD5.
void HashRest(HashRange& Range, int64_t From, uint8_t* Piece, std::size_t Size) {
  while (From < Range.To) {
    const std::size_t Count =
        static_cast<std::size_t>(std::min<int64_t>(Range.To - From, static_cast<int64_t>(Size)));
    if (!ReadAll(Range.Fd, Piece, Count, From)) {
      Range.Failed = true;
      return;
    }
    MD5_Update(Range.State, Piece, Count);
    From += static_cast<int64_t>(Count);
  }
}

// A range being taken through one lane: its bytes read so far and not yet
// taken lie in the lane's piece from Used to Held.
struct Lane {
  HashRange* Range = nullptr;
  uint8_t* Piece = nullptr;
  int64_t Next = 0;  // the next byte of the file to read
  std::size_t Used = 0, Held = 0;
  std::size_t Size = 0;  // of the piece

  std::size_t Blocks() const { return (Held - Used) / kBlock; }

  // Reads on until the piece holds a whole block; where the range has
  // less left, takes that into its state and is done (false).
  bool Fill() {
    std::memmove(Piece, Piece + Used, Held - Used);
    Held -= Used;
    Used = 0;
    const std::size_t Count = static_cast<std::size_t>(
        std::min<int64_t>(Range->To - Next, static_cast<int64_t>(Size - Held)));
    if (!ReadAll(Range->Fd, Piece + Held, Count, Next)) {
      Range->Failed = true;
      return false;
    }
    Held += Count;
    Next += static_cast<int64_t>(Count);
    if (Blocks() > 0) return true;
    MD5_Update(Range->State, Piece, Held);
    return false;
  }

  // Takes Range up: the bytes that complete a block its state began go
  // through OpenSSL's MD5 first, so that the lanes start on a block.
  bool Begin(HashRange& Taken) {
    Range = &Taken;
    Next = Taken.From;
    Used = Held = 0;
    const std::size_t Open = Taken.State->num;
    if (Open != 0) {
      const std::size_t Count = static_cast<std::size_t>(
          std::min<int64_t>(Taken.To - Next, static_cast<int64_t>(kBlock - Open)));
      if (!ReadAll(Taken.Fd, Piece, Count, Next)) {
        Taken.Failed = true;
        return false;
      }
      MD5_Update(Taken.State, Piece, Count);
      Next += static_cast<int64_t>(Count);
    }
    return Next < Taken.To && Fill();
  }
};

// The count of bits an MD5 state has taken goes on by Bytes.
void CountBytes(MD5_CTX& State, uint64_t Bytes) {
  const uint64_t Bits = (static_cast<uint64_t>(State.Nh) << 32 | State.Nl) + Bytes * 8;
  State.Nl = static_cast<MD5_LONG>(Bits);
  State.Nh = static_cast<MD5_LONG>(Bits >> 32);
}

}  // namespace

void HashRanges(std::vector<HashRange>& Ranges) {
  if (Ranges.empty()) return;
  const std::size_t Used = std::min<std::size_t>(Ranges.size(), kMd5Lanes);
  int64_t Longest = 0;
  for (const HashRange& Range : Ranges) Longest = std::max(Longest, Range.To - Range.From);
  const std::size_t Piece =
      std::min(kPiece, (static_cast<std::size_t>(Longest) / kBlock + 2) * kBlock);
  std::unique_ptr<uint8_t[]> Pieces(new uint8_t[Used * Piece]);
  if (Used == 1) {
    HashRest(Ranges[0], Ranges[0].From, Pieces.get(), Piece);
    return;
  }
  Lane Lanes[kMd5Lanes];
  std::size_t Waiting = 0;  // the next range to take up
  const auto TakeUp = [&](Lane& L) {
    while (Waiting < Ranges.size())
      if (L.Begin(Ranges[Waiting++])) return;
    L.Range = nullptr;
  };
  for (std::size_t I = 0; I < Used; ++I) {
    Lanes[I].Piece = Pieces.get() + I * Piece;
    Lanes[I].Size = Piece;
    TakeUp(Lanes[I]);
  }
  for (;;) {
    int Busy = 0;
    Lane* Last = nullptr;
    std::size_t Count = SIZE_MAX;
    for (Lane& L : Lanes)
      if (L.Range) {
        ++Busy;
        Last = &L;
        Count = std::min(Count, L.Blocks());
      }
    if (Busy == 0) return;
    // The last range alone: through OpenSSL's MD5, which one at a time is
    // as fast.
    if (Busy == 1 && Waiting == Ranges.size()) {
      MD5_Update(Last->Range->State, Last->Piece + Last->Used, Last->Held - Last->Used);
      HashRest(*Last->Range, Last->Next, Last->Piece, Last->Size);
      return;
    }
    Md5LaneWords Words;
    const uint8_t* Blocks[kMd5Lanes] = {};
    for (int I = 0; I < kMd5Lanes; ++I) {
      if (!Lanes[I].Range) continue;
      const MD5_CTX& State = *Lanes[I].Range->State;
      Words.A[I] = State.A;
      Words.B[I] = State.B;
      Words.C[I] = State.C;
      Words.D[I] = State.D;
      Blocks[I] = Lanes[I].Piece + Lanes[I].Used;
    }
    Md5Compress(Words, Blocks, Count);
    for (int I = 0; I < kMd5Lanes; ++I) {
      Lane& L = Lanes[I];
      if (!L.Range) continue;
      MD5_CTX& State = *L.Range->State;
      State.A = Words.A[I];
      State.B = Words.B[I];
      State.C = Words.C[I];
      State.D = Words.D[I];
      CountBytes(State, Count * kBlock);
      L.Used += Count * kBlock;
      if (L.Blocks() == 0 && !L.Fill()) TakeUp(L);
    }
  }
}

}  // namespace tsindex
