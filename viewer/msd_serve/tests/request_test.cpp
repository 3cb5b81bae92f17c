// msd_serve's parts on their own: the parameters of a request and a POST
// selection list, and the stream and day of a day file's name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "msd_serve/fdsn_request.h"
#include "msd_serve/record_runs.h"

namespace viewer {
namespace {

// These are the extra parameters the parser accepts besides codes and window; any other name, such
// as colour below, is an unknown parameter.
const KnownParameters kKnown = {{"quality"}, {"nodata"}};

TEST(Request, QueryGivesEveryCombinationOfItsCodeLists) {
  // Two networks times two locations give four selections, networks outer: [0] is XX with the
  // empty location written "--", and [3] is YY with 00. Short and long names may be mixed.
  const ParsedRequest R = ParseQuery({{"net", "XX,YY"},
                                      {"sta", "DM0?"},
                                      {"loc", "--,00"},
                                      {"channel", "HHZ"},
                                      {"start", "2024-05-02"},
                                      {"endtime", "2024-05-02T00:10:00.5Z"},
                                      {"nodata", "404"}},
                                     kKnown, WindowRule::BothEnds);
  ASSERT_EQ(R.Problem, "");
  ASSERT_EQ(R.Selections.size(), 4u);
  EXPECT_TRUE(R.Selections[0].Stream.Matches("XX", "DM01", "", "HHZ"));
  EXPECT_TRUE(R.Selections[3].Stream.Matches("YY", "DM09", "00", "HHZ"));
  EXPECT_FALSE(R.Selections[0].Stream.Matches("XX", "DM01", "00", "HHZ"));
  // Instants are in microseconds: from 00:00:00 to 00:10:00.5 is 600.5 s, so 600500000.
  EXPECT_EQ(R.Selections[0].Window.End - R.Selections[0].Window.Start, 600500000);
  EXPECT_EQ(R.Value("nodata"), "404");
  // Codes not given are any.
  const ParsedRequest Any =
      ParseQuery({{"start", "2024-05-02"}, {"end", "2024-05-03"}}, kKnown, WindowRule::BothEnds);
  // With no codes given, a single selection is made that matches any codes, an empty location
  // included.
  ASSERT_EQ(Any.Selections.size(), 1u);
  EXPECT_TRUE(Any.Selections[0].Stream.Matches("AB", "C", "", "D"));
}

TEST(Request, PostBodyTakesParametersThenSelectionLines) {
  // The body shows the layout that is tolerated: spaces around =, a blank line, CRLF endings, runs
  // of spaces and tabs between fields, date-only times and wildcards such as * and BH?.
  const ParsedRequest R = ParsePostBody(
      "quality = D\r\n\r\nXX DM01 -- HHZ 2024-05-02T10:00:00 2024-05-02T10:10:00\r\n"
      "XX  *\t00 BH? 2024-05-02 2024-05-03",
      kKnown, WindowRule::BothEnds);
  ASSERT_EQ(R.Problem, "");
  ASSERT_EQ(R.Selections.size(), 2u);
  EXPECT_EQ(R.Value("quality"), "D");
  EXPECT_TRUE(R.Selections[1].Stream.Matches("XX", "ANY", "00", "BHE"));
  // OpenEnds lets * stand for either end of the window; the same line under BothEnds is refused
  // below with "bad starttime".
  const ParsedRequest Open = ParsePostBody("XX DM01 -- HHZ * *\n", kKnown, WindowRule::OpenEnds);
  EXPECT_EQ(Open.Problem, "");
  const struct {
    const char* Body;
    const char* Problem;
  } Wrong[] = {
      {"XX DM01 -- HHZ 2024-05-02 2024-05-03\nquality=D\n", "line 2: a parameter after"},
      {"XX DM01 -- HHZ 2024-05-02\n", "line 1: not NET STA LOC CHA START END"},
      {"XX DM01 -- HHZ 2024-05-02 2024-05-03 extra\n", "line 1: not NET STA"},
      {"XX DM01 -- HHZ * *\n", "line 1: bad starttime"},
      {"XX ../x -- HHZ 2024-05-02 2024-05-03\n", "line 1: bad station code"},
      {"colour=red\nXX DM01 -- HHZ 2024-05-02 2024-05-03\n", "line 1: unknown parameter"},
      {"net=XX\n", "line 1: codes and window are given on each selection line"},
      {"quality=D\n", "no selection line"},
      {"", "no selection line"},
  };
  // Only the start of each problem is compared, so the wording after it may change; lines are
  // counted from 1.
  for (const auto& W : Wrong)
    EXPECT_TRUE(ParsePostBody(W.Body, kKnown, WindowRule::BothEnds).Problem.starts_with(W.Problem))
        << W.Body;
}

TEST(Request, TimesAreTheFdsnForms) {
  // Accepted forms are a date alone, up to six fraction digits and a trailing Z. Refused below are
  // a space instead of T, a two-digit year, a seventh fraction digit, a day the month lacks, and
  // words.
  EXPECT_TRUE(ParseFdsnTime("2024-05-02"));
  EXPECT_TRUE(ParseFdsnTime("2024-05-02T10:00:00.123456"));
  EXPECT_TRUE(ParseFdsnTime("2024-05-02T10:00:00Z"));
  for (const char* Wrong :
       {"2024-05-02 10:00:00", "24-05-02", "2024-05-02T10:00:00.1234567", "2024-02-30", "now"})
    EXPECT_FALSE(ParseFdsnTime(Wrong)) << Wrong;
}

TEST(DayFileName, GivesItsStreamAndDay) {
  std::string Stream;
  int64_t Day = 0;
  // Day 123 of 2024, a leap year: January to April hold 31+29+31+30 = 121 days, so day 122 is May
  // 1 and day 123 is May 2.
  ASSERT_TRUE(ParseDayFileName("XX.DM01..HHZ.D.2024.123", Stream, Day));
  EXPECT_EQ(Stream, "XX.DM01..HHZ");
  EXPECT_EQ(Day, DaysFromCivil(2024, 5, 2));
  ASSERT_TRUE(ParseDayFileName("XX.DM02.00.BHZ.D.2025.001", Stream, Day));
  EXPECT_EQ(Stream, "XX.DM02.00.BHZ");
  // Refused names are day 367, a two-digit day, a missing location field, a type other than D,
  // names of other forms, and a year with a letter.
  for (const char* Wrong :
       {"XX.DM01..HHZ.D.2024.367", "XX.DM01..HHZ.D.2024.12", "XX.DM01.HHZ.D.2024.123",
        "XX.DM01..HHZ.X.2024.123", "notes.txt", ".XX.DM01..HHZ.D.2024", "XX.DM01..HHZ.D.20x4.123"})
    EXPECT_FALSE(ParseDayFileName(Wrong, Stream, Day)) << Wrong;
}

}  // namespace
}  // namespace viewer
