// The index's rows against the field's indexer's own (the shared example
// over three one-minute files), and the reader's answers from an index of
// real recordings: extents, rows by pattern and window, summaries.
#include <gtest/gtest.h>

#include <map>

#include "index/day_file_hold.h"
#include "index/index_reader.h"
#include "index/index_schema.h"
#include "index/index_writer.h"
#include "real_recordings.h"
#include "testsupport/files.h"
#include "testsupport/scratch_directory.h"

namespace tsindex {
namespace {

const std::string kExample = std::string(REALDATA_DIR) + "/tsindex/";

// The rows of the field's indexer, column by column as text.
std::vector<std::map<std::string, std::string>> ExampleRows() {
  // Opened read only, without creating, so a missing example file throws instead of making an
  // empty index.
  std::unique_ptr<Database> Db = OpenSqlite(kExample + "timeseries.sqlite", false, true);
  std::vector<std::map<std::string, std::string>> Rows;
  Db->Run(
      "SELECT filename,starttime,endtime,samplerate,byteoffset,bytes,hash,timeindex,"
      "timespans,quality FROM tsindex ORDER BY filename",
      {}, [&](const ResultRow& R) {
        std::map<std::string, std::string> Row;
        const char* Names[] = {"filename", "starttime", "endtime",   "samplerate", "byteoffset",
                               "bytes",    "hash",      "timeindex", "timespans",  "quality"};
        // Ten columns, named in the SELECT's order; a NULL column becomes empty text.
        for (int I = 0; I < 10; ++I) Row[Names[I]] = R.Text(I).value_or("");
        Rows.push_back(Row);
        return true;
      });
  return Rows;
}

// An index in Db of the files Names below Archive, as a writer makes it.
void IndexFiles(const std::string& Db, const std::string& Archive,
                const std::vector<std::string>& Names) {
  // Builds the index the way a run does: schema first, then each file held open and computed
  // through its descriptor and stamp, then one Write.
  IndexWriter Writer(OpenSqlite(Db, true), Archive);
  PrepareSchema(Writer.Db(), true);
  std::vector<ComputedFile> Computed;
  for (const std::string& Name : Names) {
    DayFileHold Hold;
    ASSERT_EQ(Hold.Take(Archive + Name, true), DayFileHold::Outcome::Held) << Name;
    Computed.push_back(Writer.Compute(Name, Hold.Fd(), StampOf(Hold.Info()), -1, nullptr));
  }
  // The test requires Write's result to be empty for these files.
  EXPECT_TRUE(Writer.Write(Computed, std::vector<std::string>{}).empty());
}

TEST(IndexRows, AreTheFieldIndexersRows) {
  SKIP_WITHOUT_REAL_RECORDINGS();
  const auto Expected = ExampleRows();
  // The example index holds three rows, one for each file, so their file names are also the files
  // to index.
  ASSERT_EQ(Expected.size(), 3u);
  drumlin::test::ScratchDirectory Scratch;
  std::vector<std::string> Names;
  for (const auto& Row : Expected) Names.push_back(Row.at("filename"));
  IndexFiles(Scratch.File("timeseries.sqlite"), kExample, Names);
  std::unique_ptr<Database> Db = OpenSqlite(Scratch.File("timeseries.sqlite"), false, true);
  std::size_t I = 0;
  Db->Run(
      "SELECT filename,starttime,endtime,samplerate,byteoffset,bytes,hash,timeindex,"
      "timespans,quality,version,timerates,format,length(filemodtime),length(updated) FROM "
      "tsindex ORDER BY filename",
      {}, [&](const ResultRow& R) {
        const auto& E = Expected.at(I++);
        EXPECT_EQ(R.Text(0), E.at("filename"));
        EXPECT_EQ(R.Text(1), E.at("starttime"));
        EXPECT_EQ(R.Text(2), E.at("endtime"));
        EXPECT_EQ(R.Text(3), E.at("samplerate"));
        EXPECT_EQ(R.Text(4), E.at("byteoffset"));
        EXPECT_EQ(R.Text(5), E.at("bytes"));
        EXPECT_EQ(R.Text(6), E.at("hash"));
        EXPECT_EQ(R.Text(7), E.at("timeindex"));
        EXPECT_EQ(R.Text(8), E.at("timespans"));
        EXPECT_EQ(R.Text(9), E.at("quality"));
        // Version, timerates and format are left NULL, as R.Text returning no value shows.
        EXPECT_FALSE(R.Text(10));
        EXPECT_FALSE(R.Text(11));
        EXPECT_FALSE(R.Text(12));
        EXPECT_EQ(R.Integer(13), 19);  // 2018-08-24T16:31:39
        // The updated column has the same text length as the file's modification time.
        EXPECT_EQ(R.Integer(14), 19);
        return true;
      });
  EXPECT_EQ(I, 3u);
  // The field's schema, word for word, and its indexes.
  std::string Schema;
  // tbl_name matches the table and its indexes, so their SQL is compared in name order.
  Db->Run("SELECT sql FROM sqlite_master WHERE tbl_name='tsindex' ORDER BY name", {},
          [&](const ResultRow& R) {
            Schema += R.Text(0).value_or("") + ";\n";
            return true;
          });
  std::string ExampleSchema;
  OpenSqlite(kExample + "timeseries.sqlite", false, true)
      ->Run("SELECT sql FROM sqlite_master WHERE tbl_name='tsindex' ORDER BY name", {},
            [&](const ResultRow& R) {
              ExampleSchema += R.Text(0).value_or("") + ";\n";
              return true;
            });
  // Ours says IF NOT EXISTS where the field's does not.
  std::string Plain = Schema;
  // Removes every "IF NOT EXISTS ", which is 14 characters, before comparing the schemas word for
  // word.
  for (std::size_t At; (At = Plain.find("IF NOT EXISTS ")) != std::string::npos;)
    Plain.erase(At, 14);
  EXPECT_EQ(Plain, ExampleSchema);
}

// An index over real recordings of other writers: a day file of one
// stream, a file with gaps in 512-byte records, and the example's minutes.
class IndexReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp also skips the test body, so no test runs on an index that was never
    // built.
    SKIP_WITHOUT_REAL_RECORDINGS();
    IndexFiles(Scratch.File("timeseries.sqlite"), std::string(REALDATA_DIR) + "/",
               {"CH.BALST..LHE.D.2025.314", "gaps.mseed",
                "tsindex/IU/2018/001/"
                "IU.ANMO.10.BHZ.2018.001_first_minute.mseed",
                "tsindex/IU/2018/001/IU.COLA.10.BHZ.2018.001_first_minute.mseed"});
    // The reader is opened on the folder and finds timeseries.sqlite in it.
    Reader = IndexReader::Open(Scratch.Path());
  }
  drumlin::test::ScratchDirectory Scratch;
  std::unique_ptr<IndexReader> Reader;
};

Selection Choose(const std::string& Pattern) {
  Selection S;
  // The pattern is taken to parse; a bad one would dereference no value.
  S.Streams.push_back(*viewer::StreamPattern::Parse(Pattern));
  return S;
}

TEST_F(IndexReaderTest, ExtentsOfStreamsByPattern) {
  std::vector<StreamExtent> All;
  Reader->Extents({}, [&](const StreamExtent& E) {
    All.push_back(E);
    return true;
  });
  // The streams come sorted by stream id; the first is gaps.mseed's, which the file names do not
  // show.
  ASSERT_EQ(All.size(), 4u);
  EXPECT_EQ(All[0].StreamId(), "BW.BGLD..EHE");
  EXPECT_EQ(All[1].StreamId(), "CH.BALST..LHE");
  EXPECT_EQ(All[2].StreamId(), "IU.ANMO.10.BHZ");
  EXPECT_EQ(All[3].StreamId(), "IU.COLA.10.BHZ");
  EXPECT_EQ(All[2].Quality, "M");
  EXPECT_EQ(All[2].SampleRate, 40.0);
  EXPECT_EQ(IndexTimeText(All[2].Earliest), "2018-01-01T00:00:00.019500");
  EXPECT_EQ(IndexTimeText(All[2].Latest), "2018-01-01T00:00:59.994536");
  // gaps.mseed holds four traces with three gaps between them.
  EXPECT_EQ(All[0].Spans, 4);
  EXPECT_EQ(All[1].Rows, 1);
  EXPECT_GT(All[1].Updated, 0);

  std::vector<std::string> Iu;
  Reader->Extents(Choose("IU.*.10.BH?"), [&](const StreamExtent& E) {
    Iu.push_back(E.StreamId());
    return true;
  });
  EXPECT_EQ(Iu, (std::vector<std::string>{"IU.ANMO.10.BHZ", "IU.COLA.10.BHZ"}));
  // Only the CH stream has data inside the window, so only it is reported.
  Selection Late = Choose("*.*.*.*");
  Late.Window = Interval{*viewer::ParseIsoTime("2025-01-01"), *viewer::ParseIsoTime("2026-01-01")};
  std::vector<std::string> In2025;
  Reader->Extents(Late, [&](const StreamExtent& E) {
    In2025.push_back(E.StreamId());
    return true;
  });
  EXPECT_EQ(In2025, std::vector<std::string>{"CH.BALST..LHE"});
  // No indexed stream has quality R, so the callback never runs.
  Selection Raw = Choose("*.*.*.*");
  Raw.Qualities = "R";
  int Count = 0;
  Reader->Extents(Raw, [&](const StreamExtent&) { return ++Count, true; });
  EXPECT_EQ(Count, 0);
}

TEST_F(IndexReaderTest, RowsOfAWindowWithTheirSpans) {
  std::vector<IndexRow> Rows;
  Reader->Rows(Choose("BW.BGLD..EHE"), [&](const IndexRow& R) {
    Rows.push_back(R);
    return true;
  });
  ASSERT_EQ(Rows.size(), 1u);
  ASSERT_EQ(Rows[0].TimeSpans.size(), 4u);
  // A window inside the first gap reaches the row but none of its spans.
  const Interval Gap{Rows[0].TimeSpans[0].End + 1000000, Rows[0].TimeSpans[1].Start - 1000000};
  ASSERT_LT(Gap.Start, Gap.End);
  Selection InGap = Choose("BW.*.*.*");
  InGap.Window = Gap;
  int Found = 0;
  Reader->Rows(InGap, [&](const IndexRow& R) {
    ++Found;
    // A span meets the window when it starts before the window's end and ends at or after its
    // start.
    for (const Interval& S : R.TimeSpans) EXPECT_FALSE(S.Start < Gap.End && S.End >= Gap.Start);
    return true;
  });
  // The row is still given, since its overall extent covers the window even though none of its
  // spans do.
  EXPECT_EQ(Found, 1);
  // A window after everything: no row.
  InGap.Window = Interval{Rows[0].End + 3600000000LL * 2, Rows[0].End + 3600000000LL * 3};
  Found = 0;
  Reader->Rows(InGap, [&](const IndexRow&) { return ++Found, true; });
  EXPECT_EQ(Found, 0);
  // Stopping early is obeyed.
  Found = 0;
  // Returning false after the first row stops the reading, so exactly one row is counted.
  Reader->Rows({}, [&](const IndexRow&) { return ++Found, false; });
  EXPECT_EQ(Found, 1);
}

TEST_F(IndexReaderTest, SummaryFilesAndLastUpdate) {
  std::vector<StreamSummary> Summaries;
  Reader->Summaries({}, [&](const StreamSummary& S) {
    Summaries.push_back(S);
    return true;
  });
  ASSERT_EQ(Summaries.size(), 4u);
  // Sorted like the extents, so index 1 is the CH stream.
  EXPECT_EQ(Summaries[1].Station, "BALST");
  EXPECT_EQ(IndexTimeText(Summaries[1].Earliest).substr(0, 10), "2025-11-10");
  EXPECT_TRUE(Reader->LastUpdate());
  const auto File = Reader->File("gaps.mseed");
  ASSERT_TRUE(File);
  // The size the index keeps is the file's size on disk.
  EXPECT_EQ(File->Size, StampOf(std::string(REALDATA_DIR) + "/gaps.mseed").Size);
  int Files = 0;
  Reader->Files([&](const IndexedFile&) { return ++Files, true; });
  EXPECT_EQ(Files, 4);
  // No file waits to be indexed once Write has run.
  EXPECT_EQ(Reader->PendingFiles(), 0);
}

TEST(IndexOpen, RefusesWhatIsNoIndex) {
  drumlin::test::ScratchDirectory Scratch;
  EXPECT_THROW(IndexReader::Open(Scratch.Path()), IndexError);  // none there
  // 8192 bytes that are not a SQLite file must fail, with the file's name in the message.
  drumlin::test::WriteWholeFile(Scratch.File("timeseries.sqlite"), std::string(8192, 'x'));
  try {
    IndexReader::Open(Scratch.Path());
    ADD_FAILURE() << "a file of garbage was taken for an index";
  } catch (const IndexError& Error) {
    EXPECT_NE(std::string(Error.what()).find("timeseries.sqlite"), std::string::npos);
  }
  std::filesystem::remove(Scratch.File("timeseries.sqlite"));
  // A real SQLite file holding only an unrelated table must fail too, with that table named in the
  // message.
  OpenSqlite(Scratch.File("timeseries.sqlite"), true)->Run("CREATE TABLE stations (code TEXT)");
  try {
    IndexReader::Open(Scratch.Path());
    ADD_FAILURE() << "a foreign database was taken for an index";
  } catch (const IndexError& Error) {
    EXPECT_NE(std::string(Error.what()).find("stations"), std::string::npos);
  }
}

}  // namespace
}  // namespace tsindex
