/*
 * Chooses the index an archive run keeps and reports why it cannot be kept. ChooseArchiveIndex
 * opens it once at the start of the run; IndexProblem can be asked at any time after that, and it
 * finds a problem only in an index that ChooseArchiveIndex built.
 */
#include "driver/archive_index_choice.h"

#include <iostream>

#include "driver/switches.h"
#ifdef DRUMLIN_WITH_INDEX
#include "index/index_keeper.h"
#endif

namespace drumlin {

std::unique_ptr<ArchiveIndex> ChooseArchiveIndex(const std::string& Folder) {
  const std::string Where = SwitchValue(kIndexSwitch, Folder);
  // The switch's value defaults to the archive folder itself.
  if (Where == "none") return nullptr;
#ifdef DRUMLIN_WITH_INDEX
  auto Keeper = std::make_unique<tsindex::IndexKeeper>(Folder, Where);
  // A keeper that reports a problem is still returned, so IndexProblem can report it again at the
  // end of the run.
  if (!Keeper->Problem().empty())
    std::cerr << "DRUMLIN: " << Keeper->Problem() << "; the archive's index is not kept\n";
  return Keeper;
#else
  std::cerr << "DRUMLIN: this DRUMLIN was built without the time series index; " << Where
            << " is not kept\n";
  return nullptr;
#endif
}

std::string IndexProblem(const ArchiveIndex* Index) {
#ifdef DRUMLIN_WITH_INDEX
  // Any index that is no IndexKeeper reports no problem.
  if (const auto* Keeper = dynamic_cast<const tsindex::IndexKeeper*>(Index))
    return Keeper->Problem();
#else
  (void)Index;
#endif
  return "";
}

}  // namespace drumlin
