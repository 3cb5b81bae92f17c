// What an availability service asks of an archive's index, timed in
// process: the extents of every stream (earliest, latest, sample rate,
// spans, updated), and the rows with their spans of one stream over a
// window, each asked COUNT times through the index's reader. Prints the
// median time of each in milliseconds and what they found.
//
//   index_extent_query INDEX COUNT STREAM START END
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "index/index_reader.h"

namespace {

template <typename Work>
double MedianMillis(int Count, Work&& Do) {
  std::vector<double> Times;
  for (int I = 0; I < Count; ++I) {
    const auto T0 = std::chrono::steady_clock::now();
    Do();
    Times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0).count());
  }
  std::sort(Times.begin(), Times.end());
  return Times[Times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: index_extent_query INDEX COUNT STREAM START END\n");
    return 2;
  }
  try {
    std::unique_ptr<tsindex::IndexReader> Reader = tsindex::IndexReader::Open(argv[1]);
    const int Count = std::max(1, std::atoi(argv[2]));
    long Extents = 0, Spans = 0;
    const double ExtentMs = MedianMillis(Count, [&] {
      Extents = 0;
      Reader->Extents({}, [&](const tsindex::StreamExtent&) { return ++Extents, true; });
    });
    tsindex::Selection One;
    One.Streams.push_back(*viewer::StreamPattern::Parse(argv[3]));
    One.Window = viewer::Interval{*viewer::ParseIsoTime(argv[4]), *viewer::ParseIsoTime(argv[5])};
    const double RowsMs = MedianMillis(Count, [&] {
      Spans = 0;
      Reader->Rows(One, [&](const tsindex::IndexRow& R) {
        Spans += static_cast<long>(R.TimeSpans.size());
        return true;
      });
    });
    std::printf("extents %.2f ms (%ld extents); rows of %s %.2f ms (%ld spans)\n", ExtentMs,
                Extents, argv[3], RowsMs, Spans);
  } catch (const tsindex::IndexError& Error) {
    std::fprintf(stderr, "index_extent_query: %s\n", Error.what());
    return 1;
  }
  return 0;
}
