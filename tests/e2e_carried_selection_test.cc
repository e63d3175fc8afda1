// The other PC's selection travels with its list: two emulated PCs, one copy
// of the program file.  Pass 1 offers only what the other PC selected too,
// the listing shows that selection when it differs, a list saved without it
// compares as before, and lists that do not fit are left out of the save.
#include <gtest/gtest.h>

#include <cstdio>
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
    "\nOther PC's files included:\n\t?:*\\*.BAK\nOther PC's files EXcluded:\n\t(none)" + kPrompt;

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
  EXPECT_NE(o.output.find("\nFiles included:\n\tC:*\\*.*\nFiles EXcluded:\n\t(none)" + kOtherBak),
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

// A user pattern holding the marker's text is stored behind the marker: the
// next save still finds the marker first, and the pattern comes back whole.
TEST_F(CarriedSelection, PatternHoldingTheMarkerTextKeepsTheSaveWorking) {
  run(office_, {"*NAMES*", "C:"});
  EXPECT_EQ(e2e::count_marker(e2e::read_file(program_)), 2);
  Outcome o = run(home_, {"C:"});
  EXPECT_EQ(o.output.find("CHECKSUM ERROR"), std::string::npos) << o.output;
  EXPECT_NE(o.output.find("\nOther PC's files included:\n\t?:*\\*NAMES*.*\tC:*\\*.*\n"), std::string::npos)
      << o.output;
  EXPECT_EQ(e2e::saved_texts(e2e::read_file(program_)).size(), 6u);
  EXPECT_EQ(e2e::count_marker(e2e::read_file(program_)), 1);
}

// A list that leaves too little room behind it is saved without the lists;
// the next run then compares as before.
TEST_F(CarriedSelection, ListsThatDoNotFitAreLeftOut) {
  // "dC:\", then 4229 records of 13 bytes and one of 8: list_length 54995,
  // and the lists of C: need 16 bytes.
  std::string full = sb_.dir("full/c");
  char name[16];
  for (int i = 0; i < 4229; ++i) {
    std::snprintf(name, sizeof name, "F%07d.TXT", i);
    sb_.file("full/c/" + std::string(name));
  }
  sb_.file("full/c/ABCDEFG");
  run(full, {"C:"});
  std::string image = e2e::read_file(program_);
  bool whole = false;
  EXPECT_EQ(e2e::saved_list(image, &whole).size(), 4231u);
  EXPECT_TRUE(whole);
  size_t marker = image.find("*NAMES");
  EXPECT_EQ(image.substr(marker + 54995, LIST_AREA_SIZE - 54995), std::string(LIST_AREA_SIZE - 54995, '\0'));

  sb_.file("full/c/NEW.TXT");
  Outcome o = run(full, {"/n2", "C:"});
  EXPECT_EQ(o.output.find("Other PC's"), std::string::npos) << o.output;
  EXPECT_EQ(offered(o.output), Names{"NEW.TXT"});
}

}  // namespace
