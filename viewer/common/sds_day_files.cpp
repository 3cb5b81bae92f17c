/*
 * Lists the day files of an SDS archive that may hold data of a window, for a set of stream
 * patterns. Year by year it descends the network, station and channel folders, each level through
 * Codes, then picks the day files of each channel folder with AddDayFiles. Literal codes are
 * looked up by path unless ListEveryFolder asks for listing; other codes are matched against
 * listed names. Folders that cannot be listed go into Problems, and the list comes back sorted
 * without duplicates unless the file limit ends the search first.
 */
#include "common/sds_day_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace viewer {

namespace fs = std::filesystem;

namespace {

using Part = StreamPattern::Part;

bool IsFolder(const std::string& Path) {
  struct stat Info;
  return ::stat(Path.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode);
}

bool IsRegularFile(const std::string& Path) {
  struct stat Info;
  return ::stat(Path.c_str(), &Info) == 0 && S_ISREG(Info.st_mode);
}

// The names in Folder that are not hidden; none when it does not exist.
std::vector<std::string> Names(const std::string& Folder, DayFiles& Found) {
  std::vector<std::string> Result;
  std::error_code Error;
  fs::directory_iterator It(Folder, Error);
  for (; !Error && It != fs::directory_iterator(); It.increment(Error)) {
    const std::string Name = It->path().filename().string();
    if (!Name.starts_with(".")) Result.push_back(Name);
  }
  // An absent folder, or a file where a folder is expected, just yields no names; any other
  // listing error is reported.
  if (Error && Error != std::errc::no_such_file_or_directory && Error != std::errc::not_a_directory)
    Found.Problems.emplace_back(Folder, Error.message());
  return Result;
}

// The codes of one level's folders (Code + Suffix) that the pattern
// chooses: a literal code is looked up, a pattern matched against the
// folder's names.
std::vector<std::string> Codes(const std::string& Folder, const StreamPattern& P, Part Which,
                               const std::string& Suffix, const DayFileSearch& How,
                               DayFiles& Found) {
  std::vector<std::string> Result;
  // A literal code costs one stat instead of a listing; with ListEveryFolder the folder is listed
  // and the code goes through P.Matches like a pattern.
  if (P.Literal(Which) && !How.ListEveryFolder) {
    if (IsFolder(Folder + "/" + P.Code(Which) + Suffix)) Result.push_back(P.Code(Which));
    return Result;
  }
  for (const std::string& Name : Names(Folder, Found))
    if (Name.size() > Suffix.size() && Name.ends_with(Suffix)) {
      const std::string Code = Name.substr(0, Name.size() - Suffix.size());
      if (P.Matches(Which, Code) && IsFolder(Folder + "/" + Name)) Result.push_back(Code);
    }
  return Result;
}

// The day files of one channel's folder for the days First to Last of
// Year (days since 1970).
void AddDayFiles(const std::string& Folder, const StreamPattern& P, const std::string& Net,
                 const std::string& Sta, const std::string& Cha, int64_t Year, int64_t First,
                 int64_t Last, const DayFileSearch& How, DayFiles& Found) {
  const int64_t YearStart = DaysFromCivil(Year, 1, 1);
  // Example: for 2024, YearStart is day 19723 (2024-01-01), which gives day of year 1.
  const auto DayOfYear = [&](int64_t Day) { return static_cast<int>(Day - YearStart + 1); };
  if (P.Literal(Part::kLocation) && !How.ListEveryFolder) {
    for (int64_t Day = First; Day <= Last; ++Day) {
      const std::string Path =
          Folder + "/" + DayFileName(Net, Sta, P.Code(Part::kLocation), Cha, Year, DayOfYear(Day));
      if (IsRegularFile(Path)) Found.Files.push_back(Path);
    }
    return;
  }
  // Any location: the folder's names of the stream's days, whatever their
  // location code, those of a matching code kept.
  const std::string Head = Net + "." + Sta + ".";
  for (const std::string& Name : Names(Folder, Found)) {
    for (int64_t Day = First; Day <= Last; ++Day) {
      // With network, station and location empty the name starts "...", so dropping two characters
      // leaves the tail, e.g. ".HHZ.D.2024.001"; for "XX.STA1.00.HHZ.D.2024.001" and head
      // "XX.STA1." the location is "00", and an empty location is allowed.
      const std::string Tail = DayFileName("", "", "", Cha, Year, DayOfYear(Day)).substr(2);
      if (Name.size() < Head.size() + Tail.size() || !Name.starts_with(Head) ||
          !Name.ends_with(Tail))
        continue;
      const std::string Location =
          Name.substr(Head.size(), Name.size() - Head.size() - Tail.size());
      if (P.Matches(Part::kLocation, Location) && IsRegularFile(Folder + "/" + Name))
        Found.Files.push_back(Folder + "/" + Name);
    }
  }
}

}  // namespace

// Example: year 2024 and day 5 give "NET.STA.LOC.CHA.D.2024.005", the year padded to four digits
// and the day to three.
std::string DayFileName(const std::string& Network, const std::string& Station,
                        const std::string& Location, const std::string& Channel, int64_t Year,
                        int DayOfYear) {
  char Tail[32];
  std::snprintf(Tail, sizeof Tail, ".D.%04lld.%03d", static_cast<long long>(Year), DayOfYear);
  return Network + "." + Station + "." + Location + "." + Channel + Tail;
}

DayFiles FindDayFiles(const std::string& Archive, const std::vector<StreamPattern>& Chosen,
                      Interval Window, const DayFileSearch& How) {
  DayFiles Found;
  // No patterns means every stream in the archive.
  const std::vector<StreamPattern> Patterns =
      Chosen.empty() ? std::vector<StreamPattern>{*StreamPattern::Parse("*.*.*.*")} : Chosen;
  // Window.End is exclusive, so the last day is that of End - 1: a window ending exactly at
  // midnight takes no file of the next day.
  const int64_t LastDay = DayOf(Window.End - 1);
  // Year by year, from the day before the window's start.
  for (int64_t First = DayOf(Window.Start) - 1; First <= LastDay;) {
    int64_t Year;
    int Month, Day;
    CivilFromDays(First, Year, Month, Day);
    // Last is clipped to the year's end, so each pass stays in one year folder: a window from
    // 2024-01-01 to 2024-01-02 makes one pass for 2023-12-31 and one for 2024.
    const int64_t Last = std::min(LastDay, DaysFromCivil(Year + 1, 1, 1) - 1);
    const std::string YearFolder = Archive + "/" + std::to_string(Year);
    for (const StreamPattern& P : Patterns)
      for (const std::string& Net : Codes(YearFolder, P, Part::kNetwork, "", How, Found)) {
        const std::string NetFolder = YearFolder + "/" + Net;
        for (const std::string& Sta : Codes(NetFolder, P, Part::kStation, "", How, Found)) {
          const std::string StaFolder = NetFolder + "/" + Sta;
          for (const std::string& Cha : Codes(StaFolder, P, Part::kChannel, ".D", How, Found)) {
            AddDayFiles(StaFolder + "/" + Cha + ".D", P, Net, Sta, Cha, Year, First, Last, How,
                        Found);
            // The limit is checked after each channel folder, so the list returned may exceed
            // MostFiles and is then neither sorted nor free of duplicates.
            if (How.MostFiles > 0 && Found.Files.size() > How.MostFiles) {
              Found.TooMany = true;
              return Found;
            }
          }
        }
      }
    First = Last + 1;
  }
  std::sort(Found.Files.begin(), Found.Files.end());
  // Duplicates arise when two patterns choose the same stream; sorting first puts them side by
  // side for std::unique.
  Found.Files.erase(std::unique(Found.Files.begin(), Found.Files.end()), Found.Files.end());
  return Found;
}

}  // namespace viewer
