// Program files that are not what a save writes: a changed byte in front of
// the list area, and list areas crafted by hand.  A clear message or a clean
// run, never a crash, and never a change the user did not confirm.  A save
// bound to fail stops the run before pass 1, and one program file serves
// one run at a time.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "namelist/namelist.h"
#include "tests/support/clean_run.h"
#include "tests/support/pty.h"
#include "tests/support/texts.h"
#include "walk/walk.h"

namespace {

using e2e::Outcome;
using e2e::Session;

constexpr size_t kArea = LIST_AREA_SIZE;  // the list area in the program file, marker included

class ProgramFile : public CleanRun {
 protected:
  void SetUp() override {
    CleanRun::SetUp();
    program_ = sb_.program();
    image_ = e2e::read_file(program_);
    marker_ = image_.find("*NAMES");
    ASSERT_NE(marker_, std::string::npos);
    ASSERT_GE(image_.size(), marker_ + kArea);
    tree_ = sb_.dir("pc/c");
    sb_.file("pc/c/README.TXT", "r");
    sb_.file("pc/c/WORK/PLAN.TXT", "p");
  }

  // The program file with the area's bytes after the marker replaced.
  void craft_area(const std::string& stream) {
    std::string image = image_;
    std::string bytes = stream.substr(0, kArea - LIST_MARKER_LENGTH);
    bytes.resize(kArea - LIST_MARKER_LENGTH, '\0');
    image.replace(marker_ + LIST_MARKER_LENGTH, kArea - LIST_MARKER_LENGTH, bytes);
    e2e::write_file(program_, image);
  }

  e2e::Sandbox sb_;
  std::string program_, image_, tree_;
  size_t marker_ = 0;
};

// A save bound to fail is found right after the confirmation: the run ends
// with 2 before pass 1 could delete what the other PC would never hear of.
// The other PC's list lacks OLD.TXT, which every answer y would delete.
TEST_F(ProgramFile, ASaveBoundToFailStopsTheRunBeforePass1) {
  sb_.file("pc/c/OLD.TXT", "o");
  craft_area("dC:\\fREADME.TXTdC:\\WORK\\fPLAN.TXT");
  const std::string carried = e2e::read_file(program_);
  const std::string press_esc = "\n\n--Press ESC at any time to abort--\n";
  struct Row {
    const char* what;
    std::function<std::string()> spoil;  // spoils the program file; the message expected
  };
  const std::vector<Row> rows = {
      // A byte of the ELF header's padding, which the loader ignores, is
      // covered by the check value.
      {"a changed byte before the marker",
       [&] {
         std::string changed = carried;
         changed[9] = static_cast<char>(changed[9] ^ 0x5a);
         e2e::write_file(program_, changed);
         return std::string("\n\n\tCHECKSUM ERROR (");
       }},
      // Behind the area lie the symbols, a part no loader reads: covered
      // too, as the DOS program's code and texts lie there.
      {"a changed byte behind the area",
       [&] {
         std::string changed = carried;
         const size_t at = changed.rfind("store_record");
         EXPECT_GT(at, changed.find("*NAMES") + LIST_AREA_SIZE);
         changed[at] = static_cast<char>(changed[at] ^ 0x20);
         e2e::write_file(program_, changed);
         return std::string("\n\n\tCHECKSUM ERROR (");
       }},
      {"a read-only program file",
       [&] {
         e2e::set_owner_writable(program_, false);
         return "\nCannot save the list: the program file " + program_ + " cannot be replaced";
       }},
  };
  const std::vector<std::string> before = e2e::snapshot(tree_);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    e2e::write_file(program_, carried);
    e2e::set_owner_writable(program_, true);
    std::string message = row.spoil();
    const std::string spoiled = e2e::read_file(program_);
    Outcome o = e2e::run_pipe(e2e::drive_c(program_, tree_, {"C:"}), "yyyyyy");
    EXPECT_EQ(o.exit_code, 2) << o.output;
    EXPECT_NE(o.output.find(kPrompt + "y" + press_esc + message), std::string::npos) << o.output;
    EXPECT_EQ(o.output.find("Pass 1"), std::string::npos) << o.output;
    EXPECT_EQ(e2e::snapshot(tree_), before);
    EXPECT_EQ(e2e::read_file(program_), spoiled);
    EXPECT_FALSE(e2e::exists(program_ + ".TMP"));
  }
  e2e::set_owner_writable(program_, true);
}

// A second run of a program file that a run holds at its confirmation says
// so and ends with 2 before its own confirmation, touching nothing; the
// first run then saves as ever.
TEST_F(ProgramFile, OneRunAtATime) {
  sb_.file("pc/c/OLD.TXT", "o");
  craft_area("dC:\\fREADME.TXTdC:\\WORK\\fPLAN.TXT");
  const std::string carried = e2e::read_file(program_);
  const std::vector<std::string> before = e2e::snapshot(tree_);
  Session first(e2e::drive_c(program_, tree_, {"C:"}), Session::kPty);
  ASSERT_TRUE(first.wait_for(kPrompt)) << first.output();

  Outcome second = e2e::run_pipe(e2e::drive_c(program_, tree_, {"C:"}), "yyyyyy");
  EXPECT_EQ(second.exit_code, 2) << second.output;
  EXPECT_NE(second.output.find("\nThe program file " + program_ + " is in use by another run. Cancelled.\n"),
            std::string::npos)
      << second.output;
  EXPECT_EQ(second.output.find(kPrompt), std::string::npos) << second.output;
  EXPECT_EQ(e2e::snapshot(tree_), before);
  EXPECT_EQ(e2e::read_file(program_), carried);
  EXPECT_FALSE(e2e::exists(program_ + ".TMP"));

  first.send("y");
  ASSERT_TRUE(first.answer(kDelete, "n")) << first.output();
  Outcome o = first.finish();
  EXPECT_EQ(o.exit_code, 0) << o.output;
  EXPECT_NE(o.output.find("File list being saved, please wait...done.\n"), std::string::npos) << o.output;
  EXPECT_EQ(e2e::saved_texts(e2e::read_file(program_)),
            (std::vector<std::string>{"dC:\\", "fOLD.TXT", "fREADME.TXT", "dC:\\WORK\\", "fPLAN.TXT"}));
}

// Two program files of one folder share a temporary copy's name
// (`twinlst` and `twinlst.exe`: both twinlst.TMP): while a run of either
// waits at its confirmation, a run of the other says so, not that its own
// program file is in use, and ends with 2, touching nothing.
TEST_F(ProgramFile, ProgramFilesSharingATemporaryNameDoNotRunSideBySide) {
  const std::string exe = sb_.program("media/twinlst.exe");
  const std::string temporary = sb_.path("media/twinlst.TMP");
  const std::vector<std::string> before = e2e::snapshot(tree_);
  for (const auto& [first_file, second_file] : {std::pair{program_, exe}, std::pair{exe, program_}}) {
    SCOPED_TRACE(second_file);
    Session first(e2e::drive_c(first_file, tree_, {"C:"}), Session::kPty);
    ASSERT_TRUE(first.wait_for(kPrompt)) << first.output();
    Outcome second = e2e::run_pipe(e2e::drive_c(second_file, tree_, {"C:"}), "yyyyyy");
    EXPECT_EQ(second.exit_code, 2) << second.output;
    EXPECT_NE(second.output.find("\nThe temporary file " + temporary +
                                 " is in use by the run of another program file. Cancelled.\n"),
              std::string::npos)
        << second.output;
    EXPECT_EQ(second.output.find(kPrompt), std::string::npos) << second.output;
    first.send("n");
    EXPECT_EQ(first.finish().exit_code, 1);
  }
  EXPECT_EQ(e2e::snapshot(tree_), before);
  EXPECT_FALSE(e2e::exists(temporary));
}

// What only shows a text needs no hold on the program file: the usage
// text, the version and a refused argument come while another run holds
// it; a run that would go on is still turned away.
TEST_F(ProgramFile, TextsAreNotHeldUpByAnotherRun) {
  const std::string carried = e2e::read_file(program_);
  const int held = open(program_.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  struct Row {
    std::vector<std::string> args;
    int exit_code;
    std::string shown;  // what the run shows after the banner
  };
  const std::vector<Row> rows = {
      {{"/?"}, 1, kUsageText},
      {{"--help"}, 1, kUsageText},
      {{"C:", "/Q"}, 1, kUsageText},
      {{"--version"}, 0, "TWINLST 1.1\n"},
      {{"C:", ""}, 1, "\nEmpty name on the command line.\n"},
      {{"C:"}, 2, "\nThe program file " + program_ + " is in use by another run. Cancelled.\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args.back());
    Outcome o = e2e::run_pipe(e2e::drive_c(program_, tree_, row.args), "y");
    EXPECT_EQ(o.exit_code, row.exit_code) << o.output;
    ASSERT_GE(o.output.size(), row.shown.size()) << o.output;
    EXPECT_EQ(o.output.substr(o.output.size() - row.shown.size()), row.shown) << o.output;
  }
  close(held);
  EXPECT_EQ(e2e::read_file(program_), carried);
}

// Areas no save writes: pass 1 reads them, stays inside them, offers what
// it finds absent (answered no by the end of input), and pass 2 writes a
// proper list over them.
TEST_F(ProgramFile, CraftedAreasRunCleanly) {
  std::string random;
  uint32_t seed = 12345;
  for (size_t i = 0; i < kArea; ++i) {
    seed = seed * 1103515245u + 12345u;
    random += static_cast<char>(1 + (seed >> 16) % 255);  // never a zero
  }
  const std::vector<std::pair<const char*, std::string>> rows = {
      {"'f' to the end, no zero", std::string(kArea, FILE_RECORD)},
      {"'d' to the end, no zero", std::string(kArea, DIRECTORY_RECORD)},
      {"a root record, then 'f' to the end", "dC:\\" + std::string(kArea, FILE_RECORD)},
      {"records with no colon", "dC\\WORK\\fPLAN.TXTdXYZ\\fREADME.TXT"},
      {"lower-case names", "dc:\\fREADME.TXTdC:\\work\\fplan.txt"},
      {"random bytes, no zero", random},
      {"the root stored, then no zero", "dC:\\fREADME.TXT" + std::string(kArea, 'X')},
  };
  const std::vector<std::string> before = e2e::snapshot(tree_);
  for (const auto& [what, stream] : rows) {
    SCOPED_TRACE(what);
    craft_area(stream);
    Outcome o = e2e::run_pipe(e2e::drive_c(program_, tree_, {"C:"}), "y");
    EXPECT_EQ(o.signal, 0) << o.output.substr(0, 2000);
    EXPECT_EQ(o.exit_code, 0) << o.output.substr(0, 2000);
    EXPECT_FALSE(o.timed_out);
    EXPECT_EQ(o.output.find("Deleted."), std::string::npos);
    EXPECT_EQ(e2e::snapshot(tree_), before);
    EXPECT_EQ(e2e::saved_texts(e2e::read_file(program_)),
              (std::vector<std::string>{"dC:\\", "fREADME.TXT", "dC:\\WORK\\", "fPLAN.TXT"}));
  }
}

}  // namespace
