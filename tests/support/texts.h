// Texts the program shows, as the tests expect them byte for byte.
#pragma once

// The usage text, printed for no arguments, /?, /help and unknown switches.
inline constexpr const char kUsageText[] =
    "Syntax: TWINLST [/N1] [/N2] {<filename>} [/X {<filename>}]\n"
    "        TWINLST /L [<folder>]\n\n"
    "[] means: optional.  {} means: allowed to occur 0 to 16 times.\n\n"
    "<filename>: A file name, as usual under DOS, consisting of a\n"
    "            drive, directory path, name, and extension.\n"
    "            All four components are optional; wildcards (*,?) okay.\n"
    "            Missing components will be treated as if they were a '*'.\n"
    "   /X     : The following filenames are to be eXcluded.\n"
    "   /N1,/N2: Skip Pass #1 (Delete Files) or Pass #2 (Collect Names).\n"
    "   /L     : Show what the carried list holds, and end; nothing is touched.\n"
    "            /L C:\\WORK\\ shows the names it holds in that folder.\n"
    "\nExample: TWINLST *.bak /x A:\n"
    "           ...will delete all *.BAK, except on drive A:\n"
    "\nNote   : NEVER will a file be deleted if it also exists on the other PC!\n";

#include <string>
#include <vector>

// The confirmation at start-up and the prompts of the deletion dialogue.
inline const std::string kPrompt = "\nOkay to begin ? (y=yes, else no): ";
inline const std::string kDelete = "\n\tDelete it ? (y=yes, else no): ";
inline const std::string kMark = "\tMark file as 'Updated' ? (y=yes, else no): ";
inline const std::string kSkip = "\n\tSkip rest of directory ? (y=yes, else no): ";
// Where no trash can take the file a yes was for.
inline const std::string kNoTrash = "\n\tNo trash can take this file: delete it for good ? (y=yes, else no): ";

// The names the deletion dialogue offered in `output`, in the order shown.
inline std::vector<std::string> offered(const std::string& output) {
  std::vector<std::string> names;
  const std::string tail = " <-- DOS reports that this file is...";
  for (size_t at = output.find(tail); at != std::string::npos; at = output.find(tail, at + 1)) {
    size_t begin = output.rfind("\n\t", at);
    names.push_back(output.substr(begin + 2, at - begin - 2));
  }
  return names;
}
