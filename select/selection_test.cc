// The three selection tests over the fixture of selection_cases.h, called
// directly; a full list; and a key waiting as a test begins.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "run/state.h"
#include "select/select.h"
#include "select/selection_cases.h"
#include "tests/support/clean_run.h"
#include "tests/support/seam.h"

namespace {

class Selection : public CleanRun {};

// ---------------------------------------------------------------- the cases

TEST_F(Selection, CasesCalledDirectly) {
  for (const SelectionCase& c : selection_cases()) {
    SCOPED_TRACE(c.name);
    load_selection(c);
    for (char d : std::string("ACD")) {
      EXPECT_EQ(drive_selected(d), std::strchr(c.drives, d) ? 1 : 0) << "drive " << d;
    }
    for (const FixtureName& dir : FIXTURE_DIRS) {
      const bool dir_in = c.dir(dir.dos);
      EXPECT_EQ(directory_selected(dir.dos, dir.host), dir_in ? 1 : 0) << dir.dos;
      for (const FixtureName& name : FIXTURE_FILES) {
        EXPECT_EQ(file_selected(dir.dos, name.dos, dir.host, name.host), dir_in && c.file(dir.dos, name.dos) ? 1 : 0)
            << dir.dos << name.dos;
      }
    }
  }
}

// ---------------------------------------------------------------- host names

// Either name of a directory or a file takes part in every test, over this
// run's lists and over carried ones; a host name takes in nothing that its
// pattern does not say.
TEST_F(Selection, HostPathsAndHostNamesAreMatchedToo) {
  struct HostCase {
    const char* name;  // what the case shows
    Entry include;
    std::vector<Entry> exclude;
    const char* path;       // DOS path
    const char* host_path;  // its host path, or nullptr
    const char* file;       // DOS name
    const char* host_name;  // its host name, or nullptr
    int dir;                // directory_selected
    int file_in;            // file_selected
  };
  const HostCase cases[] = {
      {"ExcludedByHostPath", {"?:*\\", "*.*"}, {{"C:\\DOWNLOADS\\", "*.*"}}, "C:\\DDO41G7R\\", "C:\\Downloads\\",
       "S2JVEVIR.DEB", "setup-tool-2.4.deb", 0, 0},
      {"FileExcludedByHostNames", {"?:*\\", "*.*"}, {{"C:\\DOWNLOADS\\", "*.DEB"}}, "C:\\DDO41G7R\\",
       "C:\\Downloads\\", "S2JVEVIR.DEB", "setup-tool-2.4.deb", 1, 0},
      {"IncludedByHostName", {"?:*\\", "*.DOCX"}, {}, "C:\\", nullptr, "RRDA4BU8.DOC", "report.docx", 1, 1},
      {"IncludedByHostPath", {"C:\\DOCUMENTS\\", "*.*"}, {}, "C:\\DH33AT8G\\", "C:\\Documents\\", "NOTES.TXT",
       nullptr, 1, 1},
      {"NoHostFormsNoMatch", {"C:\\DOCUMENTS\\", "*.DOCX"}, {}, "C:\\DH33AT8G\\", nullptr, "RRDA4BU8.DOC",
       nullptr, 0, 0},
      {"QuestionMarkIsOneCharacter", {"?:*\\", "A??B.TXT"}, {}, "C:\\", nullptr, "A1234567.TXT",
       "a\xC3\xA9" "b.txt", 1, 0},
  };
  for (const HostCase& c : cases) {
    SCOPED_TRACE(c.name);
    const SelectionCase selection{c.name, {c.include}, c.exclude, "", nullptr, nullptr};
    load_selection(selection);
    EXPECT_EQ(directory_selected(c.path, c.host_path), c.dir);
    EXPECT_EQ(file_selected(c.path, c.file, c.host_path, c.host_name), c.dir && c.file_in);
    load_selection(selection, state.carried);
    std::memset(&state.selection, 0, sizeof state.selection);  // the carried selection alone decides
    EXPECT_EQ(directory_selected_by(state.carried, c.path, c.host_path), c.dir);
    EXPECT_EQ(file_selected_by(state.carried, c.path, c.file, c.host_path, c.host_name), c.dir && c.file_in);
  }
}

// ---------------------------------------------------------------- full lists

// With all 65 slots in use and no empty slot to end them, each list ends at
// its last slot, and the entry there still counts.
TEST_F(Selection, FullListEndsAtItsLastSlot) {
  PatternList& include = state.selection.include;
  PatternList& exclude = state.selection.exclude;
  for (int i = 0; i < LIST_SLOTS; ++i) {
    std::strcpy(include.dirs[i], "X:\\NOWHERE\\");
    std::strcpy(include.files[i], "*.*");
    std::strcpy(exclude.dirs[i], "Y:\\NOWHERE\\");
    std::strcpy(exclude.files[i], "*.*");
  }
  std::strcpy(include.dirs[LIST_SLOTS - 1], "C:\\");
  std::strcpy(exclude.dirs[LIST_SLOTS - 1], "C:*\\");
  std::strcpy(exclude.files[LIST_SLOTS - 1], "*.BAK");
  EXPECT_EQ(drive_selected('C'), 1);
  EXPECT_EQ(drive_selected('D'), 0);
  EXPECT_EQ(directory_selected("C:\\"), 1);
  EXPECT_EQ(file_selected("C:\\", "X.TXT"), 1);
  EXPECT_EQ(file_selected("C:\\", "X.BAK"), 0);
}

// ---------------------------------------------------------------- keys

TEST_F(Selection, WaitingKeyIsDroppedAndEscEnds) {
  load_selection(selection_cases()[0]);
  Seam seam;
  seam.type("x");
  EXPECT_EQ(drive_selected('C'), 1);
  EXPECT_EQ(seam.keys_left(), 0u);
  seam.type("q");
  EXPECT_EQ(directory_selected("C:\\DOS\\"), 1);
  seam.type("q");
  EXPECT_EQ(file_selected("C:\\DOS\\", "X.BAK"), 1);
  EXPECT_EQ(seam.keys_left(), 0u);

  using Test = int (*)();
  const Test tests[] = {
      [] { return drive_selected('C'); },
      [] { return directory_selected("C:\\DOS\\"); },
      [] { return file_selected("C:\\DOS\\", "X.BAK"); },
  };
  for (Test test : tests) {
    seam.take_output();
    seam.type("\x1b");
    EXPECT_EQ(exit_code_of([test] { test(); }), 1);
    EXPECT_EQ(seam.output(), "\nESC key pressed --> Cancelled.\n");
  }
}

}  // namespace
