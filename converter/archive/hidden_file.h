// A new file in a day file's folder that no reader sees until it is
// complete: unnamed while it is written (or, on a file system without
// unnamed files, under a hidden name), then given the day file's name at
// once, either where no file has it yet or in place of the day file, with
// one rename. Whenever such a file has a name of its own, this process
// holds a lock on it, so that a later run can tell one of a live process
// from one that a killed process left, and remove only the latter.
#pragma once

#include <string>

namespace drumlin {

class HiddenFile {
 public:
  // A new, empty file in the folder FolderFd for the day file Name; Path
  // names the day file in messages. Raises StreamCreateError when the
  // folder cannot take it.
  HiddenFile(int FolderFd, const std::string& Name, const std::string& Path);
  // Closes the file; a hidden name it still has goes with it.
  ~HiddenFile();
  HiddenFile(const HiddenFile&) = delete;
  HiddenFile& operator=(const HiddenFile&) = delete;

  int Fd() const { return Fd_; }

  // Gives the file the day file's name where no file has it yet: false,
  // errno set (EEXIST when a file has it), when it cannot.
  bool LinkAsDayFile();
  // Puts the file in place of the day file with one rename. Raises
  // StreamWriteError naming the day file.
  void ReplaceDayFile();

  // Whether Name, found in a folder of the archive, is a hidden name that
  // such a file takes.
  static bool IsHiddenName(const std::string& Name);
  // Removes such a file named Name in the folder FolderFd when no live
  // process holds it.
  static void RemoveIfLeftOver(int FolderFd, const std::string& Name);

 private:
  // Gives the file a hidden name of its own, locked first.
  void TakeHiddenName();

  int FolderFd_;
  std::string Name_;
  std::string Path_;
  std::string HiddenName_;  // empty while the file has no name
  int Fd_ = -1;
};

}  // namespace drumlin
