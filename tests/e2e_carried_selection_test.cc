// The other PC's selection and identity travel with its list: two emulated
// PCs, one copy of the program file.  Pass 1 offers only what the other PC
// selected too, the listing shows that selection when it differs, a list
// saved without it compares as before, lists that do not fit the area end
// the run as a list that overflows, and a list this PC saved itself is not
// compared.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "namelist/namelist.h"
#include "tests/support/clean_run.h"
#include "tests/support/pty.h"
#include "tests/support/texts.h"

namespace {

using e2e::Outcome;

using e2e::kYear2001;

using Names = std::vector<std::string>;

// The office holds WORK\PLAN.TXT and WORK\A.BAK; home holds those and
// WORK\B.BAK and WORK\NOTES.TXT, which the office lacks.
class CarriedSelection : public CleanRun {
 protected:
  void SetUp() override {
    CleanRun::SetUp();
    program_ = sb_.program("stick/twinlst");
    office_ = sb_.dir("office/c");
    home_ = sb_.dir("home/c");
    for (const std::string& pc : {office_, home_}) {
      put(pc, "WORK/PLAN.TXT");
      put(pc, "WORK/A.BAK");
    }
    put(home_, "WORK/B.BAK");
    put(home_, "WORK/NOTES.TXT");
  }

  void put(const std::string& pc, const std::string& rel) {
    std::string path = pc + "/" + rel;
    sb_.file(path.substr(sb_.root().size() + 1), rel);
    e2e::set_mtime(path, kYear2001);
  }

  // One run on `pc`; every dialogue question reads as no at the end of
  // input.  Unless /n2 comes first, the list is saved.
  Outcome run(const std::string& pc, std::vector<std::string> args) {
    const bool saves = args.front() != "/n2";
    Outcome o = e2e::run_pipe(e2e::drive_c(program_, pc, std::move(args)), "y");
    EXPECT_EQ(o.exit_code, 0) << o.output;
    EXPECT_EQ(o.output.find("File list being saved, please wait...done.\n") != std::string::npos, saves)
        << o.output;
    return o;
  }

  e2e::Sandbox sb_;
  std::string program_, office_, home_;
};

const std::string kOtherBak =
    "\nOther PC's files included:\n\t?:*\\*.BAK\nOther PC's files EXcluded:\n\t(none)";

// The usage text's example: after *.bak at the office, a plain run at home
// offers the .BAK the office lacks, and not PLAN.TXT or NOTES.TXT, which
// the office never collected.
TEST_F(CarriedSelection, HomeIsOfferedOnlyWhatTheOfficeSelected) {
  run(office_, {"*.bak"});
  EXPECT_EQ(e2e::saved_texts(e2e::read_file(program_)), (Names{"dC:\\", "dC:\\WORK\\", "fA.BAK"}));

  // The same selection at home: not listed again.
  Outcome o = run(home_, {"/n2", "*.BAK"});
  EXPECT_EQ(o.output.find("Other PC's"), std::string::npos) << o.output;
  EXPECT_EQ(offered(o.output), Names{"B.BAK"});

  o = run(home_, {"C:"});
  EXPECT_NE(o.output.find("\nFiles included:\n\tC:*\\*.*\nFiles EXcluded:\n\t(none)" + kOtherBak +
                          "\nDrive C: is " + home_ + kPrompt),
            std::string::npos)
      << o.output;
  EXPECT_EQ(offered(o.output), Names{"B.BAK"});
  EXPECT_EQ(o.output.find("Not found on other PC"), std::string::npos) << o.output;

  // Back at the office, home's selection (all of C:) came along.
  o = run(office_, {"/n2", "*.bak"});
  EXPECT_NE(o.output.find("\nOther PC's files included:\n\tC:*\\*.*\nOther PC's files EXcluded:\n\t(none)"),
            std::string::npos)
      << o.output;
  EXPECT_EQ(offered(o.output), Names{});
}

// A program file saved before the lists travelled holds zeros behind the
// stream: it compares as before, every absent file offered.
TEST_F(CarriedSelection, ListWithoutTheListsComparesAsBefore) {
  run(office_, {"*.bak"});
  std::string image = e2e::read_file(program_);
  size_t marker = image.find("*NAMES");
  ASSERT_NE(marker, std::string::npos);
  size_t stream_end = image.find('\0', marker + LIST_MARKER_LENGTH);
  ASSERT_LT(stream_end, marker + LIST_AREA_SIZE);
  ASSERT_NE(image[stream_end + 1], '\0') << "the save stored no lists";
  image.replace(stream_end, marker + LIST_AREA_SIZE - stream_end, marker + LIST_AREA_SIZE - stream_end, '\0');
  e2e::write_file(program_, image);

  Outcome o = run(home_, {"/n2", "C:"});
  EXPECT_EQ(o.output.find("Other PC's"), std::string::npos) << o.output;
  EXPECT_EQ(offered(o.output), (Names{"B.BAK", "NOTES.TXT", "PLAN.TXT"}));
}

// A user pattern holding the marker's text is stored without it: the
// program file holds the marker once, the next save finds it, and the
// pattern comes back whole.
TEST_F(CarriedSelection, PatternHoldingTheMarkerTextKeepsTheSaveWorking) {
  run(office_, {"*NAMES*", "C:"});
  EXPECT_EQ(e2e::count_marker(e2e::read_file(program_)), 1);
  Outcome o = run(home_, {"C:"});
  EXPECT_EQ(o.output.find("CHECKSUM ERROR"), std::string::npos) << o.output;
  EXPECT_NE(o.output.find("\nOther PC's files included:\n\t?:*\\*NAMES*.*\tC:*\\*.*\n"), std::string::npos)
      << o.output;
  EXPECT_EQ(e2e::saved_texts(e2e::read_file(program_)).size(), 6u);
  EXPECT_EQ(e2e::count_marker(e2e::read_file(program_)), 1);
}

// Near a full list area, a selection that does not fit with the stream in
// the area goes on behind the program part with it, never a list saved
// without it: the office excluded its videos, and home must not be offered
// them as gone.  A selection of everything is left out (it reads the
// same), and this PC's identity and system still go with it: the PCI
// block, the SYS block, and the machine block with C:'s folder, which fill
// the area to its last byte.
TEST_F(CarriedSelection, SelectionThatDoesNotFitTheAreaGoesOnBehindIt) {
  // "dC:\", 4223 records of 13 bytes and two of 12: list_length 54933.
  std::string full = sb_.dir("full/c");
  char name[16];
  for (int i = 0; i < 4223; ++i) {
    std::snprintf(name, sizeof name, "F%07d.TXT", i);
    sb_.file("full/c/" + std::string(name));
  }
  sb_.file("full/c/HOLIDAY.MP4");
  sb_.file("full/c/WEDDING.MP4");
  const std::string before = e2e::read_file(program_);
  Outcome o = e2e::run_pipe(e2e::drive_c(program_, full, {"C:", "/x", "*.MP4", "*.MOV", "*.AVI"}), "y");
  EXPECT_EQ(o.exit_code, 0) << o.output;
  EXPECT_NE(o.output.find("done."), std::string::npos) << o.output;
  EXPECT_GT(e2e::read_file(program_).size(), before.size()) << "the list does not go on behind the program part";
  o = e2e::run_pipe(e2e::drive_c(program_, home_, {"C:"}), "n");
  EXPECT_NE(o.output.find("\nOther PC's files EXcluded:\n\t?:*\\*.MP4\t?:*\\*.MOV\t?:*\\*.AVI\n"),
            std::string::npos)
      << o.output;

  run(full, {"/n1"});
  std::string image = e2e::read_file(program_);
  bool whole = false;
  EXPECT_EQ(e2e::saved_list(image, &whole).size(), 4226u);
  EXPECT_TRUE(whole);
  size_t marker = image.find("*NAMES");
  EXPECT_EQ(image.substr(marker + 54933, 5), std::string("\0PCI\x01", 5)) << "no selection, the identity";
  EXPECT_EQ(image.substr(marker + 54946, 13), std::string("SYS\x01LINUX\0" "3\0\0", 13)) << "and the system";
  const std::string machine = image.substr(marker + 54959, LIST_AREA_SIZE - 54959);
  EXPECT_EQ(machine.substr(0, 4), "PCM\x01");
  EXPECT_EQ(machine.substr(21, 2), "C=");
  EXPECT_EQ(machine.substr(39), std::string(2, '\0')) << "the drive's text and the block's end";

  std::string other = sb_.dir("other/c");
  sb_.file("other/c/HOLIDAY.MP4");
  sb_.file("other/c/NEW.TXT");
  o = run(other, {"/n2", "C:"});
  EXPECT_EQ(o.output.find("Other PC's"), std::string::npos) << o.output;
  EXPECT_EQ(offered(o.output), Names{"NEW.TXT"});
}

const std::string kSavedHere = "Pass 1 out of 2: (skipped: the list was saved on this PC)\n";

// The office runs in the morning and again in the evening: the day's new
// file is not offered, as the list holds the morning's names and nothing of
// home's.  Home then compares with the office's list as usual.
TEST_F(CarriedSelection, SecondRunAtTheSamePcSkipsPass1) {
  run(office_, {"C:"});
  put(office_, "WORK/Offer for ACME.docx");
  Outcome o = run(office_, {"C:"});
  EXPECT_NE(o.output.find(kSavedHere), std::string::npos) << o.output;
  EXPECT_EQ(offered(o.output), Names{});
  EXPECT_TRUE(std::filesystem::exists(office_ + "/WORK/Offer for ACME.docx"));

  o = run(home_, {"C:"});
  EXPECT_NE(o.output.find("Pass 1 out of 2: Comparing file lists...\n"), std::string::npos) << o.output;
  EXPECT_EQ(offered(o.output), (Names{"B.BAK", "NOTES.TXT"}));
}

// The same PC is the same machine with the same folder behind each drive
// both runs select: a drive mapped besides (a stick, a second disk) or
// selected by one run alone does not make it another PC, and the day's new
// file is not offered; a selected drive mapped to another folder does,
// even on this machine (the quick start's two PCs).
TEST_F(CarriedSelection, TheListIsThisPcsByTheDrivesBothRunsSelect) {
  using Drives = std::vector<std::pair<char, std::string>>;
  const std::string stick = sb_.dir("stick-files");
  struct Case {
    const char* label;
    Drives first_drives;
    std::vector<std::string> first_args;
    Drives second_drives;
    std::vector<std::string> second_args;
    bool own;  // the second run takes the list for this PC's own
  };
  const Case cases[] = {
      {"another_drive_mapped_unselected", {{'C', office_}}, {"C:"}, {{'C', office_}, {'E', stick}}, {"C:"}, true},
      {"a_drive_only_this_run_selected", {{'C', office_}}, {"C:"}, {{'C', office_}, {'E', stick}}, {"C:", "E:"}, true},
      {"a_drive_only_the_saving_run_selected", {{'C', office_}, {'E', stick}}, {"C:", "E:"}, {{'C', office_}},
       {"C:"}, true},
      {"every_drive_selected_and_one_more_mapped", {{'C', office_}}, {"*.TXT"}, {{'C', office_}, {'E', stick}},
       {"*.TXT"}, true},
      {"the_selected_drive_on_another_folder", {{'C', office_}}, {"C:"}, {{'C', home_}}, {"C:"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    program_ = sb_.program(std::string("stick-") + c.label + "/twinlst");
    Outcome o = e2e::run_pipe(e2e::Launch{program_, c.first_args, c.first_drives, "", {}}, "y");
    ASSERT_EQ(o.exit_code, 0) << o.output;
    put(office_, std::string("WORK/") + c.label + ".TXT");  // the day's new file at the office
    o = e2e::run_pipe(e2e::Launch{program_, c.second_args, c.second_drives, "", {}}, "y");
    EXPECT_EQ(o.exit_code, 0) << o.output;
    EXPECT_EQ(o.output.find(kSavedHere) != std::string::npos, c.own) << o.output;
    if (c.own) {
      EXPECT_EQ(offered(o.output), Names{}) << o.output;
    } else {
      EXPECT_NE(o.output.find("Pass 1 out of 2: Comparing file lists...\n"), std::string::npos) << o.output;
    }
  }
}

// A save that fails at home leaves the office's own list in the program
// file; at the office, what home sent over must not be offered as gone.
TEST_F(CarriedSelection, FailedSaveAtHomeLeavesTheOfficeItsOwnList) {
  struct Failure {
    const char* label;
    std::vector<std::string> args;
    std::string keys;
    bool read_only;
    int exit_code;
  };
  const Failure failures[] = {
      {"skipped_pass_2", {"/n2", "C:"}, "y", false, 0},
      {"no_at_okay", {"C:"}, "n", false, 1},
      {"program_file_read_only", {"C:"}, "y", true, 2},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.label);
    program_ = sb_.program(std::string("stick-") + f.label + "/twinlst");
    run(office_, {"C:"});
    put(home_, std::string("WORK/") + f.label + ".TXT");
    if (f.read_only) {
      ASSERT_EQ(chmod(program_.c_str(), 0555), 0);
    }
    Outcome o = e2e::run_pipe(e2e::drive_c(program_, home_, f.args), f.keys);
    EXPECT_EQ(o.exit_code, f.exit_code) << o.output;
    if (f.read_only) {
      ASSERT_EQ(chmod(program_.c_str(), 0755), 0);
    }

    put(office_, std::string("WORK/") + f.label + ".TXT");  // carried over from home
    o = run(office_, {"C:"});
    EXPECT_NE(o.output.find(kSavedHere), std::string::npos) << o.output;
    EXPECT_EQ(offered(o.output), Names{});
    EXPECT_TRUE(std::filesystem::exists(office_ + "/WORK/" + f.label + ".TXT"));
  }
}

}  // namespace
