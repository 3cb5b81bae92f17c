// An SDS archive of many small day files for the availability benchmark:
// STATIONS stations of network XX with three channels each (HHZ, HHN, HHE),
// one day file a day for DAYS days from 2024-01-01, each day file one
// 512-byte Steim-2 record of ten seconds at 20 samples per second packed by
// libmseed (so that a month is made in the time of writing its files).
//
//   sds_many_day_files DIR STATIONS DAYS
#include <libmseed.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

void Keep(char* Record, int Length, void* Into) {
  static_cast<std::string*>(Into)->assign(Record, static_cast<std::size_t>(Length));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: sds_many_day_files DIR STATIONS DAYS\n");
    return 2;
  }
  const std::string Dir = argv[1];
  const int Stations = std::atoi(argv[2]), Days = std::atoi(argv[3]);
  if (Stations < 1 || Stations > 9999 || Days < 1 || Days > 366) {
    std::fprintf(stderr, "sds_many_day_files: 1 to 9999 stations, 1 to 366 days\n");
    return 2;
  }
  std::vector<int32_t> Samples(200);
  for (std::size_t I = 0; I < Samples.size(); ++I) Samples[I] = static_cast<int32_t>(I % 17) - 8;
  MSRecord* Msr = msr_init(nullptr);
  for (int S = 1; S <= Stations; ++S) {
    const std::string Number = std::to_string(10000 + S).substr(1);
    const std::string Station = "S" + Number;
    for (const char* Channel : {"HHZ", "HHN", "HHE"}) {
      const std::string Folder = Dir + "/2024/XX/" + Station + "/" + Channel + ".D";
      std::filesystem::create_directories(Folder);
      for (int Day = 1; Day <= Days; ++Day) {
        std::snprintf(Msr->network, sizeof Msr->network, "XX");
        std::snprintf(Msr->station, sizeof Msr->station, "%s", Station.c_str());
        std::snprintf(Msr->channel, sizeof Msr->channel, "%s", Channel);
        Msr->location[0] = '\0';
        Msr->dataquality = 'D';
        Msr->starttime = ms_time2hptime(2024, Day, 6, 0, 0, 0);
        Msr->samprate = 20;
        Msr->reclen = 512;
        Msr->encoding = DE_STEIM2;
        Msr->byteorder = 1;
        Msr->sequence_number = 1;
        Msr->datasamples = Samples.data();
        Msr->numsamples = static_cast<int64_t>(Samples.size());
        Msr->sampletype = 'i';
        std::string Record;
        int64_t Packed = 0;
        msr_pack(Msr, Keep, &Record, &Packed, 1, 0);
        char Name[64];
        std::snprintf(Name, sizeof Name, "/XX.%s..%s.D.2024.%03d", Station.c_str(), Channel, Day);
        std::FILE* File = std::fopen((Folder + Name).c_str(), "wb");
        if (!File || std::fwrite(Record.data(), 1, Record.size(), File) != Record.size()) {
          std::fprintf(stderr, "sds_many_day_files: cannot write %s%s\n", Folder.c_str(), Name);
          return 1;
        }
        std::fclose(File);
      }
    }
  }
  Msr->datasamples = nullptr;
  msr_free(&Msr);
  return 0;
}
