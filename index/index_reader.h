// What an archive's time series index says it holds, read from SQLite
// (DIR/timeseries.sqlite) or PostgreSQL by one interface: the extents of
// its streams (earliest and latest sample, per quality and sample rate),
// the rows of a choice of streams and a window with their continuous time
// spans, the field's per-stream summary, and when the index last changed.
// Every call hands its results to a callback one at a time, in a stated
// order, so that memory stays bounded however large the index is; the
// callback returns false to stop. Stream patterns are NET.STA.LOC.CHA with
// '?' and '*' (viewer/common's StreamPattern). Every call raises
// IndexError naming the index and the reason when the index cannot be read.
// Reading never changes the index and never waits for its writers.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/stream_pattern.h"
#include "index/database.h"
#include "index/index_row.h"

namespace tsindex {

// Which rows: of the streams that any of Streams matches (none: every
// stream), of a quality in Qualities ("DM"; empty: any), reaching into
// Window ([Start, End): a row whose samples, each taken to last one sample
// period, share time with it; none: any time).
struct Selection {
  std::vector<viewer::StreamPattern> Streams;
  std::string Qualities;
  std::optional<Interval> Window;
};

// A stream's extent for one quality and sample rate.
struct StreamExtent {
  std::string Network, Station, Location, Channel, Quality;
  double SampleRate = 0;
  Instant Earliest = 0;  // first sample
  Instant Latest = 0;    // last sample
  int64_t Rows = 0;      // sections (day files, for an archive written by DRUMLIN)
  int64_t Spans = 0;     // continuous spans of all its rows, counted row by row
  Instant Updated = 0;   // when its latest row was written
  std::string StreamId() const { return Network + '.' + Station + '.' + Location + '.' + Channel; }
};

// The field's summary of a stream: earliest and latest sample over all
// qualities and rates.
struct StreamSummary {
  std::string Network, Station, Location, Channel;
  Instant Earliest = 0, Latest = 0, Updated = 0;
};

// What a day file's rows were computed from.
struct IndexedFile {
  std::string FileName;  // relative to the archive's folder
  int64_t Size = 0;
  int64_t ModTimeNs = 0;  // modification time, nanoseconds since 1970
};

class IndexReader {
 public:
  // Opens the index of Location: an archive's folder (its timeseries.sqlite),
  // the path of a SQLite index file, or a "postgresql://" URI. Raises
  // IndexError when there is none or it is no index kept by these tools.
  static std::unique_ptr<IndexReader> Open(const std::string& Location);
  explicit IndexReader(std::unique_ptr<Database> Db);

  // The extents of the selected streams reaching into the window (not
  // clipped to it), by network, station, location, channel, quality and
  // sample rate.
  void Extents(const Selection& Choice, const std::function<bool(const StreamExtent&)>& Each);

  // The selected rows by network, station, location, channel, then start
  // time, quality and file; each row whole (its spans not clipped). Parts
  // Coverage: only what says which samples there are (codes, quality,
  // times, rate and spans), rows of the same start time in any order, read
  // faster for an archive's availability.
  enum class RowParts { Whole, Coverage };
  void Rows(const Selection& Choice, const std::function<bool(const IndexRow&)>& Each,
            RowParts Parts = RowParts::Whole);

  // The field's per-stream summary (tsindex_summary), by stream.
  void Summaries(const std::vector<viewer::StreamPattern>& Streams,
                 const std::function<bool(const StreamSummary&)>& Each);

  // When any row was last written; nothing for an empty index.
  std::optional<Instant> LastUpdate();

  // Every day file the index describes, by name; and one of them.
  void Files(const std::function<bool(const IndexedFile&)>& Each);
  std::optional<IndexedFile> File(const std::string& FileName);
  // The number of day files that a run began to change and whose rows are
  // not yet written (a run under way, or one killed).
  int64_t PendingFiles();

  Database& Db() { return *Db_; }

 private:
  std::unique_ptr<Database> Db_;
};

// The database of Location as IndexReader::Open finds it, opened only to read
// (Create false) or to write (making a missing SQLite file where Create).
std::unique_ptr<Database> OpenIndexDatabase(const std::string& Location, bool Create);

// The SQLite index file of an archive's folder: "DIR/timeseries.sqlite".
std::string IndexFileOf(const std::string& Archive);

}  // namespace tsindex
