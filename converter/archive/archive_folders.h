// The archive's folder and the day folders below it, reached without ever
// following a symbolic link below the archive's folder: every folder of a
// day file's path is opened one name at a time, links refused, so that no
// record is written outside the archive whatever its folders have become.
// The archive's folder itself may be reached through links.
#pragma once

#include <string>

namespace drumlin {

// An open folder descriptor, closed with the object.
class FolderHandle {
 public:
  FolderHandle() = default;
  explicit FolderHandle(int Fd) : Fd_(Fd) {}
  ~FolderHandle();
  FolderHandle(FolderHandle&& Other) noexcept : Fd_(Other.Fd_) { Other.Fd_ = -1; }
  FolderHandle& operator=(FolderHandle&& Other) noexcept;
  int Fd() const { return Fd_; }
  explicit operator bool() const { return Fd_ >= 0; }

 private:
  int Fd_ = -1;
};

class ArchiveFolders {
 public:
  // Folder: absolute, ending in '/'; made with its missing parents when the
  // first day folder is.
  explicit ArchiveFolders(std::string Folder) : Folder_(std::move(Folder)) {}

  const std::string& Folder() const { return Folder_; }

  // The folder Relative below the archive's folder ("2024/XX/DM07/HHZ.D"),
  // made with its missing parents. When a name on the way is a symbolic
  // link, the handle is empty and Problem tells which ("2024/XX/DM07 is a
  // symbolic link"). Raises StreamCreateError naming the folder that cannot
  // be made or opened. Made tells whether this call made the folder itself
  // (then it was empty).
  FolderHandle Open(const std::string& Relative, std::string& Problem, bool& Made);

  // The folder Relative below the archive's folder as it is: an empty
  // handle where it is missing, cannot be opened, or a name on the way is
  // a symbolic link. Makes nothing.
  FolderHandle Find(const std::string& Relative);

 private:
  // The archive's folder, made with its parents when missing, kept open.
  int OpenTop();

  std::string Folder_;
  FolderHandle Top_;
};

}  // namespace drumlin
