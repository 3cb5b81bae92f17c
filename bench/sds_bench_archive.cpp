// An SDS archive for the benchmarks of reading a window: three channels
// (XX.BN01..HHZ, HHN, HHE) at 100 samples per second in 512-byte Steim-2
// records packed by libmseed, as many archives of the field hold them, one
// day file per channel and day from FIRST for DAYS days. Each channel's day
// is packed once (microseismic noise with a few spikes) and written for
// every day with the records' start day set to that day, so that a month
// is made in the time of copying it. The day files are sorted, every
// record in the file of its start day.
//
//   sds_bench_archive DIR YEAR FIRST_DAY_OF_YEAR DAYS
#include <libmseed.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_series.h"

namespace {

void Keep(char* Record, int Length, void* Into) {
  static_cast<std::string*>(Into)->append(Record, static_cast<std::size_t>(Length));
}

// One channel's day, its records starting at Year, DayOfYear 00:00.
std::string PackDay(const char* Channel, int Year, int DayOfYear, uint32_t Seed) {
  drumlin::bench::Series Draw(Seed);
  std::vector<int32_t> Samples(8640000);
  int32_t Level = 0;
  for (std::size_t I = 0; I < Samples.size(); ++I) {
    Level += Draw.Next(6) - Level / 64;  // wandering noise
    Samples[I] = Level + (I % 360000 == 0 ? 20000 : 0);
  }
  MSRecord* Msr = msr_init(nullptr);
  std::snprintf(Msr->network, sizeof Msr->network, "XX");
  std::snprintf(Msr->station, sizeof Msr->station, "BN01");
  std::snprintf(Msr->channel, sizeof Msr->channel, "%s", Channel);
  Msr->dataquality = 'D';
  Msr->starttime = ms_time2hptime(Year, DayOfYear, 0, 0, 0, 0);
  Msr->samprate = 100;
  Msr->reclen = 512;
  Msr->encoding = DE_STEIM2;
  Msr->byteorder = 1;
  Msr->datasamples = Samples.data();
  Msr->numsamples = static_cast<int64_t>(Samples.size());
  Msr->sampletype = 'i';
  std::string Bytes;
  int64_t Packed = 0;
  msr_pack(Msr, Keep, &Bytes, &Packed, 1, 0);
  Msr->datasamples = nullptr;
  msr_free(&Msr);
  return Packed == static_cast<int64_t>(Samples.size()) ? Bytes : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: sds_bench_archive DIR YEAR FIRST_DAY_OF_YEAR DAYS\n");
    return 2;
  }
  const std::string Dir = argv[1];
  const int Year = std::atoi(argv[2]), First = std::atoi(argv[3]), Days = std::atoi(argv[4]);
  const int YearDays = (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0 ? 366 : 365;
  if (First < 1 || Days < 1 || First + Days - 1 > YearDays) {
    std::fprintf(stderr, "sds_bench_archive: the days must lie in one year\n");
    return 2;
  }
  uint32_t Seed = 11;
  for (const char* Channel : {"HHZ", "HHN", "HHE"}) {
    std::string Day = PackDay(Channel, Year, First, Seed++);
    if (Day.empty() || Day.size() % 512 != 0) {
      std::fprintf(stderr, "sds_bench_archive: packing failed\n");
      return 1;
    }
    const std::string Folder = Dir + "/" + std::to_string(Year) + "/XX/BN01/" + Channel + ".D";
    std::filesystem::create_directories(Folder);
    for (int DayOfYear = First; DayOfYear < First + Days; ++DayOfYear) {
      // The start day of every record: the header's day of year, bytes 22-23.
      for (std::size_t At = 0; At < Day.size(); At += 512) {
        Day[At + 22] = static_cast<char>(DayOfYear >> 8);
        Day[At + 23] = static_cast<char>(DayOfYear & 0xff);
      }
      char Name[64];
      std::snprintf(Name, sizeof Name, "/XX.BN01..%s.D.%04d.%03d", Channel, Year, DayOfYear);
      std::FILE* Out = std::fopen((Folder + Name).c_str(), "wb");
      if (!Out || std::fwrite(Day.data(), 1, Day.size(), Out) != Day.size() ||
          std::fclose(Out) != 0) {
        std::fprintf(stderr, "sds_bench_archive: cannot write %s%s\n", Folder.c_str(), Name);
        return 1;
      }
    }
  }
  return 0;
}
