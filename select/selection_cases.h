// Test fixture shared by the selection tests and the walk tests: the
// selections over drives A, C and D, the directories of FIXTURE_DIRS and the
// files of FIXTURE_FILES in each, with what each selection lets through.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "run/state.h"

// ---------------------------------------------------------------- fixture

// A directory or a file of the fixture by its two names: the DOS form, as
// the walk shows it, and the host form, where it differs (the name the
// folder or file has on the host; the host path of a directory).
struct FixtureName {
  const char* dos;   // "C:\F1R253M2\", "_RT1FVV3.JPG"
  const char* host;  // "C:\Fotos Müller\", "Übersicht.jpg"; nullptr: the DOS form is the host form too
};

// The host form of `n`.
inline const char* host_form(const FixtureName& n) { return n.host != nullptr ? n.host : n.dos; }

// The DOS forms of two host names beyond ASCII, by the name rule.
inline constexpr char FOTOS_DIR[] = "C:\\F1R253M2\\";  // "Fotos Müller"
inline constexpr char OVERVIEW_FILE[] = "_RT1FVV3.JPG";   // "Übersicht.jpg"

// Every directory of the fixture, in the order a walk visits them.
inline const FixtureName FIXTURE_DIRS[] = {
    {"A:\\", nullptr},
    {"C:\\", nullptr},
    {"C:\\DOS\\", nullptr},
    {"C:\\DOS\\SUB\\", nullptr},
    {FOTOS_DIR, "C:\\Fotos M\xC3\xBCller\\"},
    {"C:\\TEMP\\", nullptr},
    {"C:\\TEMP\\SUB\\", nullptr},
    {"D:\\", nullptr},
};

// The files of every directory, in the order the directory search gives them.
inline const FixtureName FIXTURE_FILES[] = {
    {"README", nullptr}, {"X.BAK", nullptr}, {"X.COM", nullptr}, {"X.TXT", nullptr},
    {OVERVIEW_FILE, "\xC3\x9C" "bersicht.jpg"},
};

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
inline bool fotos_only(const std::string& d) { return d == FOTOS_DIR; }
inline bool every_file(const std::string&, const std::string&) { return true; }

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
      // Host names beyond ASCII, typed in UTF-8 as the host shows them:
      // their letters in either case (Unicode case folding), in either
      // normal form, none of them taken for another letter.
      {"IncludeFolderByItsHostPath", {{"C:\\FOTOS M\xC3\xBCLLER\\", "*.*"}}, {}, "C", fotos_only, every_file},
      {"IncludeFolderByCapitalUmlaut", {{"C:\\FOTOS M\xC3\x9CLLER\\", "*.*"}}, {}, "C", fotos_only, every_file},
      {"IncludeFolderTypedInNfd", {{"C:\\FOTOS MU\xCC\x88LLER\\", "*.*"}}, {}, "C", fotos_only, every_file},
      {"NoAccentIsDropped", {{"C:\\FOTOS MULLER\\", "*.*"}}, {}, "C",
       [](const std::string&) { return false; }, every_file},
      {"IncludeFileByItsHostName", {{"?:*\\", "\xC3\xBC" "BERSICHT.*"}}, {}, "ACD",
       [](const std::string&) { return true; },
       [](const std::string&, const std::string& f) { return f == OVERVIEW_FILE; }},
      {"ExcludeFolderByItsHostPath", {{"?:*\\", "*.*"}}, {{"C:\\FOTOS M\xC3\x9CLLER\\", "*.*"}}, "ACD",
       [](const std::string& d) { return !fotos_only(d); }, every_file},
  };
  return cases;
}
