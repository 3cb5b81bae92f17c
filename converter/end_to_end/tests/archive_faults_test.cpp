// The archive under failures and hostile ground: processes running at once
// or killed anywhere, a full disk, a day file cut in a record, links below
// the archive's folder, day files of another user, and what killed runs
// left behind. Every day file is always whole and sorted; after any run it
// is as it was or holds all of that run's records; nothing is written
// outside the archive.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "archive_fixture.h"
#include "testsupport/files.h"
#include "testsupport/recordings.h"

namespace drumlin {
namespace {

namespace fs = std::filesystem;
using namespace test;

const char* kDayFolder = "arch/2024/XX/DM01/HHZ.D/";

// Several processes ingesting into one archive at once leave, byte for
// byte, the archive of one sequential run.
TEST(ArchiveFaults, ParallelJobsGiveTheSequentialArchive) {
  for (int Round = 0; Round < 3; ++Round) {
    ScratchDirectory Work;
    TheRecordings().WriteTo(Work);
    std::vector<pid_t> Jobs;
    // One job per file, and one over all of them.
    for (const std::string& Name : TheRecordings().Names())
      Jobs.push_back(StartDrumlin(Work.Path(), IngestArguments({Name})));
    Jobs.push_back(StartDrumlin(Work.Path(), IngestArguments({"*.YCF"})));
    for (const pid_t Job : Jobs) {
      int Status = 0;
      ::waitpid(Job, &Status, 0);
      EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
    }
    EXPECT_TRUE(Tree(Work.File("arch")) == ReferenceArchive()) << "round " << Round;
    // No job lost another's rows.
    EXPECT_EQ(IndexDifferences(Work), "") << "round " << Round;
  }
}

// Killed with SIGKILL at many points (an input held open through a FIFO, so
// that the kill lands where it is wanted, and plain files killed after a
// delay while day files are merged), every day file stays whole, and the
// same batch run again completes the archive as an uninterrupted run does.
TEST(ArchiveFaults, KilledAnywhereARerunCompletesTheArchive) {
  const std::vector<std::string> Names = TheRecordings().Names();
  const std::string Held = TheRecordings().Files.at("DM01_2330.YCF");
  // Through a FIFO: after a part of the input, with the files before it in
  // the archive already.
  for (const double Part : {0.0, 0.3, 0.7, 0.99}) {
    ScratchDirectory Work;
    TheRecordings().WriteTo(Work);
    ASSERT_EQ(Ingest(Work, {"DM01_2130.YCF", "DM01_2230.YCF"}).Status, 0);
    ASSERT_EQ(::mkfifo(Work.File("in/held.YCF").c_str(), 0600), 0);
    const pid_t Child = StartDrumlin(Work.Path(), IngestArguments({"held.YCF"}));
    const int Fifo = ::open(Work.File("in/held.YCF").c_str(), O_WRONLY);
    ASSERT_GE(Fifo, 0);
    const std::size_t Count =
        static_cast<std::size_t>(Part * static_cast<double>(Held.size() / 1024)) * 1024;
    ASSERT_EQ(::write(Fifo, Held.data(), Count), static_cast<ssize_t>(Count));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ::kill(Child, SIGKILL);
    ::waitpid(Child, nullptr, 0);
    ::close(Fifo);
    ::unlink(Work.File("in/held.YCF").c_str());
    CheckedArchive(Work);
    ASSERT_EQ(Ingest(Work, Names).Status, 0);
    EXPECT_TRUE(Tree(Work.File("arch")) == ReferenceArchive()) << "killed at " << Part;
    EXPECT_EQ(IndexDifferences(Work), "") << "killed at " << Part;
  }
  // Plain files in one run, the earlier hours after the later ones that
  // the archive holds, so that day files are merged; killed after a delay.
  for (const int Delay : {1, 3, 6, 10, 15, 20, 30, 45, 70}) {
    ScratchDirectory Work;
    TheRecordings().WriteTo(Work);
    ASSERT_EQ(Ingest(Work, {"DM01_2330.YCF", "DM01_0030.YCF", "DM02_0030.YCF"}).Status, 0);
    const pid_t Child = StartDrumlin(Work.Path(), IngestArguments(Names));
    std::this_thread::sleep_for(std::chrono::milliseconds(Delay));
    ::kill(Child, SIGKILL);
    ::waitpid(Child, nullptr, 0);
    CheckedArchive(Work);
    ASSERT_EQ(Ingest(Work, Names).Status, 0);
    EXPECT_TRUE(Tree(Work.File("arch")) == ReferenceArchive()) << "killed after " << Delay << " ms";
    EXPECT_EQ(IndexDifferences(Work), "") << "killed after " << Delay << " ms";
  }
}

// A reader that parses every day file over and over while inputs are
// ingested, appended and merged, never finds one torn or unsorted.
TEST(ArchiveFaults, AReaderNeverSeesATornDayFile) {
  ScratchDirectory Work;
  TheRecordings().WriteTo(Work);
  std::atomic<bool> Done = false;
  std::atomic<int> Reads = 0;
  std::string Seen;
  std::thread Reader([&] {
    while (!Done) {
      for (const auto& [Relative, Bytes] : Tree(Work.File("arch"))) {
        if (fs::path(Relative).filename().string().front() == '.') continue;  // not a day file
        const std::string Problem = DayFileProblem(Work.File("arch"), Relative);
        if (!Problem.empty() && Problem.find("cannot open") == std::string::npos &&
            Problem.find("changed while") == std::string::npos && Seen.empty())
          Seen = Problem;
        ++Reads;
      }
    }
  });
  std::vector<std::string> Names = TheRecordings().Names();
  for (int Round = 0; Round < 3; ++Round) {
    // Later hours first, so that earlier ones are merged in: a run per
    // file, then the last three, then all in one run.
    std::reverse(Names.begin(), Names.end());
    for (const std::string& Name : Names) EXPECT_EQ(Ingest(Work, {Name}).Status, 0);
    fs::remove_all(Work.File("arch"));
    EXPECT_EQ(Ingest(Work, {Names[0], Names[1], Names[2]}).Status, 0);
    EXPECT_EQ(Ingest(Work, Names).Status, 0);
    fs::remove_all(Work.File("arch"));
  }
  Done = true;
  Reader.join();
  EXPECT_EQ(Seen, "");
  EXPECT_GT(Reads, 0);
}

// A full disk ends the batch with status 1, naming the day file and the
// reason; every day file is as it was or holds all of the run's records
// for it, and nothing else is left, at every level of free space between
// none and enough.
TEST(ArchiveFaults, AFullDiskLeavesEveryDayFileAsItWasOrComplete) {
  const std::string Unshare = MountingShell();
  if (Unshare.empty()) GTEST_SKIP() << "no mount namespace here for a small tmpfs";
  // Appending (the later hours after the earlier), merging (the earlier
  // hours after the later ones), and both.
  const struct {
    std::vector<std::string> First, Then;
  } Cases[] = {
      {{"DM01_2130.YCF"}, {"DM01_2230.YCF", "DM01_2330.YCF"}},
      {{"DM01_2330.YCF"}, {"DM01_2130.YCF", "DM01_2230.YCF"}},
      {{"DM01_2230.YCF", "DM02_2330.YCF"}, {"DM01_2130.YCF", "DM01_2330.YCF", "DM02_0030.YCF"}},
  };
  for (const auto& C : Cases) {
    ScratchDirectory Work;
    TheRecordings().WriteTo(Work);
    ASSERT_EQ(Ingest(Work, C.First).Status, 0);
    const auto Before = Tree(Work.File("arch"));
    std::size_t Used = 0;
    for (const auto& [Name, Bytes] : Before) Used += Bytes.size();
    // What the run gives where the disk takes it.
    ScratchDirectory Roomy;
    fs::create_directories(Roomy.File("in"));
    fs::copy(Work.File("in"), Roomy.File("in"));
    fs::copy(Work.File("arch"), Roomy.File("arch"), fs::copy_options::recursive);
    ASSERT_EQ(Ingest(Roomy, C.Then).Status, 0);
    const auto Complete = Tree(Roomy.File("arch"));
    std::size_t Needed = 0;
    for (const auto& [Name, Bytes] : Complete) Needed += Bytes.size();
    for (const std::size_t Free : {std::size_t{16}, (Needed - Used) / 1024 / 2,
                                   (Needed - Used) / 1024, (Needed - Used) / 1024 * 3 / 2}) {
      const std::string Size = std::to_string(Used / 1024 + 64 + Free) + "k";
      fs::remove_all(Work.File("disk"));
      fs::remove_all(Work.File("after"));
      fs::create_directory(Work.File("disk"));
      fs::create_directory(Work.File("after"));
      std::string Ingesting = ShellQuoted(DrumlinProgram());
      for (const std::string& Name : C.Then) Ingesting += " in/" + Name;
      const std::string Script = "mount -t tmpfs -o size=" + Size +
                                 " none disk && cp -a arch/. disk/ && " + Ingesting +
                                 " /sds:disk /streams /net:XX; echo status $?; cp -a disk/. after/";
      const ProgramRun Run = RunShell(Unshare + " sh -c " + ShellQuoted(Script), Work.Path());
      const bool Failed =
          std::find(Run.Lines.begin(), Run.Lines.end(), "status 1") != Run.Lines.end();
      if (Failed) {
        EXPECT_NE(Run.Errors.find(Work.File("disk/2024/XX/")), std::string::npos) << Run.Errors;
        EXPECT_NE(Run.Errors.find(std::strerror(ENOSPC)), std::string::npos) << Run.Errors;
      } else {
        EXPECT_NE(std::find(Run.Lines.begin(), Run.Lines.end(), "status 0"), Run.Lines.end())
            << Run.Output << Run.Errors;
      }
      const auto After = Tree(Work.File("after"));
      for (const auto& [Name, Bytes] : After) {
        const auto Old = Before.find(Name);
        const bool AsItWas = Old != Before.end() && Old->second == Bytes;
        EXPECT_TRUE(AsItWas || Complete.at(Name) == Bytes) << Name << " with " << Size;
      }
      for (const auto& [Name, Bytes] : Before) EXPECT_EQ(After.count(Name), 1u) << Name;
      if (!Failed) {
        EXPECT_TRUE(After == Complete) << Size;
      }
    }
  }
}

// A day file cut in the middle of a record (an append that a crash broke
// off) loses the part of a record at its end when it is next written, and
// the run repeated writes that record whole.
TEST(ArchiveFaults, ATornRecordAtTheEndIsCutAndWrittenAgain) {
  ScratchDirectory Work;
  TheRecordings().WriteTo(Work);
  ASSERT_EQ(Ingest(Work, TheRecordings().Names()).Status, 0);
  const std::string Day = Work.File(kDayFolder) + "XX.DM01..HHZ.D.2024.122";
  fs::resize_file(Day, fs::file_size(Day) - 3000);
  ASSERT_EQ(Ingest(Work, TheRecordings().Names()).Status, 0);
  EXPECT_TRUE(Tree(Work.File("arch")) == ReferenceArchive());
}

// No folder or day file is reached through a symbolic link below the
// archive's folder: such a stream is refused with one line, the others are
// archived, nothing is written where the link leads. The archive's folder
// itself may be a link.
TEST(ArchiveFaults, LinksBelowTheArchiveAreNotFollowed) {
  const struct {
    const char* Link;
    const char* Reason;
  } Cases[] = {
      {"arch/2024/XX/DM01", "2024/XX/DM01 in the archive is a symbolic link"},
      {"arch/2024/XX/DM01/HHZ.D/XX.DM01..HHZ.D.2024.122",
       "its day file XX.DM01..HHZ.D.2024.122 is a symbolic link"},
  };
  for (const auto& C : Cases) {
    ScratchDirectory Work;
    TheRecordings().WriteTo(Work);
    fs::create_directories(Work.File("elsewhere"));
    WriteWholeFile(Work.File("elsewhere/precious"), "not a day file");
    fs::create_directories(fs::path(Work.File(C.Link)).parent_path());
    const bool DayFile = std::string(C.Link).find(".D.2024") != std::string::npos;
    fs::create_symlink(Work.File(DayFile ? "elsewhere/precious" : "elsewhere"), Work.File(C.Link));
    const auto Outside = Tree(Work.File("elsewhere"));
    const ProgramRun Run = Ingest(Work, {"DM01_2130.YCF", "DM02_2330.YCF"});
    EXPECT_EQ(Run.Status, 0) << Run.Errors;
    EXPECT_NE(std::find(Run.Lines.begin(), Run.Lines.end(),
                        "ERROR: in/DM01_2130.YCF: stream XX.DM01..HHZ not archived: " +
                            std::string(C.Reason)),
              Run.Lines.end())
        << Run.Output;
    EXPECT_TRUE(Tree(Work.File("elsewhere")) == Outside) << C.Link;
    EXPECT_TRUE(fs::exists(Work.File("arch/2024/XX/DM02/HHZ.D/XX.DM02..HHZ.D.2024.122")));
  }
  // The archive's folder through a link.
  ScratchDirectory Work;
  TheRecordings().WriteTo(Work);
  fs::create_directories(Work.File("real"));
  fs::create_directory_symlink(Work.File("real"), Work.File("arch"));
  ASSERT_EQ(Ingest(Work, TheRecordings().Names()).Status, 0);
  EXPECT_TRUE(Tree(Work.File("real")) == ReferenceArchive());
}

// Where the tests run as root, a user that stands for the acquisition
// account (a name that may not exist: its number is enough).
constexpr uid_t kOtherUser = 4711;
constexpr gid_t kOtherGroup = 4712;

bool IsRoot() { return ::geteuid() == 0; }

std::map<std::string, struct stat> Owners(const std::string& Folder) {
  std::map<std::string, struct stat> Found;
  for (const auto& [Relative, Bytes] : Tree(Folder)) {
    struct stat Info {};
    ::lstat((Folder + "/" + Relative).c_str(), &Info);
    Found[Relative] = Info;
  }
  return Found;
}

// A day file merged by root keeps its owner, group and mode, so that the
// acquisition account that owns the archive can go on writing it.
TEST(ArchiveFaults, AMergedDayFileKeepsItsOwnerGroupAndMode) {
  if (!IsRoot()) GTEST_SKIP() << "needs root to give files to another user";
  ScratchDirectory Work;
  TheRecordings().WriteTo(Work);
  ASSERT_EQ(Ingest(Work, {"DM01_2330.YCF"}).Status, 0);
  for (const auto& Entry : fs::recursive_directory_iterator(Work.File("arch"))) {
    ASSERT_EQ(::lchown(Entry.path().c_str(), kOtherUser, kOtherGroup), 0);
    if (Entry.is_regular_file()) ::chmod(Entry.path().c_str(), 0640);
  }
  const ProgramRun Run = Ingest(Work, {"DM01_2130.YCF", "DM01_2230.YCF"});
  ASSERT_EQ(Run.Status, 0) << Run.Errors;
  ASSERT_EQ(LinesStarting(Run, "Archived ").size(), 3u) << Run.Output;
  for (const auto& [Relative, Info] : Owners(Work.File("arch"))) {
    EXPECT_EQ(Info.st_uid, kOtherUser) << Relative;
    EXPECT_EQ(Info.st_gid, kOtherGroup) << Relative;
    EXPECT_EQ(Info.st_mode & 07777, 0640u) << Relative;
  }
}

// A run that could not keep a day file's owner (another user's file, as a
// merge by that user would need) or cannot write beside it (a read-only
// folder) fails before it changes anything, whether its records would be
// appended or merged.
TEST(ArchiveFaults, ADayFileThatCannotBeKeptFailsBeforeAnyChange) {
  if (!IsRoot()) GTEST_SKIP() << "needs root to run as another user";
  if (RunShell("setpriv --reuid=4711 --regid=4712 --clear-groups true", "/").Status != 0)
    GTEST_SKIP() << "setpriv cannot change users here";
  const struct {
    const char* Archived;
    const char* Then;
    bool ReadOnlyFolder;
  } Cases[] = {
      {"DM01_2130.YCF", "DM01_2230.YCF", false},  // appended
      {"DM01_2230.YCF", "DM01_2130.YCF", false},  // merged
      {"DM01_2130.YCF", "DM01_2230.YCF", true},
      {"DM01_2230.YCF", "DM01_2130.YCF", true},
  };
  for (const auto& C : Cases) {
    ScratchDirectory Work;
    TheRecordings().WriteTo(Work);
    ASSERT_EQ(Ingest(Work, {C.Archived}).Status, 0);
    // The other user may read everything, write the folders unless they
    // are read-only, and write the day files of root's (group-writable).
    fs::permissions(Work.Path(), fs::perms::all);
    for (const auto& Entry : fs::recursive_directory_iterator(Work.Path())) {
      if (Entry.is_directory())
        ::chmod(Entry.path().c_str(), C.ReadOnlyFolder ? 0555 : 0777);
      else
        ::chmod(Entry.path().c_str(), 0666);
    }
    if (C.ReadOnlyFolder)
      for (const auto& Entry : fs::recursive_directory_iterator(Work.File("arch")))
        ::lchown(Entry.path().c_str(), kOtherUser, kOtherGroup);
    const auto Before = Tree(Work.File("arch"));
    const ProgramRun Run = RunShell("setpriv --reuid=4711 --regid=4712 --clear-groups " +
                                        ShellQuoted(DrumlinProgram()) + " in/" + C.Then +
                                        " /sds:arch /streams /net:XX",
                                    Work.Path());
    EXPECT_EQ(Run.Status, 1) << Run.Output << Run.Errors;
    EXPECT_NE(Run.Errors.find("XX.DM01..HH"), std::string::npos) << Run.Errors;
    EXPECT_TRUE(LinesStarting(Run, "Archived ").empty()) << Run.Output;
    EXPECT_TRUE(Tree(Work.File("arch")) == Before) << C.Then;
    for (const auto& Entry : fs::recursive_directory_iterator(Work.File("arch")))
      if (Entry.is_directory()) ::chmod(Entry.path().c_str(), 0777);
  }
}

// What a killed run left beside day files (a new file given a hidden name
// for the instant before its rename) goes when a later run writes into
// that folder, whichever day files it writes; a hidden file that a live
// run holds stays.
TEST(ArchiveFaults, LeftoversOfKilledRunsAreRemoved) {
  ScratchDirectory Work;
  TheRecordings().WriteTo(Work);
  ASSERT_EQ(Ingest(Work, {"DM01_2130.YCF"}).Status, 0);
  const std::string Folder = Work.File(kDayFolder);
  const std::string Killed = Folder + ".XX.DM01..HHZ.D.2024.122.sds-99999-0";
  const std::string Earlier = Folder + ".XX.DM01..HHZ.D.2024.122.new";
  const std::string Live = Folder + ".XX.DM01..HHZ.D.2024.122.sds-99999-1";
  for (const std::string& Name : {Killed, Earlier, Live}) WriteWholeFile(Name, "left over");
  const int Held = ::open(Live.c_str(), O_RDWR);
  struct flock Whole {};
  Whole.l_type = F_WRLCK;
  ASSERT_EQ(::fcntl(Held, F_OFD_SETLK, &Whole), 0);
  // The next day only.
  const ProgramRun Run = Ingest(Work, {"DM01_0030.YCF"});
  ASSERT_EQ(Run.Status, 0) << Run.Errors;
  EXPECT_FALSE(fs::exists(Killed));
  EXPECT_FALSE(fs::exists(Earlier));
  EXPECT_TRUE(fs::exists(Live));
  ::close(Held);
}

}  // namespace
}  // namespace drumlin
