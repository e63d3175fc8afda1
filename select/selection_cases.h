// Test fixture shared by the selection tests and the walk tests: ten
// selections over drives A, C and D, the directories of FIXTURE_DIRS and the
// files of FIXTURE_FILES in each, with what each selection lets through.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "run/state.h"

// ---------------------------------------------------------------- fixture

// Every directory of the fixture, in the order a walk visits them.
inline const char* const FIXTURE_DIRS[] = {
    "A:\\", "C:\\", "C:\\DOS\\", "C:\\DOS\\SUB\\", "C:\\TEMP\\", "C:\\TEMP\\SUB\\", "D:\\",
};

// The files of every directory, in the order the directory search gives them.
inline const char* const FIXTURE_FILES[] = {"README", "X.BAK", "X.COM", "X.TXT"};

// One entry of a selection list as the command line builds it.
struct Entry {
  const char* dir;   // directory pattern
  const char* file;  // file pattern
};

// A selection and what it lets through.
struct SelectionCase {
  const char* name;                              // what the case shows
  std::vector<Entry> include;                    // include list
  std::vector<Entry> exclude;                    // exclude list
  const char* drives;                            // letters drive_selected lets through
  bool (*dir)(const std::string& path);          // directory_selected
  bool (*file)(const std::string& path, const std::string& name);  // file_selected, within selected directories
};

// Fills `list` with `entries`, the slots behind them empty.
inline void load_list(PatternList& list, const std::vector<Entry>& entries) {
  std::memset(&list, 0, sizeof list);
  for (size_t i = 0; i < entries.size(); ++i) {
    std::strcpy(list.dirs[i], entries[i].dir);
    std::strcpy(list.files[i], entries[i].file);
  }
}

// Fills `selection`, this run's when not told, with the case's entries.
inline void load_selection(const SelectionCase& c, Selection& selection = state.selection) {
  load_list(selection.include, c.include);
  load_list(selection.exclude, c.exclude);
}

// ---------------------------------------------------------------- the cases

inline bool not_drive_a(const std::string& d) { return d[0] != 'A'; }
inline bool below_c_root(const std::string& d) { return d[0] == 'C' && d.size() > 3; }

inline const std::vector<SelectionCase>& selection_cases() {
  static const std::vector<SelectionCase> cases = {
      {"ExcludeDriveA", {{"?:*\\", "*.*"}}, {{"A:*\\", "*.*"}}, "CD",
       not_drive_a, [](const std::string&, const std::string&) { return true; }},
      {"IncludeBakExcludeDriveA", {{"?:*\\", "*.BAK"}}, {{"A:*\\", "*.*"}}, "CD",
       not_drive_a, [](const std::string&, const std::string& f) { return f == "X.BAK"; }},
      {"IncludeOneDirectory", {{"C:\\DOS\\", "*.*"}}, {}, "C",
       [](const std::string& d) { return d == "C:\\DOS\\"; },
       [](const std::string&, const std::string&) { return true; }},
      {"ExcludeEveryDrive", {{"?:*\\", "*.*"}}, {{"?:*\\", "*.*"}}, "",
       [](const std::string&) { return false; },
       [](const std::string&, const std::string&) { return false; }},
      {"ExcludeEveryDriveByStar", {{"?:*\\", "*.*"}}, {{"*:*\\", "*.*"}}, "",
       [](const std::string&) { return false; },
       [](const std::string&, const std::string&) { return false; }},
      {"ExcludeOneDirectory", {{"?:*\\", "*.*"}}, {{"C:\\TEMP\\", "*.*"}}, "ACD",
       [](const std::string& d) { return d != "C:\\TEMP\\"; },
       [](const std::string&, const std::string&) { return true; }},
      {"ExcludeBakOfOneDirectory", {{"?:*\\", "*.*"}}, {{"C:\\TEMP\\", "*.BAK"}}, "ACD",
       [](const std::string&) { return true; },
       [](const std::string& d, const std::string& f) { return d != "C:\\TEMP\\" || f != "X.BAK"; }},
      {"ExcludeBakOfDriveC", {{"?:*\\", "*.*"}}, {{"C:*\\", "*.BAK"}}, "ACD",
       [](const std::string&) { return true; },
       [](const std::string& d, const std::string& f) { return d[0] != 'C' || f != "X.BAK"; }},
      {"ExcludeBelowRootOfC", {{"?:*\\", "*.*"}}, {{"C:\\*\\", "*.*"}}, "ACD",
       [](const std::string& d) { return !below_c_root(d); },
       [](const std::string&, const std::string&) { return true; }},
      {"TwoIncludesOneExclude", {{"C:\\DOS\\", "*.*"}, {"D:\\", "*.TXT"}}, {{"C:\\DOS\\", "*.COM"}}, "CD",
       [](const std::string& d) { return d == "C:\\DOS\\" || d == "D:\\"; },
       [](const std::string& d, const std::string& f) {
         return d == "D:\\" ? f == "X.TXT" : f != "X.COM";
       }},
  };
  return cases;
}
