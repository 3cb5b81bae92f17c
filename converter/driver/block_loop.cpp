/*
 * Runs the block loop of one input: a BlockConversion takes every block InputFile hands out,
 * Finish closes its runs, and then the Steim-1 fallbacks and any read error are reported. The
 * order matters, because the closing runs can still add fallback records to the count, and the
 * output records before the warnings.
 */
#include "driver/block_loop.h"

#include <cstring>
#include <iostream>

#include "blocks/ycf_block.h"
#include "driver/block_conversion.h"
#include "driver/switches.h"

namespace drumlin {

void ReportSteim1Records(const std::string& InputName, RecordOutput& Output) {
  const RecordOutput::Fallbacks& Steim1 = Output.FallbackRecords();
  if (Steim1.Records == 0) return;
  // The records still pending are written before the warning, so that the warning follows the
  // records it is about.
  Output.WritePending();
  std::cout << "WARNING: " << InputName << ": differences beyond 30 bits from "
            << UsToText(0, Steim1.FirstStart) << " on - " << Steim1.Records
            << (Steim1.Records == 1 ? " record" : " records")
            << " written in Steim-1, not Steim-2\n";
}

void ConvertBlocks(const std::string& InputName, InputFile& Input, RecordOutput& Output,
                   RecordRun& FileOrderRun, const RunSwitches& Switches) {
  // The "/streams" switch alone decides whether blocks are split into runs by stream.
  BlockConversion Conversion(Output, FileOrderRun, Switches, FindSwitch(kStreamsSwitch));
  while (const YcfBlock* Block = Input.NextBlock()) Conversion.Take(*Block);
  Conversion.Finish();
  ReportSteim1Records(InputName, Output);
  // What was read before the failure is converted as if the file ended there.
  if (const int Error = Input.ReadError()) {
    // Records converted from the blocks read before the failure are written out before the error
    // is told.
    Output.WritePending();
    std::cout << "ERROR: read error in " << InputName << ": " << std::strerror(Error)
              << " - the rest of the file is not converted\n";
  }
}

}  // namespace drumlin
