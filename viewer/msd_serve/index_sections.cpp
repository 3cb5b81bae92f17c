/*
 * Reads sections and extents from the time series index through one reader kept per worker thread.
 * Both entry points go through Read, which gets the thread's reader, asks it once per selection
 * with that selection's stream, window and qualities, and appends what each call yields to one
 * list. On an IndexError the answer holds only the reason, and the cached reader is dropped so the
 * next request opens the index anew.
 */
#include "msd_serve/index_sections.h"

#include "index/database.h"
#include "index/index_reader.h"

namespace viewer {

namespace {

// The reader of each worker thread, opened at its first request and kept:
// an index read by many requests is opened once per thread, and a reader
// that failed is opened anew by the next request.
struct ThreadReader {
  std::unique_ptr<tsindex::IndexReader> Reader;
  std::string Opened;
};
// thread_local, so no lock is needed; each worker keeps its own reader and the path it opened.
thread_local ThreadReader Cached;

tsindex::IndexReader& ReaderOf(const std::string& Index) {
  // Reset before opening so the old reader closes first; if Open throws, Reader stays empty and
  // the next call tries again.
  if (!Cached.Reader || Cached.Opened != Index) {
    Cached.Reader.reset();
    Cached.Reader = tsindex::IndexReader::Open(Index);
    Cached.Opened = Index;
  }
  return *Cached.Reader;
}

template <typename T, typename Call>
IndexAnswer<T> Read(const std::string& Index, const std::vector<Selection>& Chosen,
                    const std::string& Qualities, Call Each) {
  IndexAnswer<T> Answer;
  try {
    tsindex::IndexReader& Reader = ReaderOf(Index);
    // Each selection is asked separately, so a stream chosen by two selections appears twice.
    for (const Selection& S : Chosen) {
      tsindex::Selection Choice;
      Choice.Streams = {S.Stream};
      Choice.Qualities = Qualities;
      Choice.Window = S.Window;
      Each(Reader, Choice, Answer.Items);
    }
  } catch (const tsindex::IndexError& Error) {
    Answer.Problem = Error.what();
    Answer.Items.clear();
    Cached.Reader.reset();
  }
  return Answer;
}

}  // namespace

IndexAnswer<IndexSection> ReadIndexSections(const std::string& Index,
                                            const std::vector<Selection>& Chosen,
                                            const std::string& Qualities) {
  return Read<IndexSection>(
      Index, Chosen, Qualities,
      [](tsindex::IndexReader& Reader, const tsindex::Selection& Choice,
         std::vector<IndexSection>& Into) {
        // Each row becomes one IndexSection; the callback returns true for every row.
        Reader.Rows(Choice, [&](const tsindex::IndexRow& Row) {
          Into.push_back({Row.Network, Row.Station, Row.Location, Row.Channel, Row.Quality,
                          Row.SampleRate, Row.TimeSpans, Row.Updated});
          return true;
        });
      });
}

IndexAnswer<IndexExtent> ReadIndexExtents(const std::string& Index,
                                          const std::vector<Selection>& Chosen,
                                          const std::string& Qualities) {
  return Read<IndexExtent>(Index, Chosen, Qualities,
                           [](tsindex::IndexReader& Reader, const tsindex::Selection& Choice,
                              std::vector<IndexExtent>& Into) {
                             // Each extent becomes one IndexExtent, with Earliest and Latest as
                             // its span.
                             Reader.Extents(Choice, [&](const tsindex::StreamExtent& E) {
                               Into.push_back({E.Network,
                                               E.Station,
                                               E.Location,
                                               E.Channel,
                                               E.Quality,
                                               E.SampleRate,
                                               {E.Earliest, E.Latest},
                                               E.Spans,
                                               E.Updated});
                               return true;
                             });
                           });
}

}  // namespace viewer
