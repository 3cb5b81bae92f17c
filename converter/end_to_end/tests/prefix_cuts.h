// Inputs cut while the digitiser wrote them: every whole-block prefix of an
// input converted into an SDS archive before or after the complete input,
// each pair of runs against the archive the complete input makes alone.
// The batches run in this process, as DRUMLIN runs them, so that every cut
// point of an hourly file can be tried in the time of a test.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace drumlin::test {

// One batch of DRUMLIN in this process, Parameters as on its command line:
// its exit status (1 where an error ended it) and what it wrote to
// standard output, the error's message after it.
struct BatchRun {
  int Status = 0;
  std::string Output;
};
BatchRun RunBatchHere(const std::vector<std::string>& Parameters);

// Which input reaches the archive first: the prefix, then the complete
// input in a run of its own (a cron job's loop over a file still being
// written), or the complete input first and the prefix after it (a late
// copy of the cut file).
enum class CutOrder { PrefixFirst, WholeFirst };

struct CutFigures {
  std::size_t Cuts = 0;    // prefixes tried
  std::size_t Failed = 0;  // of which the archive afterwards differs from the complete input's
  std::size_t StaleRecords = 0;    // records held beside those of the complete input's archive
  std::size_t MissingRecords = 0;  // records of that archive not held
  std::size_t OverlapLines = 0;    // overlap warnings of the runs
  std::size_t FailedRuns = 0;      // runs that ended with a status other than 0
  // Prefixes whose own records, the prefix first, include one that starts
  // where no record of the complete input's archive starts (a short record
  // the complete input's records hold inside one of theirs).
  std::size_t ShortRecordsInside = 0;
  std::vector<std::size_t> FailedCuts;  // the failing prefixes' lengths, in blocks
};

// Converts every prefix of Whole (a YCF file's bytes) of First, First +
// Step, ... blocks short of the whole into an archive in Order with the
// complete input, each run with Switches ("/sds:" is added), and compares
// every archive byte for byte with the complete input's alone.
CutFigures CheckEveryCut(const std::string& Whole, const std::vector<std::string>& Switches,
                         CutOrder Order, std::size_t First = 1, std::size_t Step = 1);

}  // namespace drumlin::test
