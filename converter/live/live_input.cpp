/*
 * Follows one input file. Open checks the path, opens the file and checks the open descriptor.
 * ReadNew converts the new whole blocks into records staged in the archive and tells the stream
 * activity of each usable block. Complete closes the runs. Both flush the record output, then
 * report new refusals and read errors, each once.
 */
#include "live/live_input.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <iostream>

#include "archive/sds_names.h"
#include "driver/archive_file.h"
#include "driver/block_loop.h"
#include "live/writer_check.h"

namespace drumlin {

namespace {

// Records handed to the archive at a time: an input of the backlog goes in
// batches, a live one as its records fill.
constexpr std::size_t kRecordsAtOnce = 16;

std::string CodesText(const RecordHeader& Header) { return StreamName(CodesOf(Header)); }

}  // namespace

std::unique_ptr<LiveInput> LiveInput::Open(const std::string& Path, uint64_t Id,
                                           SdsArchive& Archive, const RunSwitches& Switches,
                                           bool ByStream, std::string& Why) {
  // Only regular files are opened: opening a FIFO would wait for a writer.
  struct stat Named {};
  if (::stat(Path.c_str(), &Named) != 0) {
    Why = std::strerror(errno);
    return nullptr;
  }
  if (!S_ISREG(Named.st_mode)) {
    Why = "it is no regular file";
    return nullptr;
  }
  std::unique_ptr<LiveInput> Input(new LiveInput(Path, Id, Archive, Switches, ByStream));
  if (!Input->File_.IsOpen()) {
    Why = std::strerror(errno);
    return nullptr;
  }
  struct stat Info {};
  if (::fstat(Input->File_.Fd(), &Info) != 0) {
    Why = std::strerror(errno);
    return nullptr;
  }
  // The type is checked again on the open descriptor, because the name may have come to name
  // another file between stat and open.
  if (!S_ISREG(Info.st_mode)) {
    Why = "it is no regular file";
    return nullptr;
  }
  // Device and inode identify the file actually opened, whatever the path comes to name later.
  Input->Device_ = Info.st_dev;
  Input->Inode_ = Info.st_ino;
  return Input;
}

LiveInput::LiveInput(const std::string& Path, uint64_t Id, SdsArchive& Archive,
                     const RunSwitches& Switches, bool ByStream)
    : Path_(Path),
      Id_(Id),
      File_(Path),
      Ingest_(Archive),
      Output_(Ingest_, kRecordsAtOnce, RecordOutput::Leaving::WhenFull),
      Run_(Output_),
      Switches_(Switches),
      Conversion_(Output_, Run_, Switches_, ByStream) {
  Output_.CollectRecords(true);
}

bool LiveInput::CutShort() const {
  const int64_t Size = File_.SizeNow();
  // A negative size, where SizeNow could not tell, never counts as cut short.
  return Size >= 0 && static_cast<uint64_t>(Size) < File_.BlocksTaken();
}

bool LiveInput::WriterLeft(std::chrono::seconds Quiet) const {
  // Returns true while a writer remains. Where the kernel cannot tell, it falls back to the
  // modification time.
  switch (WritersOf(File_.Fd())) {
    case Writers::None: return false;
    case Writers::Some: return true;
    case Writers::Unknown: break;
  }
  struct stat Info {};
  if (::fstat(File_.Fd(), &Info) != 0) return false;
  // For example, with Quiet at 300 s and the file modified 120 s ago, 120 < 300, so the file is
  // taken as still written. A failed fstat above counts as no writer.
  return ::time(nullptr) - Info.st_mtime < Quiet.count();
}

void LiveInput::ReadNew(StreamActivity& Activity, StreamActivity::Clock::time_point Now,
                        std::vector<uint64_t>& Completed) {
  // Only whole blocks come out here, so a part block at the end waits for a later call.
  while (const YcfBlock* Next = File_.NextBlock()) {
    const YcfBlock& Block = *Next;
    const bool Usable = IsUsableDataBlock(Block);
    if (Usable) {
      const UsTime Start = BlockStart(Block);
      if (const uint64_t Done = Activity.Arrived(SystemId(Block), StreamId(Block), Id_, Start,
                                                 Start + BlockDuration(Block), Now))
        Completed.push_back(Done);
    }
    // Every block goes to the conversion, usable or not, but only usable ones tell Activity and
    // name streams.
    Conversion_.Take(Block);
    if (!Usable) continue;
    // The system is in the high 32 bits and the stream in the low, as StreamActivity keys them, so
    // each stream of this input is named at most once.
    const uint64_t Key = uint64_t{SystemId(Block)} << 32 | StreamId(Block);
    if (std::find(Streams_.begin(), Streams_.end(), Key) != Streams_.end()) continue;
    Streams_.push_back(Key);
    // Without a run yet, this input never names the stream, since its key is already recorded.
    if (const RecordRun* Run = Conversion_.LastRun())
      Activity.Name(SystemId(Block), StreamId(Block), CodesText(Run->Header()));
  }
  Output_.WriteAll();
  TellProblems();
}

void LiveInput::Complete() {
  Conversion_.Finish();
  Output_.WriteAll();
  ReportSteim1Records(Path_, Output_);
  TellProblems();
}

void LiveInput::TellProblems() {
  const InputReport& Report = Ingest_.Report();
  for (; RefusalsTold_ < Report.Refused.size(); ++RefusalsTold_)
    TellRefused(Path_, Report.Refused[RefusalsTold_]);
  const int Error = File_.ReadError();
  // A read error is told once until it changes. When it returns to 0 the record resets, so a later
  // error is told again.
  if (Error != 0 && Error != ReadErrorTold_)
    std::cout << "ERROR: read error in " << Path_ << ": " << std::strerror(Error)
              << " - tried again when it changes\n";
  ReadErrorTold_ = Error;
}

}  // namespace drumlin
