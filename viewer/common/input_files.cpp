/*
 * Turns command-line arguments into the files to read: a folder is walked recursively by
 * SearchFolder, and any other argument is taken as a file without checking it. Within a folder,
 * paths are gathered, sorted, then split by LooksLikeMiniseed into files to read and files
 * skipped.
 */
#include "common/input_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/record_reader.h"

namespace viewer {

namespace fs = std::filesystem;

namespace {

bool IsHidden(const fs::path& Path) {
  const std::string Name = Path.filename().string();
  return !Name.empty() && Name[0] == '.';
}

void SearchFolder(const std::string& Folder, InputFiles& Found) {
  std::error_code Error;
  fs::recursive_directory_iterator It(Folder, fs::directory_options::none, Error);
  if (Error) {
    Found.Problems.emplace_back(Folder, Error.message());
    return;
  }
  std::vector<std::string> Files;
  // An error while walking ends this folder's search; because Files reaches Found only after the
  // walk, the folder then adds no files at all.
  for (; It != fs::recursive_directory_iterator(); It.increment(Error)) {
    if (Error) {
      Found.Problems.emplace_back(Folder, Error.message());
      return;
    }
    const fs::directory_entry& Entry = *It;
    if (IsHidden(Entry.path())) {
      // Only a real hidden folder needs recursion turned off; with directory_options::none a
      // symbolic link to a folder is not descended into anyway.
      if (Entry.is_directory(Error) && !Entry.is_symlink(Error)) It.disable_recursion_pending();
      continue;
    }
    // starts_with also covers the index's journal files, whose names extend kArchiveIndexFile.
    if (Entry.path().filename().string().starts_with(kArchiveIndexFile)) continue;
    if (Entry.is_regular_file(Error)) Files.push_back(Entry.path().string());
  }
  std::sort(Files.begin(), Files.end());
  for (std::string& File : Files) {
    if (LooksLikeMiniseed(File))
      Found.Files.push_back(std::move(File));
    else
      Found.Skipped.push_back(std::move(File));
  }
}

}  // namespace

InputFiles FindInputFiles(const std::vector<std::string>& Arguments) {
  InputFiles Found;
  for (const std::string& Argument : Arguments) {
    std::error_code Error;
    // A path that is no folder, or whose check fails, is passed on as a file, so that reading it
    // reports the problem.
    if (fs::is_directory(Argument, Error))
      SearchFolder(Argument, Found);
    else
      Found.Files.push_back(Argument);
  }
  return Found;
}

}  // namespace viewer
