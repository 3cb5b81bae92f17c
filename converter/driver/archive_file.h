// Conversion of YCF files into an SDS archive ("/sds:"): the records the
// conversion makes go to the day files of their streams and days instead
// of a file of their own, staged while the run converts and put into the
// day files at its end.
#pragma once

#include <string>

#include "archive/sds_archive.h"

namespace drumlin {

// Converts the file InputName into Archive's staging and reports, after the
// conversion, the streams that cannot be archived and one line with the
// records staged, the day files they are for and the records the archive
// keeps already. Problems with the input are reported and skipped; a
// record that cannot be staged raises an exception, no day file changed.
void ArchiveFile(const std::string& InputName, SdsArchive& Archive);

// The lines for an input converted into the archive: the streams that
// cannot be archived, and the records staged.
void TellStaged(const std::string& InputName, const InputReport& Report);
// The line for one stream of an input that is not archived, and why.
void TellRefused(const std::string& InputName, const InputReport::Refusal& Refused);

// The warning for the places where the run's records overlap their
// neighbours in the day file Name; nothing where they do not.
void TellOverlaps(const std::string& Name, const DayFileChange& Change);

// The lines that tell what the run did to the day file Name, once it is done.
void TellDayFile(const std::string& Name, const DayFileChange& Change);

}  // namespace drumlin
