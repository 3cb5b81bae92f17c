// Test support: a small SDS archive of known content for msd_serve's tests,
// its records packed by libmseed and each put into the day file of its
// stream and start day, sorted, as DRUMLIN keeps an archive:
//
//   XX.DM01..HHZ, HHN, HHE  100 samples/s, 4096-byte Steim-1 records, from
//                           2024-05-01T22:00 to 2024-05-03T02:00 with a gap
//                           from 2024-05-02T12:00 to 12:05 (records cross
//                           both midnights)
//   XX.DM02.00.BHZ          20 samples/s, 512-byte Steim-2 records, from
//                           2024-05-02T06:00 to 18:00
//
//   make_test_archive DIR
#include <libmseed.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/sds_day_files.h"
#include "mseed_files.h"
#include "testsupport/files.h"

namespace {

using namespace viewer;
using namespace viewer::test;

// Packs Samples of Shape into a scratch file, then appends each record to
// the day file of its start day in Archive.
void Archive(const std::string& Dir, const Trace& Shape, const std::vector<int32_t>& Samples) {
  const std::string Scratch = Dir + "/.packing";
  std::filesystem::remove(Scratch);
  AppendRecords(Scratch, Shape, Samples);
  for (const DecodedRecord& R : DecodeFile(Scratch)) {
    int64_t Year;
    int Month, Day;
    CivilFromDays(DayOf(R.Start), Year, Month, Day);
    const int DayOfYear = static_cast<int>(DayOf(R.Start) - DaysFromCivil(Year, 1, 1) + 1);
    const std::string Folder = Dir + "/" + std::to_string(Year) + "/" + Shape.Network + "/" +
                               Shape.Station + "/" + Shape.Channel + ".D";
    std::filesystem::create_directories(Folder);
    const std::string Path =
        Folder + "/" +
        DayFileName(Shape.Network, Shape.Station, Shape.Location, Shape.Channel, Year, DayOfYear);
    std::FILE* File = std::fopen(Path.c_str(), "ab");
    std::fwrite(R.Bytes.data(), 1, R.Bytes.size(), File);
    std::fclose(File);
  }
  std::filesystem::remove(Scratch);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_test_archive DIR\n");
    return 2;
  }
  const std::string Dir = argv[1];
  std::filesystem::create_directories(Dir);
  uint32_t Seed = 7;
  for (const char* Channel : {"HHZ", "HHN", "HHE"}) {
    Trace Shape{.Network = "XX",
                .Station = "DM01",
                .Location = "",
                .Channel = Channel,
                .Start = At(2024, 5, 1, 22),
                .Rate = 100,
                .RecordLength = 4096,
                .Encoding = 10};
    // 2024-05-01T22:00 to 2024-05-02T12:00, and 12:05 to 2024-05-03T02:00.
    Archive(Dir, Shape, Noise(14 * 360000, 100, Seed++));
    Shape.Start = At(2024, 5, 2, 12, 5);
    Archive(Dir, Shape, Noise(13 * 360000 + 330000, 100, Seed++));
  }
  Trace Broadband{.Network = "XX",
                  .Station = "DM02",
                  .Location = "00",
                  .Channel = "BHZ",
                  .Start = At(2024, 5, 2, 6),
                  .Rate = 20,
                  .RecordLength = 512,
                  .Encoding = 11};
  Archive(Dir, Broadband, Noise(12 * 72000, 500, Seed++));
  return 0;
}
