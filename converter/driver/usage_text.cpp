/*
 * Builds the three texts the program prints. Banner is one line. UsageText is the banner followed
 * by the original usage description. HelpText is the usage text followed by the switches and rules
 * that the usage text leaves out. Each text is built on the one before it, so the usage text
 * always opens the help text exactly, and the banner always opens both.
 */
#include "driver/usage_text.h"

namespace drumlin {

// This line alone is what "--version" prints, with a newline added. The program's tests expect it
// to start with "DRUMLIN" and end with "v1.7".
std::string Banner() { return "DRUMLIN - YCF to miniSEED converter v1.7"; }

// The program's tests compare this body character for character, column spacing included, so any
// edit here changes what they expect.
std::string UsageText() {
  return Banner() +
         "\n"
         "\n"
         "Usage: DRUMLIN filespec [/o:output_dir] [/net:nn] [/sys] [/i:inifile]\n"
         "\n"
         "  where 'filespec'   must be the first parameter.\n"
         "                     specifies a YCF file or files to convert.\n"
         "                     Wildcards are supported\n"
         "        'output_dir' specifies a directory for converted files.\n"
         "                     if not specified, the directory of the input file is used\n"
         "        'nn'         specifies a two-digit network code\n"
         "                     to be included in the miniSEED header\n"
         "        '/sys'       Specifies that the YCF System ID field is used in the\n"
         "                     MiniSeed Station-ID field instead of the serial number\n"
         "        'inifile'    is a text file where additional miniSEED-specific\n"
         "                     parameters are stored (optional)\n";
}

std::string HelpText() {
  // Help output must begin with the usage text unchanged. The tests look for the "'/streams'",
  // "'/sds:dir'" and "Exit status" entries in what follows it.
  return UsageText() +
         "\n"
         "        '/streams'   converts every stream of a file (the components of a\n"
         "                     three-component digitiser) in runs of its own\n"
         "        '/sds:dir'   puts every record into the SDS archive below dir, in\n"
         "                     the day file of its stream and day, instead of a file\n"
         "                     per input (not with /o:), keeping its time series\n"
         "                     index dir/timeseries.sqlite up to date\n"
         "        '/index:where' with /sds:, keeps the archive's index in the\n"
         "                     PostgreSQL database where=postgresql://... instead,\n"
         "                     or in none with /index:none\n"
         "        '/steim2'    writes Steim-2 records (encoding 11) instead of Steim-1:\n"
         "                     smaller files for quiet stations; a record holding a\n"
         "                     difference beyond 30 bits is written in Steim-1\n"
         "\n"
         "  Further file names after the first are converted too, in their order\n"
         "  (with /sds:, in the order of their first block's time), so an unquoted\n"
         "  DRUMLIN *.YCF converts every file the shell names. A later\n"
         "  parameter that is neither a file nor a switch stops DRUMLIN before it\n"
         "  converts anything.\n"
         "  Exit status: 0 the batch ran to its end (problems of inputs are reported\n"
         "  on standard output), 1 an output could not be written or the archive's\n"
         "  index could not be kept, 2 a usage error.\n"
         "  See man DRUMLIN.\n";
}

}  // namespace drumlin
