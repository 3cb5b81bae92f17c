// Test support: the time series index of an SDS archive written with the
// index library's own writer (every day file read whole), so that the
// availability service's tests and benchmark have an index to read before
// any tool of the project keeps one.
//
//   index_archive DIR [INDEX]     INDEX: a SQLite file (DIR/timeseries.sqlite)
//                                 or a postgresql:// address
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "index/index_reader.h"
#include "index/index_schema.h"
#include "index/index_writer.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: index_archive DIR [INDEX]\n");
    return 2;
  }
  const std::string Archive = argv[1];
  const std::string Index = argc == 3 ? argv[2] : tsindex::IndexFileOf(Archive);
  try {
    std::unique_ptr<tsindex::Database> Db = tsindex::OpenIndexDatabase(Index, true);
    tsindex::PrepareSchema(*Db, true);
    tsindex::IndexWriter Writer(std::move(Db), Archive);
    const viewer::ProblemReport Report = [](const std::string& Path, const std::string& Reason) {
      std::fprintf(stderr, "index_archive: %s: %s\n", Path.c_str(), Reason.c_str());
    };
    std::vector<tsindex::ComputedFile> Batch;
    const auto Flush = [&] {
      Writer.Write(Batch, std::vector<std::string>{});
      Batch.clear();
    };
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(Archive)) {
      const std::string Name = Entry.path().filename().string();
      if (!Entry.is_regular_file() || Name.starts_with(".") || Name == "timeseries.sqlite" ||
          Name.starts_with("timeseries.sqlite-"))
        continue;
      const std::string Relative =
          std::filesystem::relative(Entry.path(), Archive).generic_string();
      const int Fd = ::open(Entry.path().c_str(), O_RDONLY | O_CLOEXEC);
      struct stat Info;
      if (Fd < 0 || ::fstat(Fd, &Info) != 0) {
        std::fprintf(stderr, "index_archive: cannot read %s\n", Entry.path().c_str());
        return 1;
      }
      Batch.push_back(Writer.Compute(Relative, Fd, tsindex::StampOf(Info), -1, Report));
      ::close(Fd);
      if (Batch.size() >= 1000) Flush();
    }
    Flush();
  } catch (const tsindex::IndexError& Error) {
    std::fprintf(stderr, "index_archive: %s\n", Error.what());
    return 1;
  }
  return 0;
}
