/*
 * Sends each block of one input either into the single file-order series through FileOrderRun_ or,
 * when built with ByStream, into a StreamTable that keeps a run for every stream. Take is called
 * once per block and Finish once at the end.
 */
#include "driver/block_conversion.h"

namespace drumlin {

BlockConversion::BlockConversion(RecordOutput& Output, RecordRun& FileOrderRun,
                                 const RunSwitches& Switches, bool ByStream)
    : Output_(Output), FileOrderRun_(FileOrderRun), Switches_(Switches) {
  // Streams_ stays empty in file order, and every method below branches on it.
  if (ByStream) Streams_.emplace(Output);
}

void BlockConversion::Take(const YcfBlock& Block) {
  if (!IsUsableDataBlock(Block)) {
    ReportInvalidBlock(Output_, Switches_.Input);
    return;
  }
  // Static, so a single empty name serves every file-order call.
  static const std::string Unnamed;
  TookBlock_ = true;
  if (Streams_)
    Streams_->TakeBlock(Block, Switches_);
  else
    TakeBlock(Block, Series_, FileOrderRun_, Output_, Switches_, Unnamed);
}

void BlockConversion::Finish() {
  if (Streams_)
    Streams_->CloseAll();
  else
    FileOrderRun_.Flush();
}

const RecordRun* BlockConversion::LastRun() const {
  if (Streams_) return Streams_->LastRun();
  // In file order the shared run is the last one as soon as any usable block has been taken.
  return TookBlock_ ? &FileOrderRun_ : nullptr;
}

}  // namespace drumlin
