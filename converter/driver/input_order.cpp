#include "driver/input_order.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <utility>

#include "blocks/ycf_block.h"

namespace drumlin {

namespace {

// Blocks looked at for a data block: enough to pass over a file's leading
// status blocks, few enough to cost nothing beside the conversion.
constexpr int kBlocksLookedAt = 16;

UsTime FirstBlockStart(const std::string& Path) {
  // Only regular files are opened: opening a FIFO would take its writer's
  // data from the conversion.
  struct stat Info {};
  if (::stat(Path.c_str(), &Info) != 0 || !S_ISREG(Info.st_mode)) return INT64_MAX;
  const int Fd = ::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (Fd < 0) return INT64_MAX;
  UsTime Start = INT64_MAX;
  if (::fstat(Fd, &Info) == 0 && S_ISREG(Info.st_mode)) {
    YcfBlock Blocks[kBlocksLookedAt];
    const ssize_t Got = ::pread(Fd, Blocks, sizeof Blocks, 0);
    for (ssize_t I = 0; Got > 0 && I < Got / static_cast<ssize_t>(kYcfBlockSize); ++I) {
      if (IsUsableDataBlock(Blocks[I])) {
        Start = BlockStart(Blocks[I]);
        break;
      }
    }
  }
  ::close(Fd);
  return Start;
}

}  // namespace

void OrderByRecordingTime(std::vector<CommandLine::Input>& Inputs) {
  std::vector<std::pair<UsTime, std::size_t>> Keys;
  Keys.reserve(Inputs.size());
  for (std::size_t I = 0; I < Inputs.size(); ++I)
    Keys.emplace_back(FirstBlockStart(Inputs[I].Directory + Inputs[I].Name), I);
  std::stable_sort(Keys.begin(), Keys.end(),
                   [](const auto& A, const auto& B) { return A.first < B.first; });
  std::vector<CommandLine::Input> Sorted;
  Sorted.reserve(Inputs.size());
  for (const auto& Key : Keys) Sorted.push_back(std::move(Inputs[Key.second]));
  Inputs = std::move(Sorted);
}

}  // namespace drumlin
