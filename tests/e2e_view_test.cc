// /L on a list a real run saved: its counts, its stamp, its selection and
// the folders it left out, the names of one folder, and nothing touched;
// and the save's word on standard error when the list fills more than 80%
// of its room.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/clean_run.h"
#include "tests/support/pty.h"

namespace {

using e2e::Outcome;

class View : public CleanRun {
 protected:
  void SetUp() override {
    CleanRun::SetUp();
    program_ = sb_.program("media/twinlst");
    pc_ = sb_.dir("pc/c");
  }

  Outcome run(std::vector<std::string> args, const std::string& input = "") const {
    return e2e::run_pipe(e2e::drive_c(program_, pc_, std::move(args)), input);
  }

  // The program file's last write as /L shows it (the run's TZ is UTC).
  std::string stamp() const {
    struct stat st;
    EXPECT_EQ(stat(program_.c_str(), &st), 0);
    struct tm when;
    gmtime_r(&st.st_mtime, &when);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", when.tm_year + 1900, when.tm_mon + 1,
                  when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec / 2 * 2);  // DOS keeps even seconds
    return text;
  }

  // The bytes used and the room of /L's Room line, as it writes them
  // ("45,123", "55,000"); empty when `output` has none.
  static std::pair<std::string, std::string> room_line(const std::string& output) {
    const size_t line = output.find("\n  Room:       ");
    if (line == std::string::npos) return {};
    const size_t of = output.find(" of ", line), bytes = output.find(" bytes used", line);
    if (of == std::string::npos || bytes == std::string::npos) return {};
    return {output.substr(line + 15, of - line - 15), output.substr(of + 4, bytes - of - 4)};
  }

  // A number as /L writes it, its commas left out; -1 for none.
  static long number(const std::string& text) {
    std::string digits;
    for (char c : text)
      if (c != ',') digits += c;
    return digits.empty() ? -1 : std::stol(digits);
  }

  // The 8.3 name of file `n` of a large tree, F0000000.TXT on.
  static std::string name(long n) {
    std::string text = std::to_string(n);
    text.insert(0, 8 - text.size(), '0');
    text[0] = 'F';
    return text + ".TXT";
  }

  e2e::Sandbox sb_;
  std::string program_, pc_;
};

// A list saved by a real pass 2, with a folder it left out (two folders
// whose names differ in letter case alone), read back by /L: nothing in
// the sandbox changes, the program file byte for byte.
TEST_F(View, ShowsTheCountsOfASavedListTouchingNothing) {
  sb_.file("pc/c/README.TXT", "r");
  sb_.file("pc/c/WORK/PLAN.TXT", "p");
  sb_.file("pc/c/WORK/OLD.DOC", "o");
  sb_.file("pc/c/Docs/A.TXT", "a");
  sb_.file("pc/c/DOCS/B.TXT", "b");
  Outcome o = run({"C:", "/x", "*.BAK"}, "y");
  ASSERT_EQ(o.exit_code, 0) << o.output;
  const std::string image = e2e::read_file(program_);
  const std::vector<std::string> before = e2e::snapshot(sb_.root());
  const std::string when = stamp();

  o = run({"/L"});
  ASSERT_EQ(o.exit_code, 0) << o.output;
  EXPECT_NE(o.output.find("\nThe list in " + program_ + ":\n"
                          "  Saved on:   Linux\n"
                          "  Saved at:   " + when + " (the file's last write)\n"),
            std::string::npos)
      << o.output;
  EXPECT_NE(o.output.find("\n  Holds:      2 folders, 3 files\n  Room:       "), std::string::npos) << o.output;
  EXPECT_NE(o.output.find("\nFiles included when it was saved:\n\tC:*\\*.*"
                          "\nFiles EXcluded when it was saved:\n\t?:*\\*.BAK"
                          "\nFolders left out:\n\tC:\\DOCS\\ (case twins)\n"),
            std::string::npos)
      << o.output;
  EXPECT_EQ(o.output.find("Okay to begin"), std::string::npos);
  EXPECT_EQ(e2e::read_file(program_), image);
  EXPECT_EQ(e2e::snapshot(sb_.root()), before);
  EXPECT_EQ(stamp(), when);
}

// /L with a folder: its names, as the list holds them; the list of a
// program file as built says it is empty.
TEST_F(View, ShowsTheNamesOfAFolder) {
  Outcome o = run({"/L"});
  ASSERT_EQ(o.exit_code, 0) << o.output;
  EXPECT_NE(o.output.find("  Holds:      no folder and no file (the list is empty)\n"), std::string::npos)
      << o.output;
  sb_.file("pc/c/README.TXT", "r");
  sb_.file("pc/c/WORK/PLAN.TXT", "p");
  sb_.file("pc/c/WORK/OLD.DOC", "o");
  ASSERT_EQ(run({"C:"}, "y").exit_code, 0);
  const std::string image = e2e::read_file(program_);
  o = run({"/L", "C:\\WORK\\"});
  ASSERT_EQ(o.exit_code, 0) << o.output;
  EXPECT_NE(o.output.find("\nThe names of the list in C:\\WORK\\*.*:\n"
                          "C:\\WORK\\\n\tOLD.DOC\n\tPLAN.TXT\n2 files in 1 folder.\n"),
            std::string::npos)
      << o.output;
  o = run({"/L", "C:\\WORK\\", "/N2"});
  EXPECT_EQ(o.exit_code, 1);
  EXPECT_NE(o.output.find("Syntax: TWINLST"), std::string::npos) << o.output;
  EXPECT_EQ(e2e::read_file(program_), image);
}

// The save's word on the room: when the list fills more than 80% of the
// room /L names, the line after done. names its bytes and the room's;
// with a sixth of the files gone, nothing.  A room that no test's tree
// fills (the list memory's 32 MiB, once the save stores that much) shows
// the other side: a tree that fills 82% of the list area is far below it.
TEST_F(View, TellsAListThatFillsMoreThan80PercentOfItsRoom) {
  const std::string shown_room = room_line(run({"/L"}).output).second;
  const long bytes = number(shown_room);
  ASSERT_GE(bytes, 55000);
  const bool fillable = bytes <= 1000000;
  const long files = (fillable ? bytes : 55000) * 82 / 100 / 13;  // 13 bytes a file record
  for (long n = 0; n < files; n++) sb_.file("pc/c/" + name(n));
  for (const bool fewer : {false, true}) {
    if (fewer) {
      for (long n = 0; n < files / 6; n++) ASSERT_EQ(std::remove((pc_ + "/" + name(n)).c_str()), 0);
    }
    const Outcome o = run({"C:", "/N1"}, "y");
    ASSERT_EQ(o.exit_code, 0) << o.output;
    const size_t done = o.output.find("done.\n");
    ASSERT_NE(done, std::string::npos) << o.output;
    if (fewer || !fillable) {
      EXPECT_EQ(o.output.substr(done), "done.\n") << fewer;
      continue;
    }
    const std::pair<std::string, std::string> shown = room_line(run({"/L"}).output);
    EXPECT_GT(number(shown.first) * 100 / bytes, 80);
    const std::string told = o.output.substr(done + 6);
    EXPECT_EQ(told.substr(0, 24), "twinlst: the list fills ") << told;
    EXPECT_NE(told.find("% of its room (" + shown.first + " of " + shown.second + " bytes): about "),
              std::string::npos)
        << told;
    EXPECT_EQ(told.substr(told.size() - 16), " more files fit\n") << told;
  }
}

}  // namespace
