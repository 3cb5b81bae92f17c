// "/done:DIR": inputs whose records are all in the archive move into DIR,
// so that the folders followed stay small. A name that DIR holds already
// is never overwritten: the input takes the first free name of
// NAME.1, NAME.2, ... instead. Across file systems the input is copied,
// put on the disk, given its name in DIR, and only then removed.
#pragma once

#include <string>

namespace drumlin {

class DoneFolder {
 public:
  // Folder: as given; made with its missing parents when the first input
  // moves.
  explicit DoneFolder(std::string Folder);

  // Moves the file Path into the folder. Returns the path it took there,
  // or empty with Why telling the reason when it stays where it is.
  std::string Move(const std::string& Path, std::string& Why);

  // Whether the file Path lies in the folder already.
  bool Holds(const std::string& Path) const;

 private:
  std::string Folder_;  // ending in '/'
};

}  // namespace drumlin
