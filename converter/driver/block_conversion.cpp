#include "driver/block_conversion.h"

namespace drumlin {

BlockConversion::BlockConversion(RecordOutput& Output, RecordRun& FileOrderRun,
                                 const RunSwitches& Switches, bool ByStream)
    : Output_(Output), FileOrderRun_(FileOrderRun), Switches_(Switches) {
  if (ByStream) Streams_.emplace(Output);
}

void BlockConversion::Take(const YcfBlock& Block) {
  if (!IsUsableDataBlock(Block)) {
    ReportInvalidBlock(Output_);
    return;
  }
  static const std::string Unnamed;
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

}  // namespace drumlin
