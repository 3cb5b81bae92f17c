// The parts of msd_plot on their own: times, the command line, the merging
// of record spans into segments with their gaps and overlaps, the envelope's
// columns, the time axis and the check of a whole picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/coverage.h"
#include "common/instant.h"
#include "msd_plot/envelope.h"
#include "msd_plot/options.h"
#include "msd_plot/picture_file.h"
#include "msd_plot/time_axis.h"
#include "mseed_files.h"

namespace viewer {
namespace {

using test::At;

// Checks the plotter's pure helpers case by case: reading and writing ISO times, parsing the
// command line, merging intervals in Coverage, column arithmetic and folding in Envelope, choosing
// time-axis ticks, and checking whether a finished picture is whole. Several tests walk a table of
// inputs and expected results in a loop, streaming the input text or case name into each failure
// so a failing row can be found. Times are Instant counts of microseconds from 1970, built with At
// or the local Seconds helper. No test shares state with another, so they can run in any order.
TEST(IsoTime, ReadsTheFormsSeismologistsWrite) {
  const struct {
    const char* Text;
    // An empty optional marks text that ParseIsoTime must refuse.
    std::optional<Instant> Want;
  } Cases[] = {
      {"2024-05-01T12:00:00", At(2024, 5, 1, 12)},
      {"2024-05-01", At(2024, 5, 1)},
      {"2024-05-01T12:34", At(2024, 5, 1, 12, 34)},
      {"2024-05-01 12:34:56Z", At(2024, 5, 1, 12, 34, 56)},
      {"2024-05-01T12:00:00.25", At(2024, 5, 1, 12, 0, 0, 250000)},
      {"2024-05-01T12:00:00.000001", At(2024, 5, 1, 12, 0, 0, 1)},
      {"2024-122T00:00:01", At(2024, 5, 1, 0, 0, 1)},  // day of year (leap year)
      {"2024-02-29", At(2024, 2, 29)},
      {"1969-12-31T23:59:59", -kMicrosPerSecond},
      {"2023-02-29", std::nullopt},
      {"2024-13-01", std::nullopt},
      {"2024-05-01T24:00:00", std::nullopt},
      {"2024-05-01T12:00:00.1234567", std::nullopt},
      {"2024-05-01T12", std::nullopt},
      {"2023-366", std::nullopt},
      {"yesterday", std::nullopt},
      {"2024-05-01T12:00:00+02", std::nullopt},
  };
  // Day-of-year form: in 2024, January to April hold 31 + 29 + 31 + 30 = 121 days, so day 122 is
  // May 1. Day 366 is refused for 2023 because that year has only 365 days. More than six fraction
  // digits, a bare hour and a numeric zone offset are also refused.
  for (const auto& C : Cases) EXPECT_EQ(ParseIsoTime(C.Text), C.Want) << C.Text;
  EXPECT_EQ(IsoTimeText(At(2024, 5, 1, 12, 0, 50, 7)), "2024-05-01T12:00:50.000007");
  // One microsecond before the epoch prints as the previous second plus 999999 microseconds, so
  // negative instants round toward the earlier second rather than toward zero.
  EXPECT_EQ(IsoTimeText(-1), "1969-12-31T23:59:59.999999");
  EXPECT_EQ(ReadableTimeText(At(2024, 5, 1, 12, 0, 50, 250000)), "2024-05-01 12:00:50.25");
  // DurationText picks units by size: whole seconds and fractions under a minute, then larger
  // units. The expected strings keep an inner zero hour when minutes follow, but drop the trailing
  // 59 seconds at the scale of days.
  EXPECT_EQ(DurationText(15 * kMicrosPerSecond), "15 s");
  EXPECT_EQ(DurationText(kMicrosPerSecond / 4), "0.25 s");
  EXPECT_EQ(DurationText(120 * kMicrosPerSecond), "2 min");
  EXPECT_EQ(DurationText(86400 * kMicrosPerSecond), "1 d");
  EXPECT_EQ(DurationText((3 * 3600 + 20 * 60) * kMicrosPerSecond), "3 h 20 min");
  EXPECT_EQ(DurationText(125 * kMicrosPerSecond), "2 min 5 s");
  EXPECT_EQ(DurationText((86400 + 600) * kMicrosPerSecond), "1 d 0 h 10 min");
  EXPECT_EQ(DurationText((3 * 86400 + 7200 + 59) * kMicrosPerSecond), "3 d 2 h");
}

TEST(Arguments, ReadsOptionsAndRefusesMistakes) {
  // The extension is matched regardless of case (".SVG"). Options may be written with "=" or as a
  // separate word, and everything after "--" is an input even if it starts with "-".
  const ParsedArguments Good =
      ParseArguments({"--availability", "-o", "a.SVG", "--start=2024-05-01", "--end", "2024-05-02",
                      "--width", "800", "--height=300", "x.msd", "--", "-odd.msd"});
  // ASSERT stops the test here, since the Chosen fields are only meaningful when the parse
  // succeeded.
  ASSERT_EQ(Good.What, ParsedArguments::Run) << Good.Problem;
  EXPECT_EQ(Good.Chosen.Kind, Chart::Availability);
  EXPECT_EQ(Good.Chosen.Format, PictureKind::Svg);
  EXPECT_EQ(Good.Chosen.Data.Start, At(2024, 5, 1));
  EXPECT_EQ(Good.Chosen.Data.End, At(2024, 5, 2));
  EXPECT_EQ(Good.Chosen.Width, 800);
  EXPECT_EQ(Good.Chosen.Height, 300);
  EXPECT_EQ(Good.Chosen.Data.Inputs, (std::vector<std::string>{"x.msd", "-odd.msd"}));
  // A selection has four dot-separated codes with "?" and "*" wildcards. The empty third code in
  // the first selection matches only an empty location, as the next two checks show.
  const ParsedArguments Archive =
      ParseArguments({"-o", "a.png", "--sds", "/data/sds", "--select", "XX.DM0?..HH*", "--select",
                      "YY.*.00.BHZ", "--start", "2024-05-01T23:59", "--end", "2024-05-02"});
  ASSERT_EQ(Archive.What, ParsedArguments::Run) << Archive.Problem;
  EXPECT_EQ(Archive.Chosen.Data.Archive, "/data/sds");
  ASSERT_EQ(Archive.Chosen.Data.Streams.size(), 2u);
  EXPECT_TRUE(Archive.Chosen.Data.Streams[0].Matches("XX", "DM07", "", "HHN"));
  EXPECT_FALSE(Archive.Chosen.Data.Streams[0].Matches("XX", "DM07", "00", "HHN"));
  // Printing the envelope needs no output picture, and "--help" wins even when it follows an
  // input.
  EXPECT_EQ(ParseArguments({"--print-envelope", "x.msd"}).What, ParsedArguments::Run);
  // The value of a short option can be attached directly: "-opicture.pdf" chooses PDF by its
  // extension.
  EXPECT_EQ(ParseArguments({"-opicture.pdf", "x"}).Chosen.Format, PictureKind::Pdf);
  EXPECT_EQ(ParseArguments({"x", "--help"}).What, ParsedArguments::Help);
  EXPECT_EQ(ParseArguments({"--version"}).What, ParsedArguments::Version);

  // Each entry must give UsageError with a non-empty Problem; the unlabelled ones are an empty
  // command line, two chart modes together, and a start after the end.
  const std::vector<std::vector<std::string>> Wrong = {
      {},
      {"x.msd"},                               // no picture
      {"-o", "a.png"},                         // no input
      {"-o", "a.gif", "x"},                    // unknown kind
      {"-o", "a.png", "--start", "May", "x"},  // no ISO time
      {"-o", "a.png", "--start=2024-05-02", "--end=2024-05-01", "x"},
      {"-o", "a.png", "--width", "12", "x"},       // too narrow
      {"-o", "a.png", "--height", "1e3", "x"},     // not a whole number
      {"-o", "a.png", "--colour", "x"},            // unknown option
      {"-o", "a.png", "--availability=yes", "x"},  // a switch with a value
      {"-o", "a.png", "x", "--end"},               // value missing
      {"--availability", "--print-envelope", "-o", "a.png", "x"},
      {"-o", "a.png", "--select", "XX.DM01.HHZ", "x"},                               // three codes
      {"-o", "a.png", "--select", "XX..00.HHZ", "x"},                                // no station
      {"-o", "a.png", "--sds", "a", "--start=2024-05-01"},                           // no end
      {"-o", "a.png", "--sds", "a", "--start=2024-05-01", "--end=2024-05-02", "x"},  // and a file
  };
  for (const auto& Arguments : Wrong) {
    std::string Line;
    // The arguments are joined only to label a failure message.
    for (const auto& A : Arguments) Line += A + " ";
    const ParsedArguments Parsed = ParseArguments(Arguments);
    EXPECT_EQ(Parsed.What, ParsedArguments::UsageError) << Line;
    EXPECT_FALSE(Parsed.Problem.empty()) << Line;
  }
}

// Records of 100 s at 1 Hz from second S: [S, S + 100).
Interval Seconds(Instant From, Instant To) {
  return {From * kMicrosPerSecond, To * kMicrosPerSecond};
}

TEST(Coverage, MergesRecordsAndFindsGapsAndOverlapsInAnyOrder) {
  // With this tolerance, a record starting 0.4 s after the previous one ends still joins it, as
  // the second case shows.
  const Instant Tolerance = kMicrosPerSecond / 2;  // half a period at 1 Hz
  const struct {
    const char* What;
    std::vector<Interval> Records;
    std::vector<Interval> Segments, Gaps, Overlaps;
  } Cases[] = {
      {"contiguous", {Seconds(0, 100), Seconds(100, 200)}, {Seconds(0, 200)}, {}, {}},
      {"within the tolerance",
       {Seconds(0, 100), {100 * kMicrosPerSecond + 400000, 200 * kMicrosPerSecond}},
       {Seconds(0, 200)},
       {},
       {}},
      {"gap",
       {Seconds(0, 100), Seconds(115, 200)},
       {Seconds(0, 100), Seconds(115, 200)},
       {Seconds(100, 115)},
       {}},
      {"overlap", {Seconds(0, 100), Seconds(90, 200)}, {Seconds(0, 200)}, {}, {Seconds(90, 100)}},
      {"a record twice",
       {Seconds(0, 100), Seconds(0, 100)},
       {Seconds(0, 100)},
       {},
       {Seconds(0, 100)}},
      {"out of order, closing a gap",
       {Seconds(200, 300), Seconds(0, 100), Seconds(100, 200)},
       {Seconds(0, 300)},
       {},
       {}},
      {"out of order, two gaps",
       {Seconds(300, 400), Seconds(0, 100), Seconds(150, 250)},
       {Seconds(0, 100), Seconds(150, 250), Seconds(300, 400)},
       {Seconds(100, 150), Seconds(250, 300)},
       {}},
      {"one record over two segments",
       {Seconds(0, 100), Seconds(200, 300), Seconds(50, 250)},
       {Seconds(0, 300)},
       {},
       {Seconds(50, 100), Seconds(200, 250)}},
      {"a run of records over data already there: one overlap",
       {Seconds(0, 100), Seconds(100, 200), Seconds(50, 100), Seconds(100, 150)},
       {Seconds(0, 200)},
       {},
       {Seconds(50, 150)}},
      {"a record three times: two overlaps",
       {Seconds(0, 100), Seconds(0, 100), Seconds(0, 100)},
       {Seconds(0, 100)},
       {},
       {Seconds(0, 100), Seconds(0, 100)}},
      {"two digitisers, half a record apart",
       {Seconds(0, 100), Seconds(50, 150), Seconds(100, 200), Seconds(150, 250)},
       {Seconds(0, 250)},
       {},
       {Seconds(50, 100), Seconds(100, 150), Seconds(150, 200)}},
  };
  for (const auto& C : Cases) {
    Coverage Covered;
    // Records are added one at a time in the order listed, so the out-of-order cases check that a
    // later record can close a gap or join two existing segments.
    for (const Interval& R : C.Records) Covered.Add(R, Tolerance);
    EXPECT_EQ(Covered.Segments(), C.Segments) << C.What;
    EXPECT_EQ(Covered.Gaps(), C.Gaps) << C.What;
    // Overlaps are not merged into one another. Adjacent overlaps from one run of records form a
    // single interval (50 to 150), but a record repeated three times yields two separate 0 to 100
    // overlaps.
    EXPECT_EQ(Covered.Overlaps(), C.Overlaps) << C.What;
  }
  // ClipTo trims each segment to the window: 0 to 100 becomes 50 to 100, and 150 to 250 becomes
  // 150 to 200.
  EXPECT_EQ(ClipTo({Seconds(0, 100), Seconds(150, 250)}, Seconds(50, 200)),
            (std::vector<Interval>{Seconds(50, 100), Seconds(150, 200)}));
}

TEST(Envelope, ColumnsSplitTheWindowExactly) {
  // 7 columns over 1000 us: boundaries at ceil(c * 1000 / 7).
  const Envelope Wave(5000, 6000, 7);
  for (int C = 0; C <= 7; ++C) {
    const Instant Start = Wave.ColumnStart(C);
    // (C * 1000 + 6) / 7 is the integer ceiling of C * 1000 / 7. For example, C = 3 gives 3006 / 7
    // = 429, so column 3 starts at 5429 and 5428 still belongs to column 2.
    EXPECT_EQ(Start, 5000 + (C * 1000 + 6) / 7) << C;
    if (C < 7) {
      EXPECT_EQ(Wave.ColumnOf(Start), C);
    }
    if (C > 0) {
      EXPECT_EQ(Wave.ColumnOf(Start - 1), C - 1);
    }
  }
  // A window of a century at microseconds does not overflow.
  const Envelope Long(At(1950, 1, 1), At(2050, 1, 1), 20000);
  EXPECT_EQ(Long.ColumnOf(At(2050, 1, 1) - 1), 19999);
  // 1950 to 2000 holds 12 leap days and 2000 to 2050 holds 13, so 2000-01-01 falls half a day
  // before the midpoint and lands in column 9999.
  EXPECT_EQ(Long.ColumnOf(At(2000, 1, 1)), 9999);
}

TEST(Envelope, FoldsMinimumMaximumFirstAndLastPerColumn) {
  // 10 samples per second over 10 s into 5 columns of 2 s: 20 samples each.
  Envelope Wave(0, 10 * kMicrosPerSecond, 5);
  std::vector<int32_t> Samples(60);
  for (std::size_t I = 0; I < Samples.size(); ++I) Samples[I] = static_cast<int32_t>(I);
  Samples[35] = 1000;  // a spike of one sample, at 2.5 s: column 1
  // The record starts 1 s before the window: samples 10..29 fall in column 0,
  // 30..49 in column 1, 50..59 in column 2.
  Wave.Fold(-kMicrosPerSecond, 10, Samples.data(), 60);
  // Only the 50 samples inside the window are counted; the first 10 fall before it.
  EXPECT_EQ(Wave.Samples(), 50);
  const struct {
    int Column;
    double Min, Max, First, Last;
  } Want[] = {{0, 10, 29, 10, 29}, {1, 30, 1000, 30, 49}, {2, 50, 59, 50, 59}};
  for (const auto& W : Want) {
    const ColumnRange& C = Wave.Column(W.Column);
    EXPECT_TRUE(C.Filled) << W.Column;
    EXPECT_EQ(C.Min, W.Min) << W.Column;
    EXPECT_EQ(C.Max, W.Max) << W.Column;
    EXPECT_EQ(C.First, W.First) << W.Column;
    EXPECT_EQ(C.Last, W.Last) << W.Column;
  }
  EXPECT_FALSE(Wave.Column(3).Filled);
  // Records of one column out of time order: first and last go by time.
  const int32_t Later[] = {-5}, Earlier[] = {7};
  // Both single samples fall in column 3 (6 s to 8 s): -5 at 7 s and 7 at 6.5 s.
  Wave.Fold(7 * kMicrosPerSecond, 10, Later, 1);
  Wave.Fold(6 * kMicrosPerSecond + 500000, 10, Earlier, 1);
  EXPECT_EQ(Wave.Column(3).First, 7);
  EXPECT_EQ(Wave.Column(3).Last, -5);
  EXPECT_EQ(Wave.Column(3).Min, -5);
  EXPECT_EQ(Wave.Column(3).Max, 7);
  // Float samples, and a record wholly after the window.
  const float Floats[] = {0.5f, -2.25f};
  // Samples at 9 s and 9.1 s both fall in column 4 (8 s to 10 s).
  Wave.Fold(9 * kMicrosPerSecond, 10, Floats, 2);
  EXPECT_EQ(Wave.Column(4).Min, -2.25);
  EXPECT_EQ(Wave.Column(4).Max, 0.5);
  Wave.Fold(20 * kMicrosPerSecond, 10, Floats, 2);
  // 50 + 1 + 1 + 2 = 54: the record starting at 20 s lies past the 10 s window, so it adds
  // nothing.
  EXPECT_EQ(Wave.Samples(), 54);
}

TEST(TimeAxis, LabelsFallOnRoundTimesWithoutCrowding) {
  const struct {
    Instant Span;
    double Width;
    double Seconds;
    const char* Format;
  } Cases[] = {
      {120 * kMicrosPerSecond, 1468, 10, "%H:%M:%S"},
      {86400 * kMicrosPerSecond, 1468, 7200, "%H:%M"},
      {86400 * kMicrosPerSecond, 400, 21600, "%H:%M"},
      {3 * 86400 * kMicrosPerSecond, 1468, 43200, "%m-%d %H:%M"},
      {2 * kMicrosPerSecond, 1468, 0.2, "%H:%M:%S%1"},
      {60 * 86400 * kMicrosPerSecond, 1468, 864000, "%Y-%m-%d"},
  };
  const Instant Start = At(2024, 5, 1);
  for (const auto& C : Cases) {
    // A narrower plot gets a coarser step over the same span. A day at width 1468 gets two-hour
    // ticks (12 labels), but at width 400 it gets six-hour ticks (4 labels).
    const TimeTicks Ticks = ChooseTimeTicks(Start, Start + C.Span, C.Width, 9.5);
    EXPECT_EQ(Ticks.Seconds, C.Seconds) << C.Span;
    EXPECT_EQ(Ticks.Format, C.Format) << C.Span;
  }
  // When the whole span lies within one day, the caption names that date once.
  EXPECT_EQ(ChooseTimeTicks(Start, Start + 3600 * kMicrosPerSecond, 1000, 9.5).Caption,
            "Time (UTC), 2024-05-01");
  // Twenty seconds across midnight: both days named under the time of day.
  EXPECT_EQ(
      ChooseTimeTicks(At(2024, 5, 1, 23, 59, 50), At(2024, 5, 2, 0, 0, 10), 1000, 9.5).Caption,
      "Time (UTC), 2024-05-01 to 2024-05-02");
}

TEST(PictureFile, TellsAWholePictureFromAPart) {
  const std::string Png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, 'x') +
                          std::string("IEND\xae\x42\x60\x82", 8);
  EXPECT_TRUE(IsWholePicture(Png, PictureKind::Png));
  EXPECT_FALSE(IsWholePicture(Png.substr(0, Png.size() - 1), PictureKind::Png));
  EXPECT_FALSE(IsWholePicture(Png, PictureKind::Svg));
  EXPECT_TRUE(IsWholePicture("<?xml?>\n<svg width=\"1\">\n</svg>\n", PictureKind::Svg));
  // An SVG counts as whole only once its closing svg tag is present.
  EXPECT_FALSE(IsWholePicture("<?xml?>\n<svg width=\"1\">\n<path", PictureKind::Svg));
  EXPECT_TRUE(IsWholePicture("%PDF-1.5\n...\n%%EOF\n", PictureKind::Pdf));
  // A PDF counts as whole only if its end-of-file marker is present.
  EXPECT_FALSE(IsWholePicture("%PDF-1.5\n...\n", PictureKind::Pdf));
}

}  // namespace
}  // namespace viewer
