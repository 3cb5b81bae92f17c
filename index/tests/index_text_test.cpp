// The text forms of the index's columns, both ways, in the forms SQLite
// holds and PostgreSQL gives back.
#include <gtest/gtest.h>

#include "index/index_text.h"

namespace tsindex {
namespace {

TEST(IndexText, TimesAsTheFieldWritesThem) {
  // Microseconds since the epoch; the last six digits, 019500, become the fraction.
  const Instant T = 1514764800019500;
  EXPECT_EQ(IndexTimeText(T), "2018-01-01T00:00:00.019500");
  EXPECT_EQ(SecondText(T), "2018-01-01T00:00:00");
  EXPECT_EQ(EpochText(T), "1514764800.019500");
  // The sign applies to the whole value: -1500000 µs reads as -1.5 seconds, not a floor.
  EXPECT_EQ(EpochText(-1500000), "-1.500000");
  EXPECT_EQ(ParseEpoch("-1.500000"), -1500000);
  EXPECT_EQ(ParseIndexTime("2018-01-01T00:00:00.019500"), T);
  // The PostgreSQL form, with a space, a shortened fraction and a +00 offset, gives the same
  // instant.
  EXPECT_EQ(ParseIndexTime("2018-01-01 00:00:00.0195+00"), T);
  EXPECT_EQ(ParseIndexTime("2018-01-01T00:00:00.019500Z"), T);
  EXPECT_FALSE(ParseIndexTime("yesterday"));
}

TEST(IndexText, SpansInEitherDatabasesForm) {
  const std::vector<Interval> Spans = {{1514764800019500, 1514764859994536},
                                       {1514764870000000, 1514764880000000}};
  const std::string Text = TimeSpansText(Spans);
  EXPECT_EQ(Text, "[1514764800.019500:1514764859.994536],[1514764870.000000:1514764880.000000]");
  EXPECT_EQ(ParseTimeSpans(Text), Spans);
  // PostgreSQL's array form of quoted ranges with trimmed fractions parses to the same spans.
  EXPECT_EQ(ParseTimeSpans("{\"[1514764800.0195,1514764859.994536]\",\"[1514764870,1514764880]\"}"),
            Spans);
  // Empty text is an empty list, while truncated or foreign text fails.
  EXPECT_EQ(ParseTimeSpans(""), std::vector<Interval>{});
  EXPECT_FALSE(ParseTimeSpans("[1:"));
  EXPECT_FALSE(ParseTimeSpans("garbage"));
}

TEST(IndexText, TimeIndexInEitherDatabasesForm) {
  const std::vector<TimeIndexEntry> Entries = {{1514764800019500, 0}, {1514768400000000, 4096}};
  const std::string Text = TimeIndexText(Entries);
  // Each entry is epoch seconds => byte offset, followed by a latest entry, here 2.
  EXPECT_EQ(Text, "1514764800.019500=>0,1514768400.000000=>4096,latest=>2");
  const auto Back = ParseTimeIndex(Text);
  ASSERT_TRUE(Back);
  ASSERT_EQ(Back->size(), 2u);
  EXPECT_EQ((*Back)[1].Start, 1514768400000000);
  EXPECT_EQ((*Back)[1].Offset, 4096);
  const auto Hstore = ParseTimeIndex(
      "\"latest\"=>\"2\", \"1514768400.000000\"=>\"4096\", "
      "\"1514764800.019500\"=>\"0\"");
  ASSERT_TRUE(Hstore);
  ASSERT_EQ(Hstore->size(), 2u);
  // The hstore pairs come quoted and in another order, yet entry 0 is the earliest, offset 0.
  EXPECT_EQ((*Hstore)[0].Offset, 0);
  // A non-numeric offset fails the whole parse.
  EXPECT_FALSE(ParseTimeIndex("1514764800.019500=>x"));
}

}  // namespace
}  // namespace tsindex
