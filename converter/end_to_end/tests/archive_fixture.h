// What the archive tests share: hourly files of two three-component
// digitisers across midnight, one of them with a gap; DRUMLIN ingesting
// them into an archive; and the archive read back, every day file checked
// with libmseed.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "testsupport/program_run.h"
#include "testsupport/reference_time.h"
#include "testsupport/scratch_directory.h"

namespace drumlin::test {

inline constexpr std::size_t kRecord = 4096;

// One hour of digitiser System from Start (its three components' blocks
// interleaved in time order, as the digitiser writes them); with a gap of
// one minute in every component when Gap is set.
std::string HourFile(const std::string& System, UsTime Start, uint32_t Seed, bool Gap = false);

UsTime May(int Day, int Hour, int Minute);

// The recording: DM01 from 21:30 on May 1 to 01:30 on May 2 in hourly files,
// a gap at 22:46:40; DM02 from 23:30 to 01:30. The 23:30 files hold records
// that cross midnight.
struct Recordings {
  std::map<std::string, std::string> Files;  // name -> bytes
  Recordings();
  std::vector<std::string> Names() const;
  void WriteTo(const ScratchDirectory& Work) const;
};
const Recordings& TheRecordings();

inline const std::vector<std::string> kArchiveSwitches = {"/streams", "/net:XX"};

// The 4096-byte records of a file's bytes.
std::vector<std::string> Split(const std::string& Bytes);

// Every record the plain conversion makes of the recordings, each file on
// its own.
std::multiset<std::string> PlainRecords();

// DRUMLIN ingesting Inputs (names under in/) into the archive arch/ in one run.
ProgramRun Ingest(const ScratchDirectory& Work, const std::vector<std::string>& Inputs,
                  const std::vector<std::string>& Switches = kArchiveSwitches);
// The command line of that run.
std::vector<std::string> IngestArguments(
    const std::vector<std::string>& Inputs,
    const std::vector<std::string>& Switches = kArchiveSwitches);

// The archive's time series index, at the top of its folder (with the
// journal files of its database beside it).
inline constexpr char kIndexFile[] = "timeseries.sqlite";

// Every file below Folder, hidden ones too, with its bytes, but for the
// archive's index. Files and
// folders that go away while they are listed (others may be changing the
// archive) are passed over.
std::map<std::string, std::string> Tree(const std::string& Folder);

// Why the day file at Relative (below the archive) is not a whole day file
// of its name: whole records that libmseed reads, each of the stream and
// start day the name gives, sorted by start and records of one start by
// their bytes, no record twice. Empty when it is one.
std::string DayFileProblem(const std::string& Archive, const std::string& Relative);

// The archive's day files, each checked whole; its records.
std::multiset<std::string> CheckedArchive(const ScratchDirectory& Work);

// Every difference msd_index --check finds between the index of arch/ (its
// timeseries.sqlite, or the database Index) and its day files; empty when
// the index describes them exactly.
std::string IndexDifferences(const ScratchDirectory& Work, const std::string& Index = "");

// The archive one run over every file makes: the reference of the tests.
const std::map<std::string, std::string>& ReferenceArchive();

// The lines of Run that begin with Prefix.
std::vector<std::string> LinesStarting(const ProgramRun& Run, const std::string& Prefix);

// A command that mounts a small file system of its own for the test, or
// empty where this machine does not let a test mount one.
std::string MountingShell();

}  // namespace drumlin::test
