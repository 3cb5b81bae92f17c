// Export parameters of a run: network, station, channel and location codes
// from the "EXPORTINFO" section of the file IniFileName names, looked up
// from the system as a whole down to the single stream, each later key's
// tokens over the earlier ones'.
#pragma once

#include <string>

#include "blocks/ycf_block.h"
#include "records/record_run.h"

namespace drumlin {

// Applies the entries of the system and stream of Block to a run that
// InitHeader has just set up from Block. Nothing without a file name; a
// missing file keeps the run's codes (IniFileMissing tells it); a name
// that is no readable regular file raises StreamOpenError.
void ApplyExportInfo(RecordRun& Run, const YcfBlock& Block);

// Applies the NET:, STA:, CHAN: and LOC: tokens of one value, in order.
void ApplyExportTokens(RecordRun& Run, std::string Value);

}  // namespace drumlin
