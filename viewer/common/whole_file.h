// A file written whole or not at all: the writing goes into a new hidden
// file in the target's folder, which takes the target's name by one rename
// only once it is complete. The file is removed on every other way out:
// failure, an exception, and an interrupt or termination signal.
#pragma once

#include <string>

namespace viewer {

class WholeFile {
 public:
  // Creates the temporary file; Problem() is set when that fails.
  explicit WholeFile(std::string Target);
  ~WholeFile();
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;

  // Where to write (empty when the temporary could not be made).
  const std::string& TemporaryName() const { return Temporary_; }
  // Gives the file the permission bits a new file gets (or the replaced
  // file's), syncs it and renames it to the target. On failure the
  // temporary is removed.
  bool Commit();
  // Removes the temporary with Problem as the reason; Commit() then fails.
  void Fail(std::string Problem);
  const std::string& Problem() const { return Problem_; }

 private:
  std::string Target_;
  std::string Temporary_;
  std::string Problem_;
  bool Committed_ = false;
};

// Removes the temporary file of the running program, if there is one; for
// exit paths that leave no chance to unwind (a library's own error exit).
// Safe in a signal handler.
void RemoveTemporaryFile();

}  // namespace viewer
