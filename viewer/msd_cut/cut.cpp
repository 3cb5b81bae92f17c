/*
 * Runs msd_cut: files are chosen by tsindex::ChooseFilesWithIndex, the window's records of the
 * chosen streams are gathered by CutRecords, one summary line is printed per stream, and the
 * records are written into a WholeFile temporary that is then committed. Every problem goes
 * through Report, which both prints it and marks the run as failed. Nothing is created when no
 * record is selected.
 */
#include "msd_cut/cut.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "common/coverage.h"
#include "common/plural.h"
#include "common/stream_codes.h"
#include "common/whole_file.h"
#include "index/indexed_choice.h"
#include "msd_cut/cut_records.h"

namespace viewer {

namespace {

// "XX.DM01..HHZ 12 records, 3000 samples, 2024-05-01T11:59:50.000000 to
// 2024-05-01T12:10:10.000000, 1 gap" for the records [First, Past).
void PrintStream(std::vector<CutRecord>::const_iterator First,
                 std::vector<CutRecord>::const_iterator Past) {
  Coverage Covered;
  Interval Span = First->Span;
  int64_t Samples = 0;
  for (auto R = First; R != Past; ++R) {
    // Half a sample period in microseconds is passed with each span: 5e5 / Rate gives 5000 for 100
    // Hz.
    Covered.Add(R->Span, static_cast<Instant>(5e5 / R->Rate));
    Span.Start = std::min(Span.Start, R->Span.Start);
    Span.End = std::max(Span.End, R->Span.End);
    Samples += R->Samples;
  }
  const auto Overlaps = static_cast<int64_t>(Covered.Overlaps().size());
  // Gaps are always printed ("0 gaps"), overlaps only when there are any; the temporary string of
  // the ternary lives until printf returns.
  std::printf("%s %s, %s, %s to %s, %s%s\n", PrintableId(First->Stream).c_str(),
              Plural(Past - First, "record", "records").c_str(),
              Plural(Samples, "sample", "samples").c_str(), IsoTimeText(Span.Start).c_str(),
              IsoTimeText(Span.End).c_str(),
              Plural(static_cast<int64_t>(Covered.Gaps().size()), "gap", "gaps").c_str(),
              Overlaps > 0 ? (", " + Plural(Overlaps, "overlap", "overlaps")).c_str() : "");
}

// Writes the records into the file; the reason when that fails.
std::string WriteRecords(const std::string& Path, const std::vector<CutRecord>& Records) {
  // No O_CREAT: the file must already exist, as the WholeFile temporary does; O_TRUNC empties it.
  const int Fd = ::open(Path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (Fd < 0) return std::strerror(errno);
  std::string Problem;
  for (const CutRecord& R : Records) {
    std::size_t Done = 0;
    // Short writes carry on from Done, and EINTR tries again; any other error ends this record and
    // the loop over records.
    while (Done < R.Bytes.size() && Problem.empty()) {
      const ssize_t Wrote = ::write(Fd, R.Bytes.data() + Done, R.Bytes.size() - Done);
      if (Wrote < 0 && errno != EINTR) Problem = std::strerror(errno);
      if (Wrote > 0) Done += static_cast<std::size_t>(Wrote);
    }
    if (!Problem.empty()) break;
  }
  // close can report a write that failed late; it is kept only when nothing failed before.
  if (::close(Fd) != 0 && Problem.empty()) Problem = std::strerror(errno);
  return Problem;
}

}  // namespace

int RunCut(const CutOptions& O) {
  bool Failed = false;
  const ProblemReport Report = [&](const std::string& Path, const std::string& Reason) {
    Failed = true;
    std::fprintf(stderr, "msd_cut: %s: %s\n", Path.c_str(), Reason.c_str());
  };
  const FilesToRead Found = tsindex::ChooseFilesWithIndex(O.Data, "msd_cut");
  TellFolderProblems("msd_cut", Found, Report);

  // ParseCutArguments refuses a command line without --start and --end, so both are set here.
  const Interval Window{*O.Data.Start, *O.Data.End};
  const std::vector<CutRecord> Records = CutRecords(Found.Files, O.Data.Streams, Window, Report);
  if (Records.empty()) {
    std::fprintf(stderr, "msd_cut: nothing selected: no record holds a sample from %s to %s\n",
                 IsoTimeText(Window.Start).c_str(), IsoTimeText(Window.End).c_str());
    return 1;
  }
  // Records come sorted by stream, so each stream's records form one run [First, Past).
  for (auto First = Records.begin(); First != Records.end();) {
    auto Past = First;
    while (Past != Records.end() && Past->Stream == First->Stream) ++Past;
    PrintStream(First, Past);
    NoteUnprintableCodes("msd_cut", First->Stream);
    First = Past;
  }

  // When the temporary cannot be made, TemporaryName is empty and Commit fails with the
  // constructor's Problem.
  WholeFile Output(O.Output);
  if (!Output.TemporaryName().empty()) {
    const std::string Problem = WriteRecords(Output.TemporaryName(), Records);
    if (!Problem.empty()) Output.Fail(Problem);
  }
  if (!Output.Commit()) {
    std::fprintf(stderr, "msd_cut: cannot write %s: %s\n", O.Output.c_str(),
                 Output.Problem().c_str());
    return 1;
  }
  std::printf("wrote %s: %s\n", O.Output.c_str(),
              Plural(static_cast<int64_t>(Records.size()), "record", "records").c_str());
  // Status 1 after a reported problem, even though the output was written.
  return Failed ? 1 : 0;
}

}  // namespace viewer
