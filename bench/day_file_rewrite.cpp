// The least a merge into a day file must do, for the archive benchmark: the
// whole day file copied into a new file beside it (within the system, as
// copy_file_range copies) with the new records after it, the new file's
// data put on the disk, and the new file renamed over the day file. Run
// once per input, with the day files that input changes and its records
// for each, beside the plain conversion of that input, it measures the
// floor of one run per input in an order that merges every time.
//
//   day_file_rewrite DAYFILE RECORDS [DAYFILE RECORDS]...
//
// A day file that is missing is made of its records alone, its folders
// with it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

bool CopyAll(const char* Source, int To) {
  const int From = ::open(Source, O_RDONLY);
  if (From < 0) return false;
  struct stat Info {};
  bool Ok = ::fstat(From, &Info) == 0;
  for (off_t Left = Info.st_size; Ok && Left > 0;) {
    const ssize_t Done =
        ::copy_file_range(From, nullptr, To, nullptr, static_cast<size_t>(Left), 0);
    Ok = Done > 0;
    Left -= Done;
  }
  ::close(From);
  return Ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc % 2 == 0) {
    std::fprintf(stderr, "usage: day_file_rewrite DAYFILE RECORDS [DAYFILE RECORDS]...\n");
    return 2;
  }
  for (int I = 1; I + 1 < argc; I += 2) {
    const std::string Day = argv[I];
    const std::string New = Day + ".new";
    std::error_code Ignored;
    std::filesystem::create_directories(std::filesystem::path(Day).parent_path(), Ignored);
    const int To = ::open(New.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (To < 0) return std::perror(New.c_str()), 1;
    if ((::access(Day.c_str(), F_OK) == 0 && !CopyAll(Day.c_str(), To)) ||
        !CopyAll(argv[I + 1], To) || ::fdatasync(To) != 0 || ::close(To) != 0 ||
        ::rename(New.c_str(), Day.c_str()) != 0)
      return std::perror(Day.c_str()), 1;
  }
  return 0;
}
