// The block loop of one input: every block read, unusable ones reported and
// skipped, the usable ones taken into runs of records, in file order as one
// series or, with "/streams", stream by stream.
#pragma once

#include <string>

#include "driver/input_file.h"
#include "driver/run_rules.h"
#include "records/record_output.h"
#include "records/record_run.h"

namespace drumlin {

// Converts every block of Input into records for Output; in file order the
// runs go through FileOrderRun, which writes into Output. Every run is
// closed at the end; Steim-1 records among Steim-2 ones and a read error
// that ended the input are reported.
void ConvertBlocks(const std::string& InputName, InputFile& Input, RecordOutput& Output,
                   RecordRun& FileOrderRun, const RunSwitches& Switches);

// Records of a Steim-2 conversion written in Steim-1, told once per input
// (after the records pending in Output).
void ReportSteim1Records(const std::string& InputName, RecordOutput& Output);

}  // namespace drumlin
