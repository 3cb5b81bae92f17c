// Which data a viewer reads: the miniSEED files and folders named, or the
// day files of an SDS archive (--sds), of the streams chosen (--select) in
// the window of --start and --end; and how each file is read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/instant.h"
#include "common/record_reader.h"
#include "common/stream_pattern.h"

namespace viewer {

struct DataChoice {
  std::string Archive;                 // --sds DIR; empty: Inputs
  std::vector<std::string> Inputs;     // files, and folders searched for files
  std::vector<StreamPattern> Streams;  // --select; none: every stream
  std::optional<Instant> Start, End;
};

// A file to read: from byte From, and in a sorted day file no further than
// the first record that starts at or after StopAt.
struct FileToRead {
  std::string Path;
  int64_t From = 0;
  std::optional<Instant> StopAt;
};

struct FilesToRead {
  std::vector<FileToRead> Files;
  // Folders that could not be searched, each with the reason.
  std::vector<std::pair<std::string, std::string>> Problems;
  // Files in the folders passed over because they are no miniSEED.
  std::vector<std::string> Skipped;
};

// The files of the choice. Of an archive: the day files that can hold the
// chosen streams' records in the window, each read from the first record
// that can reach into it.
FilesToRead ChooseFiles(const DataChoice& Choice);

// Tells the folders that could not be searched to Report, and the files
// left out of folders in one note on standard error ("msd_cut: note: left
// out 2 files in the folders that are not miniSEED (data/notes.txt, ...)").
void TellFolderProblems(const char* Program, const FilesToRead& Found, const ProblemReport& Report);

// The options that make the choice and take a value.
extern const std::vector<std::string> kChoiceOptions;
// Takes one of kChoiceOptions into Choice; false with Problem set when its
// value is wrong.
bool TakeChoiceOption(const std::string& Name, const std::string& Value, DataChoice& Choice,
                      std::string& Problem);
// What is wrong with the choice once the whole command line is read (no
// data named, --sds with files, a window that ends before it starts, --sds
// without a window); empty when nothing.
std::string ChoiceProblem(const DataChoice& Choice);
// The lines of the usage text on these options.
std::string ChoiceUsage();

}  // namespace viewer
