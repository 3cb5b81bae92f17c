/*
 * Tests that stream codes taken from record headers give the day folder and file names of an SDS
 * archive, that codes unfit for a file name are refused with a readable reason, and that a
 * record's place in its day (start, end, time of day) and the order of records in a day file come
 * out as expected. HeaderWith builds the headers; CodesOf and PlaceOf read them.
 */
#include "archive/sds_names.h"

#include <gtest/gtest.h>

#include <cstring>

#include "archive/record_place.h"

namespace drumlin {
namespace {

// Copies exactly 2, 5, 2 and 3 bytes into the space-padded code fields, so every argument needs at
// least that many characters; Header{} leaves every other field zero.
RecordHeader HeaderWith(const char* Network, const char* Station, const char* Location,
                        const char* Channel) {
  RecordHeader Header{};
  std::memcpy(Header.Network, Network, 2);
  std::memcpy(Header.Station, Station, 5);
  std::memcpy(Header.Location, Location, 2);
  std::memcpy(Header.Channel, Channel, 3);
  return Header;
}

TEST(SdsNames, NamesDayFilesByCodesWithoutPadding) {
  // The trailing space of "DM07 " is dropped and the blank location becomes empty, so the file
  // name shows two dots in a row.
  const StreamCodes Codes = CodesOf(HeaderWith("XX", "DM07 ", "  ", "HHZ"));
  EXPECT_EQ(DayFolder(Codes, 2024), "2024/XX/DM07/HHZ.D");
  EXPECT_EQ(DayFileName(Codes, 2024, 7), "XX.DM07..HHZ.D.2024.007");
  EXPECT_EQ(CodeProblem(Codes), "");
  // "G " shrinks to "G"; hyphen, underscore and lower case stay as they are in the station code.
  const StreamCodes Located = CodesOf(HeaderWith("G ", "A1-_b", "00", "BH1"));
  EXPECT_EQ(DayFileName(Located, 1999, 365), "G.A1-_b.00.BH1.D.1999.365");
  EXPECT_EQ(CodeProblem(Located), "");
}

// Network, station and channel must not be blank, while a blank location is accepted, as the test
// above shows.
TEST(SdsNames, RefusesCodesThatCannotNameAFile) {
  const struct {
    RecordHeader Header;
    const char* Problem;
  } Cases[] = {
      {HeaderWith("  ", "DM07 ", "  ", "HHZ"), "no network code"},
      {HeaderWith("XX", "     ", "  ", "HHZ"), "no station code"},
      {HeaderWith("XX", "DM07 ", "  ", "   "), "no channel code"},
      {HeaderWith("..", "DM07 ", "  ", "HHZ"),
       "the network code \"..\" cannot name an archive file"},
      {HeaderWith("XX", "a/b  ", "  ", "HHZ"),
       "the station code \"a/b\" cannot name an archive file"},
      {HeaderWith("XX", "A B  ", "  ", "HHZ"),
       "the station code \"A B\" cannot name an archive file"},
      {HeaderWith("XX", "DM07 ", "\t ", "HHZ"),
       "the location code \"\t\" cannot name an archive file"},
      {HeaderWith("XX", "DM07 ", "  ", "HH*"),
       "the channel code \"HH*\" cannot name an archive file"},
      {HeaderWith("XX", "DM[1]", "  ", "HHZ"),
       "the station code \"DM[1]\" cannot name an archive file"},
      {HeaderWith("XX", "\xC3\xA9   ", "  ", "HHZ"),
       "the station code \"\xC3\xA9\" cannot name an archive file"},
  };
  // Only trailing spaces count as padding: a tab, an inner space, "..", a slash, brackets, a
  // wildcard and bytes above 0x7F all stay in the code and are refused by name.
  for (const auto& C : Cases) EXPECT_EQ(CodeProblem(CodesOf(C.Header)), C.Problem);
}

// Where a record lies in its day, and the order of records in a day file.
TEST(RecordPlace, StartEndAndOrder) {
  // A record starting 10 s before midnight, so that its end passes the day's end.
  RecordHeader Header{};
  Header.Hour = 23;
  Header.Minute = 59;
  Header.Second = 50;
  Header.Fraction = 1234;
  Header.SampleCount = 3772;
  Header.RateFactor = 100;
  Header.RateMultiplier = 1;
  uint8_t A[kRecordLength] = {}, B[kRecordLength] = {};
  const RecordPlace Place = PlaceOf(Header, A);
  // 23:59:50 is 86390 s into the day; the fraction 1234 is added in ticks, and TimeOfDayText
  // prints it as four digits after the point.
  EXPECT_EQ(Place.Start, (23 * 3600 + 59 * 60 + 50) * kTicksPerSecond + 1234);
  // 3772 samples at RateFactor 100 and RateMultiplier 1 span 37.72 s, which the test expects as
  // 377200 ticks.
  EXPECT_EQ(Place.End, Place.Start + 377200);  // beyond the day's end: it crosses midnight
  EXPECT_EQ(TimeOfDayText(Place.Start), "23:59:50.1234");
  // With the negative factor the record lasts 3772 × 10 = 37720 s.
  Header.RateFactor = -10;  // a sample every 10 s
  EXPECT_EQ(PlaceOf(Header, A).End - PlaceOf(Header, A).Start, 3772 * 10 * kTicksPerSecond);

  // Later differs from Earlier only in its start, one tick later, and in its bytes, where B[100]
  // is 1 and A is all zeroes.
  RecordPlace Earlier = Place, Later = Place;
  Later.Start += 1;
  Later.Bytes = B;
  B[100] = 1;
  EXPECT_TRUE(SortsBefore(Earlier, Later));
  EXPECT_FALSE(SortsBefore(Later, Earlier));
  RecordPlace First = Place, Second = Place;
  Second.Bytes = B;
  // With equal starts the bytes break the tie: A's zero at offset 100 sorts before B's 1.
  EXPECT_TRUE(SortsBefore(First, Second));  // one start: the bytes decide
  EXPECT_FALSE(SortsBefore(Second, First));
  // The order is strict: no place sorts before itself.
  EXPECT_FALSE(SortsBefore(First, First));
}

}  // namespace
}  // namespace drumlin
