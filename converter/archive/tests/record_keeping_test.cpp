// When the archive may do without a record because it keeps others: the
// samples of Steim-1 and Steim-2 records as libmseed decodes them, and the
// rule that drops a record only where records outranking it hold every one
// of its samples.
#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "archive/record_cover.h"
#include "archive/record_place.h"
#include "archive/record_samples.h"
#include "records/seed_file.h"
#include "testsupport/files.h"
#include "testsupport/mseed_reader.h"
#include "testsupport/recordings.h"
#include "testsupport/scratch_directory.h"

namespace drumlin {
namespace {

namespace fs = std::filesystem;
using namespace test;

std::vector<std::string> RecordsOf(const std::string& Bytes) {
  std::vector<std::string> Records;
  for (std::size_t At = 0; At + kRecordLength <= Bytes.size(); At += kRecordLength)
    Records.push_back(Bytes.substr(At, kRecordLength));
  return Records;
}

// The records our converter makes of the first Samples samples of a
// recording from 12:00, or from its block FirstBlock on (ten seconds
// each): one run, as an input cut at that sample gives.
std::vector<std::string> Converted(uint32_t Seed, int Samples, std::size_t FirstBlock = 0,
                                   uint8_t Encoding = kEncodingSteim1) {
  const std::vector<YcfBlock> Blocks = Recording(8, Seed);
  ScratchDirectory Work;
  {
    TSEEDFile File(Work.File("out.msd"));
    File.InitHeader(Blocks[FirstBlock], Encoding);
    int Left = Samples;
    for (const YcfBlock& Block : std::span(Blocks).subspan(FirstBlock)) {
      const int Count = std::min(Left, 1000);
      const StoredDifferences Stored = DifferencesAfterFirst(Block);
      int32_t Value = FirstValue(Block);
      for (int I = 0; I < Count; ++I) {
        if (I > 0) Value += LoadBeSigned<int8_t>(Stored.Data + (I - 1));
        File.AddSample(Value);
      }
      Left -= Count;
    }
    File.Flush();
    File.Finish();
  }
  return RecordsOf(ReadWholeFile(Work.File("out.msd")));
}

RecordPlace Placed(const std::string& Record) {
  const auto* Bytes = reinterpret_cast<const uint8_t*>(Record.data());
  return PlaceOf(ParseHeader(*reinterpret_cast<const uint8_t(*)[kRecordHeaderLength]>(Bytes)),
                 Bytes);
}

// Every 4096-byte Steim record of the real recordings (Steim-2 of several
// networks, a Steim-1 record whose data begin at byte 128) and of our own
// conversion decodes to the samples libmseed finds.
TEST(RecordSamples, AsLibmseedDecodesThem) {
  std::vector<std::string> Files;
  const fs::path Real = REALDATA_DIR;
  for (const char* Name : {"2005-07-23-1452-04S.CER___030.mseed", "D1360930.203.mseed",
                           "steim2.mseed", "test.mseed", "Steim1-AllDifferences-BE.mseed"})
    if (fs::exists(Real / Name)) Files.push_back((Real / Name).string());
  if (Files.empty()) GTEST_SKIP() << "no real recordings at " << REALDATA_DIR;
  ScratchDirectory Work;
  std::string Ours;
  for (const std::string& Record : Converted(3, 5000)) Ours += Record;
  WriteWholeFile(Work.File("ours.msd"), Ours);
  Files.push_back(Work.File("ours.msd"));
  int Checked = 0;
  for (const std::string& Path : Files) {
    const DecodedFile Read = ReadMseedFile(Path);
    const std::vector<std::string> Records = RecordsOf(ReadWholeFile(Path));
    ASSERT_EQ(Read.Records.size(), Records.size()) << Path << ": " << Read.Problem;
    for (std::size_t I = 0; I < Records.size(); ++I) {
      std::vector<int32_t> Samples;
      EXPECT_TRUE(DecodeSamples(reinterpret_cast<const uint8_t*>(Records[I].data()), Samples))
          << Path << " record " << I;
      EXPECT_EQ(Samples, Read.Records[I].Samples) << Path << " record " << I;
      ++Checked;
    }
  }
  EXPECT_GT(Checked, 15);
}

// A record whose samples cannot be told: another encoding, or frames that
// do not end at the reverse integration constant.
TEST(RecordSamples, RefusesWhatItCannotTell) {
  std::string Record = Converted(3, 900)[0];
  std::vector<int32_t> Samples;
  ASSERT_TRUE(DecodeSamples(reinterpret_cast<const uint8_t*>(Record.data()), Samples));
  Record[64 + 8 + 3] ^= 1;  // the reverse integration constant
  EXPECT_FALSE(DecodeSamples(reinterpret_cast<const uint8_t*>(Record.data()), Samples));
  EXPECT_TRUE(Samples.empty());
  Record[64 + 8 + 3] ^= 1;
  Record[52] = 4;  // IEEE floats
  EXPECT_FALSE(DecodeSamples(reinterpret_cast<const uint8_t*>(Record.data()), Samples));
}

TEST(RecordPlace, KeepsEverySampleOf) {
  // A recording converted at 900 samples (a digitiser still writing) and
  // at 1900: the first record of each starts at 12:00, the shorter one's
  // samples begin the longer one's.
  const std::string Part = Converted(3, 900)[0];
  const std::string Whole = Converted(3, 5000)[0];
  const std::string Other = Converted(4, 5000)[0];     // another digitiser, the same start
  const std::string Inside = Converted(3, 900, 1)[0];  // 12:00:10 to 12:00:19, inside Whole's
  const std::string Steim2 = Converted(3, 900, 0, kEncodingSteim2)[0];
  const std::string Shorter = Converted(3, 1500)[0];  // to 12:00:15
  std::string OtherRate = Part, OtherQuality = Part, Later = Part, Damaged = Whole;
  OtherRate[33] = 50;
  OtherQuality[6] = 'R';
  Later[29] = 1;  // a ten-thousandth of a second later
  Damaged[64 + 8 + 3] ^= 1;
  const struct {
    const char* Case;
    const std::string& Kept;
    const std::string& Dropped;
    bool Keeps;
  } Cases[] = {
      {"the very same record", Part, Part, true},
      {"a record whose samples begin with the other's", Whole, Part, true},
      {"a record with fewer samples", Part, Whole, false},
      {"records of other samples", Other, Whole, false},
      {"the same samples at another rate", Whole, OtherRate, false},
      {"the same samples at another start", Whole, Later, false},
      {"a damaged record, whose samples cannot be told", Damaged, Part, false},
      {"a longer record that starts before it and holds all its samples", Whole, Inside, true},
      {"a longer record that holds some of its samples", Shorter, Inside, false},
      {"the same samples in Steim-2", Whole, Steim2, false},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(KeepsEverySampleOf(Placed(C.Kept), Placed(C.Dropped)), C.Keeps) << C.Case;
  // Of two records with the very same samples, the one whose bytes sort
  // first keeps the other.
  const bool PartFirst = Part < OtherQuality;
  EXPECT_EQ(KeepsEverySampleOf(Placed(Part), Placed(OtherQuality)), PartFirst);
  EXPECT_EQ(KeepsEverySampleOf(Placed(OtherQuality), Placed(Part)), !PartFirst);
}

// A record whose samples lie across the meeting of two others that each
// hold more samples: neither holds all of them, both together do, in either
// order; another recording's record at the same instants holds none.
TEST(SampleCover, HoldsSamplesAcrossTwoRecords) {
  const std::string Across = Converted(3, 1900, 1)[0];  // 12:00:10 to 12:00:29
  const std::string Before = Converted(3, 2500)[0];     // 12:00:00 to 12:00:25
  const std::string After = Converted(3, 2000, 2)[0];   // 12:00:20 to 12:00:40
  const std::string Stranger = Converted(4, 2000, 2)[0];
  EXPECT_FALSE(KeepsEverySampleOf(Placed(Before), Placed(Across)));
  EXPECT_FALSE(KeepsEverySampleOf(Placed(After), Placed(Across)));
  const struct {
    const std::string& First;
    const std::string& Second;
    bool Held;
  } Cases[] = {{Before, After, true}, {After, Before, true}, {Before, Stranger, false}};
  for (const auto& C : Cases) {
    SampleCover Cover;
    Cover.Begin(Placed(Across));
    EXPECT_TRUE(Cover.MayHold(Placed(C.First)));
    EXPECT_FALSE(Cover.Take(Placed(C.First)));
    EXPECT_TRUE(Cover.HoldsAny());
    EXPECT_EQ(Cover.Take(Placed(C.Second)), C.Held);
    EXPECT_EQ(Cover.Complete(), C.Held);
  }
  // A record with fewer samples never holds the samples of one with more.
  SampleCover Cover;
  Cover.Begin(Placed(Before));
  EXPECT_FALSE(Cover.MayHold(Placed(Across)));
}

}  // namespace
}  // namespace drumlin
