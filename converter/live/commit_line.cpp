/*
 * Collects the day-file changes of one commit and renders them as one line. The line gives the
 * totals of added, replaced and already-present records, then names up to kDayFilesNamed changed
 * files. Files whose change is Unchanged still count in the totals but are neither named nor
 * counted as day files.
 */
#include "live/commit_line.h"

#include <algorithm>

namespace drumlin {

namespace {

constexpr std::size_t kDayFilesNamed = 3;

std::string Plural(uint64_t Count, const char* One, const char* Many) {
  return std::to_string(Count) + (Count == 1 ? One : Many);
}

}  // namespace

void CommitLine::Add(const std::string& DayFile, const DayFileChange& Change) {
  Changes_.emplace_back(DayFile, Change);
}

std::string CommitLine::Text() const {
  uint64_t Added = 0, Replaced = 0, There = 0;
  std::vector<const std::pair<std::string, DayFileChange>*> Changed;
  for (const auto& Item : Changes_) {
    Added += Item.second.Added;
    Replaced += Item.second.Replaced;
    There += Item.second.AlreadyThere;
    if (Item.second.How != DayFileChange::Kind::Unchanged) Changed.push_back(&Item);
  }
  // Checked after the loop: a commit with entries, none of them changed, still gives a line,
  // counting 0 day files.
  if (Changes_.empty()) return "";
  std::string Line = "Archived " + Plural(Added, " record", " records") + " in " +
                     Plural(Changed.size(), " day file", " day files");
  for (std::size_t I = 0; I < Changed.size() && I < kDayFilesNamed; ++I) {
    const auto& [Name, Change] = *Changed[I];
    Line += (I == 0 ? ": " : ", ") + Name + " +" + std::to_string(Change.Added);
    if (Change.How == DayFileChange::Kind::Created) Line += " new";
    if (Change.How == DayFileChange::Kind::Merged) Line += " merged";
  }
  // With five changed files, three are named and " and 2 more" follows.
  if (Changed.size() > kDayFilesNamed)
    Line += " and " + Plural(Changed.size() - kDayFilesNamed, " more", " more");
  if (Replaced > 0)
    Line += "; in place of " + Plural(Replaced, " shorter record", " shorter records");
  if (There > 0) Line += "; " + std::to_string(There) + " already there";
  return Line;
}

}  // namespace drumlin
