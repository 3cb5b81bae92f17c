#include "msd_serve/index_sections.h"

namespace viewer {

IndexAnswer ReadIndexSections(const std::string& Index, const std::vector<Selection>&) {
  IndexAnswer Answer;
  Answer.Problem = Index + ": the index library is not there yet";
  return Answer;
}

}  // namespace viewer
