// The parts of the live archive on their own: the patterns it follows, the
// line that tells a commit, and what the streams' blocks say about their
// inputs and silences.
#include <gtest/gtest.h>

#include "live/commit_line.h"
#include "live/stream_activity.h"
#include "live/watch_pattern.h"

namespace drumlin {
namespace {

// Each case gives the pattern, its root, the kept levels, the name, and how many leading levels
// hold no wildcard. "." and empty levels vanish, while ".." stays.
TEST(WatchPattern, SplitsFolderLevelsAndName) {
  const struct {
    std::string Given, Root;
    std::vector<std::string> Levels;
    std::string Name;
    std::size_t PlainDepth;
  } Cases[] = {
      {"*.YCF", "", {}, "*.YCF", 0},
      {"in/*.YCF", "", {"in"}, "*.YCF", 1},
      {"/data/in/*/*.YCF", "/", {"data", "in", "*"}, "*.YCF", 2},
      {"./in//DM0?/x.YCF", "", {"in", "DM0?"}, "x.YCF", 1},
      {"/x.YCF", "/", {}, "x.YCF", 0},
      {"a/[bc]/d/*.YCF", "", {"a", "[bc]", "d"}, "*.YCF", 1},
      {"../in/*.YCF", "", {"..", "in"}, "*.YCF", 2},
  };
  for (const auto& C : Cases) {
    const WatchPattern P = WatchPattern::Of(C.Given);
    EXPECT_EQ(P.Root, C.Root) << C.Given;
    EXPECT_EQ(P.Levels, C.Levels) << C.Given;
    EXPECT_EQ(P.Name, C.Name) << C.Given;
    EXPECT_EQ(P.PlainDepth(), C.PlainDepth) << C.Given;
  }
  // FolderAt joins the root and the given names, each followed by "/". With no root and no names,
  // it gives "".
  const WatchPattern P = WatchPattern::Of("/data/in/*/*.YCF");
  EXPECT_EQ(P.FolderAt({"data", "in", "DM01"}), "/data/in/DM01/");
  EXPECT_EQ(WatchPattern::Of("*.YCF").FolderAt({}), "");
}

// Levels match only at their own depth, so entries at depth 2 match no level. Names are case
// significant, and a leading dot is matched like any other character.
TEST(WatchPattern, MatchesNamesAsTheCommandLineDoes) {
  const WatchPattern P = WatchPattern::Of("in/DM*/*.YCF");
  const struct {
    std::size_t Depth;
    const char* Entry;
    bool Level, Name;
  } Cases[] = {
      {0, "in", true, false},          {0, "inx", false, false},   {1, "DM01", true, false},
      {1, "dm01", false, false},       {1, ".", false, false},     {1, "..", false, false},
      {2, "a.YCF", false, true},       {2, ".a.YCF", false, true}, {2, "a.ycf", false, false},
      {2, "a.YCF.part", false, false},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(P.LevelMatches(C.Depth, C.Entry), C.Level) << C.Depth << " " << C.Entry;
    EXPECT_EQ(P.NameMatches(C.Entry), C.Name) << C.Entry;
  }
}

// AlreadyThere and Replaced default to 0.
DayFileChange Change(DayFileChange::Kind How, uint64_t Added, uint64_t There = 0,
                     uint64_t Replaced = 0) {
  DayFileChange C;
  C.How = How;
  C.Added = Added;
  C.AlreadyThere = There;
  C.Replaced = Replaced;
  return C;
}

// Counts 2+1+3+0+1+1 as 8 records in 5 day files, and the unchanged D is not among the files. Up
// to three files are named, then "2 more" for E and F. Already there is C's 1 plus D's 4.
TEST(CommitLine, NamesTheFirstDayFilesAndCountsTheRest) {
  using Kind = DayFileChange::Kind;
  CommitLine Line;
  EXPECT_EQ(Line.Text(), "");
  Line.Add("A.D.2024.122", Change(Kind::Appended, 2));
  EXPECT_EQ(Line.Text(), "Archived 2 records in 1 day file: A.D.2024.122 +2");
  Line.Add("B.D.2024.122", Change(Kind::Created, 1));
  Line.Add("C.D.2024.122", Change(Kind::Merged, 3, 1, 2));
  Line.Add("D.D.2024.122", Change(Kind::Unchanged, 0, 4));
  Line.Add("E.D.2024.122", Change(Kind::Appended, 1));
  Line.Add("F.D.2024.122", Change(Kind::Appended, 1));
  EXPECT_EQ(Line.Text(),
            "Archived 8 records in 5 day files: A.D.2024.122 +2, B.D.2024.122 +1 new, "
            "C.D.2024.122 +3 merged and 2 more; in place of 2 shorter records; 5 already there");
  // After Clear, a lone unchanged file still reports what was already there while counting no day
  // file.
  Line.Clear();
  Line.Add("D.D.2024.122", Change(Kind::Unchanged, 0, 1));
  EXPECT_EQ(Line.Text(), "Archived 0 records in 0 day files; 1 already there");
}

// Hour is 3600 s in microseconds. Input 7 owns streams 10 and 11 up to Hour - 10.
TEST(StreamActivity, ALaterFileOfAStreamCompletesTheEarlierOne) {
  StreamActivity Activity;
  const auto Now = StreamActivity::Clock::now();
  const UsTime Hour = 3600 * kUsPerSecond;
  EXPECT_EQ(Activity.Arrived(1, 10, 7, 0, Hour - 10, Now), 0u);
  EXPECT_EQ(Activity.Arrived(1, 11, 7, 0, Hour - 10, Now), 0u);
  // Another stream of the system in another input: nothing.
  EXPECT_EQ(Activity.Arrived(1, 12, 8, Hour, Hour + 10, Now), 0u);
  // A file of the same stream that holds earlier blocks: not later.
  EXPECT_EQ(Activity.Arrived(1, 10, 9, Hour - 100, Hour - 50, Now), 0u);
  // The next hour's first block of the stream.
  EXPECT_EQ(Activity.Arrived(1, 10, 8, Hour - 10, Hour, Now), 7u);
  // Input 8 now owns stream 10, so its own next block completes nothing.
  EXPECT_EQ(Activity.Arrived(1, 10, 8, Hour, Hour + 10, Now), 0u);
  // Stream 11 still names input 7, so its first later block returns 7 again: a caller can get the
  // same input twice.
  EXPECT_EQ(Activity.Arrived(1, 11, 8, Hour - 10, Hour, Now), 7u);
}

// System 36 and stream 46656 print in base 36 as "10" and "1000". The silence threshold is 10 min.
TEST(StreamActivity, ASilenceIsToldOnceAndItsEndOnce) {
  using namespace std::chrono_literals;
  StreamActivity Activity;
  std::vector<std::string> Told;
  const auto Tell = [&Told](const std::string& Line) { Told.push_back(Line); };
  const auto Start = StreamActivity::Clock::now();
  Activity.Arrived(36, 46656, 1, 0, 10, Start);
  Activity.Name(36, 46656, "XX.A..HHZ");
  // At 5 min nothing is silent, and the stream falls due at Start + 10 min.
  EXPECT_EQ(Activity.TellSilences(10min, Start + 5min, Tell), Start + 10min);
  EXPECT_TRUE(Told.empty());
  // At 12 min the warning is told and the silent stream is left out of due times, so nothing is
  // next. At 20 min nothing more is told.
  EXPECT_EQ(Activity.TellSilences(10min, Start + 12min, Tell), std::nullopt);
  EXPECT_EQ(Activity.TellSilences(10min, Start + 20min, Tell), std::nullopt);
  ASSERT_EQ(Told.size(), 1u);
  EXPECT_EQ(Told[0], "WARNING: XX.A..HHZ (stream 10-1000): no data for 12 min");
  Activity.Arrived(36, 46656, 1, 10, 20, Start + 25min);
  // The block at 25 min sets Resumed. The gap from Start to 25 min is told, and the next due time
  // is 25 + 10 min.
  EXPECT_EQ(Activity.TellSilences(10min, Start + 25min, Tell), Start + 35min);
  ASSERT_EQ(Told.size(), 2u);
  EXPECT_EQ(Told[1], "XX.A..HHZ (stream 10-1000) sends again after 25 min");
}

}  // namespace
}  // namespace drumlin
