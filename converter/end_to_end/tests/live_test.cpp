// The live archive (/watch) against the archive one batch run over the
// complete files makes: byte for byte, whatever the pace and the pieces in
// which the digitisers write, whenever the process is killed and started
// again, and whatever the inputs do meanwhile.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <thread>

#include "live_fixture.h"
#include "testsupport/files.h"
#include "testsupport/recordings.h"

namespace drumlin::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::size_t kBlock = 1024;

// The recordings' files of one digitiser, in the order it writes them.
std::vector<std::string> FilesOf(const std::string& System) {
  std::vector<std::string> Names;
  for (const std::string& Name : TheRecordings().Names())
    if (Name.rfind(System, 0) == 0) Names.push_back(Name);
  std::sort(Names.begin(), Names.end(), [](const std::string& A, const std::string& B) {
    // 2130, 2230, 2330 on the first day, then 0030 on the next.
    const auto Key = [](const std::string& N) { return (N.substr(5, 2) < "12" ? "1" : "0") + N; };
    return Key(A) < Key(B);
  });
  return Names;
}

// Two digitisers writing their hourly files into Folder in pieces of up to
// MaxBlocks blocks (now and then a part block), taking turns at random;
// each file's first blocks come before the one before it is closed, or
// after, at random. Step is called after every piece.
void WriteLikeDigitisers(const std::string& Folder, uint32_t Seed, std::size_t MaxBlocks,
                         const std::function<void()>& Step) {
  std::mt19937 Random(Seed);
  struct Digitiser {
    std::vector<std::string> Names;
    std::size_t Next = 0;
    std::unique_ptr<GrowingFile> Current, Previous;
  };
  std::vector<Digitiser> Writers(2);
  Writers[0].Names = FilesOf("DM01");
  Writers[1].Names = FilesOf("DM02");
  for (;;) {
    std::vector<Digitiser*> Busy;
    for (Digitiser& D : Writers)
      if (D.Current || D.Next < D.Names.size()) Busy.push_back(&D);
    if (Busy.empty()) return;
    Digitiser& D = *Busy[Random() % Busy.size()];
    if (!D.Current) {
      const std::string& Name = D.Names[D.Next++];
      D.Current = std::make_unique<GrowingFile>(Folder + Name, TheRecordings().Files.at(Name));
    }
    const std::size_t Blocks = 1 + Random() % MaxBlocks;
    D.Current->Write(Blocks * kBlock + (Random() % 4 == 0 ? Random() % kBlock : 0));
    if (D.Previous && Random() % 2 == 0) D.Previous.reset();  // closed late
    if (D.Current->Done()) {
      D.Previous.reset();
      D.Previous = std::move(D.Current);
      if (Random() % 2 == 0) D.Previous.reset();
    }
    Step();
  }
}

bool ArchiveIs(const ScratchDirectory& Work, const ArchiveTree& Expected) {
  return Tree(Work.File("arch")) == Expected;
}

TEST(Live, GrowingFilesMakeTheOneShotArchive) {
  ScratchDirectory Work;
  fs::create_directories(Work.File("in"));
  LiveDrumlin Live(LiveArguments(), Work.Path());
  ASSERT_TRUE(Eventually([&] { return Live.Count("Following 0 files") == 1; })) << Live.Log();
  std::mt19937 Pace(7);
  WriteLikeDigitisers(Work.File("in/"), 11, 40, [&] {
    if (Pace() % 8 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(Pace() % 30));
  });
  EXPECT_TRUE(Eventually([&] { return ArchiveIs(Work, ReferenceArchive()); })) << Live.Log();
  EXPECT_EQ(Live.Stop(SIGTERM), 0);
  EXPECT_EQ(Live.Count("ERROR"), 0) << Live.Log();
  EXPECT_EQ(ArchiveRecords(Work.File("arch")).size(), PlainRecords().size());
  EXPECT_EQ(IndexDifferences(Work, ""), "");
  EXPECT_EQ(Live.Count("Completed "), static_cast<int>(TheRecordings().Files.size()));
}

// Records go in only when they are full: while a file is written, the
// archive holds no record that the one-shot archive does not hold.
TEST(Live, OnlyFullRecordsGoInWhileAFileIsWritten) {
  ScratchDirectory Work;
  fs::create_directories(Work.File("in"));
  LiveDrumlin Live(LiveArguments(), Work.Path());
  GrowingFile File(Work.File("in/DM01_2130.YCF"), TheRecordings().Files.at("DM01_2130.YCF"));
  File.Write(File.Size() / 2 + 100);
  ASSERT_TRUE(Eventually([&] { return Live.Count("Archived ") >= 1; })) << Live.Log();
  std::this_thread::sleep_for(1500ms);
  // The full records of what is written so far: those that its conversion
  // shares with the conversion of the complete file.
  const std::multiset<std::string> Plain = PlainRecords();
  std::multiset<std::string> Full;
  for (const std::string& Record : Split(ConvertedAlone(
           TheRecordings().Files.at("DM01_2130.YCF").substr(0, File.Written()), kArchiveSwitches)))
    if (Plain.count(Record)) Full.insert(Record);
  ASSERT_FALSE(Full.empty());
  EXPECT_EQ(ArchiveRecords(Work.File("arch")), Full);
  File.Write(File.Size());
  File.Close();
  const ArchiveTree Expected =
      OneShotArchive({{"DM01_2130.YCF", TheRecordings().Files.at("DM01_2130.YCF")}});
  EXPECT_TRUE(Eventually([&] { return ArchiveIs(Work, Expected); })) << Live.Log();
  EXPECT_EQ(Live.Stop(SIGTERM), 0);
}

TEST(Live, KilledAnywhereAndStartedAgainMakesTheOneShotArchive) {
  ScratchDirectory Work;
  fs::create_directories(Work.File("in"));
  std::mt19937 Random(23);
  std::unique_ptr<LiveDrumlin> Live;
  int Kills = 0;
  WriteLikeDigitisers(Work.File("in/"), 29, 200, [&] {
    if (!Live) Live = std::make_unique<LiveDrumlin>(LiveArguments(), Work.Path());
    std::this_thread::sleep_for(std::chrono::milliseconds(Random() % 250));
    if (Random() % 3 != 0) {
      Live->Stop(SIGKILL);
      Live.reset();
      ++Kills;
    }
  });
  EXPECT_GE(Kills, 20);
  if (!Live) Live = std::make_unique<LiveDrumlin>(LiveArguments(), Work.Path());
  EXPECT_TRUE(Eventually([&] { return ArchiveIs(Work, ReferenceArchive()); })) << Live->Log();
  EXPECT_EQ(Live->Stop(SIGTERM), 0);
  EXPECT_EQ(Live->Count("ERROR"), 0) << Live->Log();
  // The index too, whatever the kills left pending.
  EXPECT_EQ(IndexDifferences(Work, ""), "");
}

// SIGTERM ends it within 2 s, after the commit under way, with no
// part-filled record put in; a later start takes every input up.
TEST(Live, StopsAtOnceWithoutPartRecords) {
  ScratchDirectory Work;
  fs::create_directories(Work.File("in"));
  auto Live = std::make_unique<LiveDrumlin>(LiveArguments(), Work.Path());
  std::vector<std::unique_ptr<GrowingFile>> Files;
  for (const std::string Name : {"DM01_2130.YCF", "DM02_2330.YCF"})
    Files.push_back(
        std::make_unique<GrowingFile>(Work.File("in/" + Name), TheRecordings().Files.at(Name)));
  for (auto& File : Files) File->Write(File->Size() / 3);
  ASSERT_TRUE(Eventually([&] { return Live->Count("Archived ") >= 1; })) << Live->Log();
  for (auto& File : Files) File->Write(File->Size() / 3);
  std::this_thread::sleep_for(std::chrono::milliseconds(120));  // a round of reading under way
  const auto Asked = std::chrono::steady_clock::now();
  EXPECT_EQ(Live->Stop(SIGTERM), 0) << Live->Log();
  EXPECT_LT(std::chrono::steady_clock::now() - Asked, 2s);
  const std::multiset<std::string> Plain = PlainRecords();
  for (const std::string& Record : ArchiveRecords(Work.File("arch")))
    EXPECT_EQ(Plain.count(Record), 1u);
  Live = std::make_unique<LiveDrumlin>(LiveArguments(), Work.Path());
  for (auto& File : Files) {
    File->Write(File->Size());
    File->Close();
  }
  std::map<std::string, std::string> Complete;
  for (const std::string Name : {"DM01_2130.YCF", "DM02_2330.YCF"})
    Complete[Name] = TheRecordings().Files.at(Name);
  const ArchiveTree Expected = OneShotArchive(Complete);
  EXPECT_TRUE(Eventually([&] { return ArchiveIs(Work, Expected); })) << Live->Log();
  EXPECT_EQ(Live->Stop(SIGINT), 0);
}

// A folder per digitiser, made after the start ("in/*/*.YCF"), and files
// that appear whole, moved in by their writer.
TEST(Live, FollowsNewFoldersAndFilesMovedIn) {
  ScratchDirectory Work;
  fs::create_directories(Work.File("in"));
  LiveDrumlin Live(LiveArguments({}, "in/*/*.YCF"), Work.Path());
  ASSERT_TRUE(Eventually([&] { return Live.Count("Following 0 files") == 1; })) << Live.Log();
  fs::create_directories(Work.File("in/DM01"));
  fs::create_directories(Work.File("in/DM02/"));
  for (const std::string& Name : FilesOf("DM01")) {
    GrowingFile File(Work.File("in/DM01/" + Name), TheRecordings().Files.at(Name));
    while (!File.Done()) File.Write(97 * kBlock + 300);
  }
  for (const std::string& Name : FilesOf("DM02")) {
    WriteWholeFile(Work.File("in/DM02/." + Name + ".part"), TheRecordings().Files.at(Name));
    fs::rename(Work.File("in/DM02/." + Name + ".part"), Work.File("in/DM02/" + Name));
  }
  EXPECT_TRUE(Eventually([&] { return ArchiveIs(Work, ReferenceArchive()); })) << Live.Log();
  EXPECT_EQ(Live.Stop(SIGTERM), 0);
  EXPECT_EQ(Live.Count("Completed in/DM02/"), 2) << Live.Log();
}

// /done: takes every complete input out of the folder once its records
// are in, never over a file of the same name.
TEST(Live, DoneFolderTakesCompleteInputs) {
  ScratchDirectory Work;
  TheRecordings().WriteTo(Work);
  fs::create_directories(Work.File("done"));
  WriteWholeFile(Work.File("done/DM01_2130.YCF"), "an earlier file of this name");
  LiveDrumlin Live(LiveArguments({"/done:done"}), Work.Path());
  EXPECT_TRUE(Eventually([&] { return fs::is_empty(Work.File("in")); })) << Live.Log();
  EXPECT_TRUE(ArchiveIs(Work, ReferenceArchive()));
  for (const auto& [Name, Bytes] : TheRecordings().Files)
    EXPECT_EQ(ReadWholeFile(Work.File("done/" + Name + (Name == "DM01_2130.YCF" ? ".1" : ""))),
              Bytes)
        << Name;
  EXPECT_EQ(ReadWholeFile(Work.File("done/DM01_2130.YCF")), "an earlier file of this name");
  EXPECT_EQ(Live.Stop(SIGTERM), 0);
}

// A file cut short, or another file given its name: the records archived
// stay, the new content is converted as a new input, nothing is lost.
TEST(Live, FilesCutShortOrReplacedLoseNothing) {
  const std::string& Hour = TheRecordings().Files.at("DM01_2130.YCF");
  const std::string& Next = TheRecordings().Files.at("DM01_2230.YCF");
  const std::size_t Written = 600 * kBlock;
  const std::size_t Kept = 250 * kBlock;
  // Cut short to Kept bytes and written on with the next hour; another
  // file moved in under the name of one being written.
  const std::string CutAndGrown = Hour.substr(0, Kept) + Next;
  const std::string Replaced = TheRecordings().Files.at("DM02_0030.YCF");
  const ArchiveTree Expected =
      OneShotArchive({{"a.YCF", Hour.substr(0, Written)},
                      {"b.YCF", CutAndGrown},
                      {"c.YCF", TheRecordings().Files.at("DM02_2330.YCF").substr(0, Written)},
                      {"d.YCF", Replaced}});
  ScratchDirectory Work;
  fs::create_directories(Work.File("in"));
  LiveDrumlin Live(LiveArguments(), Work.Path());
  GrowingFile Cut(Work.File("in/cut.YCF"), Hour);
  Cut.Write(Written);
  GrowingFile Other(Work.File("in/other.YCF"), TheRecordings().Files.at("DM02_2330.YCF"));
  Other.Write(Written);
  ASSERT_TRUE(Eventually([&] { return Live.Count("Archived ") >= 1; })) << Live.Log();
  ASSERT_EQ(::truncate(Work.File("in/cut.YCF").c_str(), static_cast<off_t>(Kept)), 0);
  Cut.Close();
  {
    GrowingFile Rest(Work.File("in/cut.YCF"), CutAndGrown.substr(Kept));
    Rest.Write(7 * kBlock);
    ASSERT_TRUE(Eventually([&] { return Live.Count("cut short") >= 1; })) << Live.Log();
    Rest.Write(Rest.Size());
  }
  WriteWholeFile(Work.File("in/.other.new"), Replaced);
  fs::rename(Work.File("in/.other.new"), Work.File("in/other.YCF"));
  EXPECT_TRUE(Eventually([&] { return ArchiveIs(Work, Expected); })) << Live.Log();
  EXPECT_EQ(Live.Stop(SIGTERM), 0);
  EXPECT_EQ(Live.Count("another file took its name"), 1) << Live.Log();
}

// A complete file removed and another of the same size made at once (the
// file system gives it the inode of the one removed, as a rule): the new
// one is a file of its own, never taken for the one complete before.
TEST(Live, ANewFileOnARemovedOnesInodeIsConverted) {
  const std::string& First = TheRecordings().Files.at("DM02_2330.YCF");
  const std::string& Second = TheRecordings().Files.at("DM02_0030.YCF");
  ASSERT_EQ(First.size(), Second.size());
  ScratchDirectory Work;
  fs::create_directories(Work.File("in"));
  LiveDrumlin Live(LiveArguments(), Work.Path());
  WriteWholeFile(Work.File("in/a.YCF"), First);
  ASSERT_TRUE(Eventually([&] { return Live.Count("Completed in/a.YCF") == 1; })) << Live.Log();
  fs::remove(Work.File("in/a.YCF"));
  WriteWholeFile(Work.File("in/a.YCF"), Second);
  const ArchiveTree Expected = OneShotArchive({{"a.YCF", First}, {"b.YCF", Second}});
  EXPECT_TRUE(Eventually([&] { return ArchiveIs(Work, Expected); })) << Live.Log();
  EXPECT_EQ(Live.Stop(SIGTERM), 0);
}

// A folder that goes away with what it held (moved away), and comes back.
TEST(Live, FolderGoneAndBack) {
  ScratchDirectory Work;
  fs::create_directories(Work.File("in"));
  LiveDrumlin Live(LiveArguments(), Work.Path());
  GrowingFile First(Work.File("in/DM01_2130.YCF"), TheRecordings().Files.at("DM01_2130.YCF"));
  First.Write(First.Size() / 2);
  ASSERT_TRUE(Eventually([&] { return Live.Count("Archived ") >= 1; })) << Live.Log();
  const std::string Half = TheRecordings().Files.at("DM01_2130.YCF").substr(0, First.Written());
  fs::rename(Work.File("in"), Work.File("in.old"));
  ASSERT_TRUE(Eventually([&] { return Live.Count("its folder went away") == 1; })) << Live.Log();
  fs::create_directories(Work.File("in"));
  GrowingFile Second(Work.File("in/DM02_2330.YCF"), TheRecordings().Files.at("DM02_2330.YCF"));
  Second.Write(Second.Size());
  Second.Close();
  const ArchiveTree Expected =
      OneShotArchive({{"a.YCF", Half}, {"b.YCF", TheRecordings().Files.at("DM02_2330.YCF")}});
  EXPECT_TRUE(Eventually([&] { return ArchiveIs(Work, Expected); })) << Live.Log();
  EXPECT_EQ(Live.Stop(SIGTERM), 0);
}

// An input that cannot be read is told once, and taken when it can be.
TEST(Live, UnreadableInputToldOnceAndTakenLater) {
  ScratchDirectory Work;
  fs::create_directories(Work.File("in"));
  ASSERT_EQ(::mkfifo(Work.File("in/DM02_2330.YCF").c_str(), 0644), 0);
  LiveDrumlin Live(LiveArguments(), Work.Path());
  ASSERT_TRUE(Eventually([&] { return Live.Count("Following 0 files") == 1; })) << Live.Log();
  EXPECT_EQ(Live.Count("ERROR: unable to open file in/DM02_2330.YCF: it is no regular file"), 1)
      << Live.Log();
  ::chmod(Work.File("in/DM02_2330.YCF").c_str(), 0600);  // a change, still no file
  fs::remove(Work.File("in/DM02_2330.YCF"));
  WriteWholeFile(Work.File("in/DM02_2330.YCF"), TheRecordings().Files.at("DM02_2330.YCF"));
  const ArchiveTree Expected =
      OneShotArchive({{"DM02_2330.YCF", TheRecordings().Files.at("DM02_2330.YCF")}});
  EXPECT_TRUE(Eventually([&] { return ArchiveIs(Work, Expected); })) << Live.Log();
  EXPECT_EQ(Live.Stop(SIGTERM), 0);
  EXPECT_EQ(Live.Count("ERROR: unable to open file"), 1) << Live.Log();
}

// /silent: tells a stream that stops sending once, and once when it sends
// again.
TEST(Live, SilentStreamsAreToldOnce) {
  ScratchDirectory Work;
  fs::create_directories(Work.File("in"));
  LiveDrumlin Live(LiveArguments({"/silent:0.03"}), Work.Path());
  GrowingFile File(Work.File("in/DM01_2130.YCF"), TheRecordings().Files.at("DM01_2130.YCF"));
  File.Write(30 * kBlock);
  ASSERT_TRUE(Eventually([&] { return Live.Count("no data for") == 3; })) << Live.Log();
  std::this_thread::sleep_for(2500ms);
  EXPECT_EQ(Live.Count("no data for"), 3) << Live.Log();
  EXPECT_EQ(Live.Count("WARNING: XX.DM01..HHZ (stream DM01-DM01Z2): no data for"), 1) << Live.Log();
  File.Write(3 * kBlock);
  ASSERT_TRUE(Eventually([&] { return Live.Count("sends again after") == 3; })) << Live.Log();
  EXPECT_EQ(Live.Stop(SIGTERM), 0);
}

}  // namespace
}  // namespace drumlin::test
