/*
 * Builds what the archive tests share: six synthetic hourly recordings, made once and cached,
 * helpers that run the converter into arch/ with the archive switches, and readers that snapshot
 * an archive folder and check every day file against its name, folder and record order. A test
 * writes the recordings into a scratch folder, ingests some of them, then compares Tree of arch/
 * with ReferenceArchive, itself one run over every file, and calls CheckedArchive or
 * IndexDifferences. The recordings and the reference archive are function-local statics built on
 * first use, so every test compares against the same bytes.
 */
#include "archive_fixture.h"

#include <gtest/gtest.h>
#include <time.h>

#include <filesystem>

#include "testsupport/files.h"
#include "testsupport/mseed_reader.h"
#include "testsupport/recordings.h"
#include "testsupport/ycf_writer.h"

namespace drumlin::test {

namespace fs = std::filesystem;

namespace {

constexpr int kBlocksPerHour = 360;  // 10 s blocks at 100 samples per second

// Year and day of the year of an instant of the reader.
std::pair<int, int> DayOf(int64_t HpTime) {
  // HpTime counts microseconds, so dividing by a million gives whole seconds; gmtime_r reads them
  // as UTC, and tm_yday counts from zero, hence the +1: May 1 2024 gives (2024, 122).
  const time_t Seconds = static_cast<time_t>(HpTime / 1000000);
  tm Civil{};
  gmtime_r(&Seconds, &Civil);
  return {Civil.tm_year + 1900, Civil.tm_yday + 1};
}

}  // namespace

std::string HourFile(const std::string& System, UsTime Start, uint32_t Seed, bool Gap) {
  std::vector<std::vector<YcfBlock>> Components;
  // Seed++ gives each component a seed of its own: seed 10 makes Z2 from 10, N2 from 11 and E2
  // from 12, and the files' seeds lie ten apart, so no two components share one.
  for (const char* Component : {"Z2", "N2", "E2"})
    Components.push_back(Recording(kBlocksPerHour, Seed++, Start, System, System + Component));
  std::vector<YcfBlock> Blocks;
  for (int I = 0; I < kBlocksPerHour; ++I)
    for (const auto& Component : Components)
      if (!Gap || I < 100 || I >= 106) Blocks.push_back(Component[static_cast<std::size_t>(I)]);
  return Bytes(Blocks);
}

UsTime May(int Day, int Hour, int Minute) {
  return EncodeUsDate(2024, 5, Day) + EncodeUsTime(Hour, Minute, 0, 0);
}

Recordings::Recordings() {
  Files["DM01_2130.YCF"] = HourFile("DM01", May(1, 21, 30), 10);
  Files["DM01_2230.YCF"] = HourFile("DM01", May(1, 22, 30), 20, true);
  Files["DM01_2330.YCF"] = HourFile("DM01", May(1, 23, 30), 30);
  Files["DM01_0030.YCF"] = HourFile("DM01", May(2, 0, 30), 40);
  Files["DM02_2330.YCF"] = HourFile("DM02", May(1, 23, 30), 50);
  Files["DM02_0030.YCF"] = HourFile("DM02", May(2, 0, 30), 60);
}

std::vector<std::string> Recordings::Names() const {
  std::vector<std::string> Result;
  for (const auto& [Name, Bytes] : Files) Result.push_back(Name);
  return Result;
}

void Recordings::WriteTo(const ScratchDirectory& Work) const {
  fs::create_directories(Work.File("in"));
  for (const auto& [Name, Bytes] : Files) WriteWholeFile(Work.File("in/" + Name), Bytes);
}

const Recordings& TheRecordings() {
  // Built on the first call only, so every test sees the same bytes.
  static const Recordings Made;
  return Made;
}

std::vector<std::string> Split(const std::string& Bytes) {
  std::vector<std::string> Records;
  // Trailing bytes short of a whole record are dropped: 10000 bytes give two records, and 1808
  // bytes are passed over.
  for (std::size_t At = 0; At + kRecord <= Bytes.size(); At += kRecord)
    Records.push_back(Bytes.substr(At, kRecord));
  return Records;
}

std::multiset<std::string> PlainRecords() {
  std::multiset<std::string> Records;
  for (const auto& [Name, Bytes] : TheRecordings().Files)
    for (std::string& Record : Split(ConvertedAlone(Bytes, kArchiveSwitches)))
      Records.insert(Record);
  return Records;
}

std::vector<std::string> IngestArguments(const std::vector<std::string>& Inputs,
                                         const std::vector<std::string>& Switches) {
  std::vector<std::string> Arguments;
  for (const std::string& Input : Inputs) Arguments.push_back("in/" + Input);
  Arguments.push_back("/sds:arch");
  Arguments.insert(Arguments.end(), Switches.begin(), Switches.end());
  return Arguments;
}

ProgramRun Ingest(const ScratchDirectory& Work, const std::vector<std::string>& Inputs,
                  const std::vector<std::string>& Switches) {
  return RunDrumlin(IngestArguments(Inputs, Switches), Work.Path());
}

std::map<std::string, std::string> Tree(const std::string& Folder) {
  std::map<std::string, std::string> Files;
  const std::string Prefix = Folder + "/";
  std::error_code Error;
  fs::recursive_directory_iterator Entry(Folder, Error), End;
  // Errors are taken into Error rather than thrown, so a folder that vanishes while it is listed
  // ends the walk instead of failing the test.
  for (; !Error && Entry != End; Entry.increment(Error)) {
    const std::string Path = Entry->path().string();
    const std::string Relative = Path.substr(Prefix.size());
    // The archive's time series index is told by its own tests.
    if (Relative.rfind(kIndexFile, 0) == 0) continue;
    if (!Entry->is_directory(Error)) Files[Relative] = ReadWholeFile(Path);
  }
  return Files;
}

std::string IndexDifferences(const ScratchDirectory& Work, const std::string& Index) {
  const ProgramRun Check =
      RunShell(ShellQuoted(MSD_INDEX_PROGRAM) + " --check " +
                   (Index.empty() ? "" : "--index " + ShellQuoted(Index)) + " arch",
               Work.Path());
  // Only status 0 with no output counts as an exact index; anything else returns the status with
  // everything msd_index wrote.
  if (Check.Status == 0 && Check.Output.empty()) return "";
  return "msd_index --check: status " + std::to_string(Check.Status) + "\n" + Check.Output +
         Check.Errors;
}

std::string DayFileProblem(const std::string& Archive, const std::string& Relative) {
  const std::string Path = Archive + "/" + Relative;
  const std::string Bytes = ReadWholeFile(Path);
  const DecodedFile Day = ReadMseedFile(Path);
  if (!Day.Ok) return Relative + ": " + Day.Problem;
  const std::vector<std::string> Raw = Split(Bytes);
  // The bytes and the decoded records come from two separate reads; different counts mean the file
  // was replaced or grew between them.
  if (Raw.size() != Day.Records.size()) return Relative + " changed while it was read";
  const std::string Name = fs::path(Relative).filename().string();
  for (std::size_t I = 0; I < Day.Records.size(); ++I) {
    const DecodedRecord& R = Day.Records[I];
    const auto [Year, Doy] = DayOf(R.StartHpTime);
    char Expected[64];
    std::snprintf(Expected, sizeof Expected, "%s.%s.%s.%s.D.%04d.%03d", R.Network.c_str(),
                  R.Station.c_str(), R.Location.c_str(), R.Channel.c_str(), Year, Doy);
    if (Name != Expected) return Relative + " holds a record of " + Expected;
    const std::string Folder = fs::path(Relative).parent_path().string();
    if (Folder != std::to_string(Year) + "/" + R.Network + "/" + R.Station + "/" + R.Channel + ".D")
      return Relative + " lies in the wrong folder";
    if (I == 0) continue;
    const int64_t Before = Day.Records[I - 1].StartHpTime;
    // Records of one start must have strictly rising bytes, so a record present twice fails here
    // as well as one out of order.
    if (R.StartHpTime < Before || (R.StartHpTime == Before && Raw[I - 1] >= Raw[I]))
      return Relative + ": records out of order or twice";
  }
  return "";
}

std::multiset<std::string> CheckedArchive(const ScratchDirectory& Work) {
  std::multiset<std::string> Records;
  for (const auto& [Relative, Bytes] : Tree(Work.File("arch"))) {
    EXPECT_EQ(DayFileProblem(Work.File("arch"), Relative), "");
    for (std::string& Record : Split(Bytes)) Records.insert(Record);
  }
  return Records;
}

const std::map<std::string, std::string>& ReferenceArchive() {
  static const std::map<std::string, std::string> Made = [] {
    ScratchDirectory Work;
    TheRecordings().WriteTo(Work);
    const ProgramRun Run = Ingest(Work, TheRecordings().Names());
    // A failed reference run is reported, but its tree is still cached and returned.
    if (Run.Status != 0) ADD_FAILURE() << Run.Errors;
    return Tree(Work.File("arch"));
  }();
  return Made;
}

std::vector<std::string> LinesStarting(const ProgramRun& Run, const std::string& Prefix) {
  std::vector<std::string> Found;
  for (const std::string& Line : Run.Lines)
    if (Line.rfind(Prefix, 0) == 0) Found.push_back(Line);
  return Found;
}

std::string MountingShell() {
  // unshare -rm maps the caller to root in a new user namespace, so it can work unprivileged;
  // plain -m is tried next for a caller that is root already. The probe's tmpfs on /tmp exists
  // only inside that namespace.
  for (const char* Unshare : {"unshare -rm", "unshare -m"})
    if (RunShell(std::string(Unshare) + " sh -c 'mount -t tmpfs none /tmp'", "/").Status == 0)
      return Unshare;
  return "";
}

}  // namespace drumlin::test
