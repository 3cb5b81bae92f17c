// The day files a viewer reads for a window of an SDS archive, taken from the
// archive's time series index where it is there and up to date for the day
// files of the window: only the day files whose rows reach into the window
// are read, each from the byte its time index gives for the window's start
// (no binary search). Where the index is missing the day files are found
// as viewer::ChooseFiles finds them; where it is there but out of date for
// some of them (or cannot be read), the same, with one note on standard
// error saying so.
#pragma once

#include <string>
#include <vector>

#include "common/data_choice.h"
#include "index/index_reader.h"

namespace tsindex {

// The files of Choice; Program names the notes ("msd_cut: note: ...").
viewer::FilesToRead ChooseFilesWithIndex(const viewer::DataChoice& Choice, const char* Program);

// The day files (names relative to Archive) of Relative whose size or
// modification time differ from what the index says of them, or that it
// does not know. With Relative empty, of the whole archive as its writers
// keep it, without looking at every day file: the day files found by
// listing the folders against those the index knows (one that is new or
// gone), and the day files left pending by a run, each looked at. At most
// Enough are gathered.
std::vector<std::string> StaleFiles(IndexReader& Reader, const std::string& Archive,
                                    const std::vector<std::string>& Relative,
                                    std::size_t Enough = 3);

// The name below Archive of a day file that viewer::FindDayFiles found
// (Archive + "/" + its name).
std::string Relative(const std::string& Archive, const std::string& Path);

// The note of a viewer that reads the day files because the index of
// Archive is out of date for Stale.
std::string StaleNote(const char* Program, const std::string& Archive,
                      const std::vector<std::string>& Stale);

}  // namespace tsindex
