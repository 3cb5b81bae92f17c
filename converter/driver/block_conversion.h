// The conversion of one input between its blocks: in file order, one series
// of blocks taken into one run after the other, or with "/streams" every
// stream in runs of its own. Blocks go in one at a time as they are read,
// so an input read in parts (a file that grows while it is followed) makes
// the very records of the whole file read at once; Finish closes the runs
// with their partly filled records, as the end of the input does.
#pragma once

#include <optional>

#include "blocks/ycf_block.h"
#include "driver/run_rules.h"
#include "driver/stream_table.h"
#include "records/record_output.h"
#include "records/record_run.h"

namespace drumlin {

class BlockConversion {
 public:
  // Records go to Output; in file order through FileOrderRun, which writes
  // into Output. Both must outlive the conversion. ByStream: "/streams".
  BlockConversion(RecordOutput& Output, RecordRun& FileOrderRun, const RunSwitches& Switches,
                  bool ByStream);
  BlockConversion(const BlockConversion&) = delete;
  BlockConversion& operator=(const BlockConversion&) = delete;

  // Takes the next block of the input as read (converted to host order): an
  // unusable one is reported and skipped, a usable one goes into its run.
  void Take(const YcfBlock& Block);

  // Closes every run still open, writing its partly filled record.
  void Finish();

  // The run that took the last usable block (its header holds the codes
  // that block's records get); null before the first.
  const RecordRun* LastRun() const;

 private:
  RecordOutput& Output_;
  RecordRun& FileOrderRun_;
  RunSwitches Switches_;
  Continuity Series_;  // in file order
  bool TookBlock_ = false;
  std::optional<StreamTable> Streams_;  // with "/streams"
};

}  // namespace drumlin
