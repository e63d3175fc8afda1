// The program's whole job over two emulated PCs: collect on PC1, carry the
// program file to PC2, run there (offers exactly what PC1 lacks, deletes and
// marks as answered, saves PC2's list), and back on PC1 again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/clean_run.h"
#include "tests/support/pty.h"
#include "tests/support/texts.h"

namespace {

using e2e::Outcome;

using e2e::kYear2001;

class RoundTrip : public CleanRun {
 protected:
  void SetUp() override {
    CleanRun::SetUp();
    program_ = sb_.program("stick/twinlst");
    pc1_ = sb_.dir("pc1/c");
    pc2_ = sb_.dir("pc2/c");
    // The files both PCs hold, and one that only PC1 holds.
    for (const std::string& pc : {pc1_, pc2_}) {
      old_file(pc + "/README.TXT");
      old_file(pc + "/WORK/PLAN.TXT");
    }
    old_file(pc1_ + "/WORK/OLD.DOC");
    // What only PC2 holds: a new folder, and three files in WORK.
    old_file(pc2_ + "/NEWDIR/X.TXT");
    old_file(pc2_ + "/WORK/KEEP.TXT");  // no stored attributes: counts as archive
    old_file(pc2_ + "/WORK/MARK.TXT");
    e2e::set_dosattrib(pc2_ + "/WORK/MARK.TXT", "0x0");
    old_file(pc2_ + "/WORK/NEW.TXT");
  }

  void old_file(const std::string& path) {
    size_t slash = path.rfind('/');
    sb_.dir(path.substr(sb_.root().size() + 1, slash - sb_.root().size() - 1));
    e2e::write_file(path, path);
    e2e::set_mtime(path, kYear2001);
  }

  e2e::Sandbox sb_;
  std::string program_, pc1_, pc2_;
};

TEST_F(RoundTrip, CollectCarryCompareAndBack) {
  // ----- PC1: nothing stored yet, so pass 1 is skipped and PC1's list is saved.
  Outcome o = e2e::run_pty(e2e::drive_c(program_, pc1_, {"C:"}), {{kPrompt, "y"}});
  ASSERT_EQ(o.exit_code, 0) << o.output;
  EXPECT_NE(o.output.find("Pass 1 out of 2: (skipped due to empty file list)\n"
                          "Pass 2 out of 2: Building this PC's file list...\n"),
            std::string::npos)
      << o.output;
  EXPECT_NE(o.output.find("File list being saved, please wait...done.\n"), std::string::npos) << o.output;
  const std::vector<std::string> pc1_list = {"dC:\\", "fREADME.TXT", "dC:\\WORK\\", "fOLD.DOC", "fPLAN.TXT"};
  EXPECT_EQ(e2e::saved_texts(e2e::read_file(program_)), pc1_list);
  EXPECT_TRUE(o.terminal_restored);

  // ----- PC2: the same program file offers exactly the three files PC1 lacks.
  o = e2e::run_pty(e2e::drive_c(program_, pc2_, {"C:"}),
                   {{kPrompt, "y"},
                    {"\tKEEP.TXT <-- DOS reports", ""},
                    {kDelete, "n"},
                    {"\tMARK.TXT <-- DOS reports", ""},
                    {kDelete, "n"},
                    {kMark, "y"},
                    {"\tNEW.TXT <-- DOS reports", ""},
                    {kDelete, "y"}});
  ASSERT_EQ(o.exit_code, 0) << o.output;
  const std::string& out = o.output;
  EXPECT_NE(out.find("Pass 1 out of 2: Comparing file lists...\n"), std::string::npos) << out;
  EXPECT_NE(out.find("C:\\NEWDIR\\ <-- Not found on other PC. Skipped.\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\n\tKEEP.TXT <-- DOS reports that this file is...\n\t\tUpdated or new" + kDelete +
                     "n *** NOT deleted ***\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\n\tMARK.TXT <-- DOS reports that this file is...\n\t\tNormal (neither changed, nor "
                     "hidden, etc.)" +
                     kDelete + "n *** NOT deleted ***\n" + kMark + "y --> Marked.\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\n\tNEW.TXT <-- DOS reports that this file is...\n\t\tUpdated or new" + kDelete +
                     "y --> Moved to the trash.\n"),
            std::string::npos)
      << out;
  // Nothing else is offered: README.TXT, PLAN.TXT are on PC1, X.TXT's folder is not.
  for (const char* kept : {"README.TXT <--", "PLAN.TXT <--", "X.TXT <--"}) {
    EXPECT_EQ(out.find(kept), std::string::npos) << kept;
  }
  EXPECT_EQ(out.find("Skip rest of directory"), std::string::npos) << out;
  EXPECT_NE(out.find("Pass 2 out of 2: Building this PC's file list...\n"), std::string::npos) << out;
  EXPECT_NE(out.find("File list being saved, please wait...done.\n"), std::string::npos) << out;
  EXPECT_TRUE(o.terminal_restored);

  EXPECT_FALSE(e2e::exists(pc2_ + "/WORK/NEW.TXT"));
  EXPECT_TRUE(e2e::exists(pc2_ + "/WORK/KEEP.TXT"));
  EXPECT_EQ(e2e::dosattrib(pc2_ + "/WORK/KEEP.TXT"), "");  // a no changes nothing
  EXPECT_EQ(e2e::dosattrib(pc2_ + "/WORK/MARK.TXT"), "0x20");
  EXPECT_TRUE(e2e::owner_writable(pc2_ + "/WORK/MARK.TXT"));
  EXPECT_TRUE(e2e::exists(pc2_ + "/NEWDIR/X.TXT"));
  for (const char* same : {"/README.TXT", "/WORK/PLAN.TXT"}) EXPECT_TRUE(e2e::exists(pc2_ + same));
  const std::vector<std::string> pc2_list = {"dC:\\",          "fREADME.TXT", "dC:\\NEWDIR\\", "fX.TXT",
                                             "dC:\\WORK\\",    "fKEEP.TXT",   "fMARK.TXT",     "fPLAN.TXT"};
  EXPECT_EQ(e2e::saved_texts(e2e::read_file(program_)), pc2_list);
  EXPECT_FALSE(e2e::exists(program_ + ".TMP"));

  // ----- PC1 again: only OLD.DOC is absent from PC2's list.
  o = e2e::run_pty(e2e::drive_c(program_, pc1_, {"C:"}),
                   {{kPrompt, "y"}, {"\tOLD.DOC <-- DOS reports", ""}, {kDelete, "n"}});
  ASSERT_EQ(o.exit_code, 0) << o.output;
  EXPECT_NE(o.output.find("\n\tOLD.DOC <-- DOS reports that this file is...\n\t\tUpdated or new" + kDelete +
                          "n *** NOT deleted ***\n"),
            std::string::npos)
      << o.output;
  EXPECT_EQ(o.output.find("Not found on other PC"), std::string::npos) << o.output;
  size_t first = o.output.find("<-- DOS reports");
  EXPECT_EQ(o.output.find("<-- DOS reports", first + 1), std::string::npos) << "offered more than one file";
  EXPECT_TRUE(e2e::exists(pc1_ + "/WORK/OLD.DOC"));
  EXPECT_EQ(e2e::saved_texts(e2e::read_file(program_)), pc1_list);
  EXPECT_TRUE(o.terminal_restored);
}

// The new program file keeps its run permission and stays the only copy
// holding the marker; the save leaves no temporary file behind.
TEST_F(RoundTrip, SavedProgramFileStaysRunnableAndSealed) {
  for (int run = 0; run < 3; ++run) {
    Outcome o = e2e::run_pipe(e2e::drive_c(program_, run % 2 ? pc2_ : pc1_, {"/n1", "C:"}), "y");
    ASSERT_EQ(o.exit_code, 0) << o.output;
    EXPECT_EQ(o.output.find("CHECKSUM ERROR"), std::string::npos) << o.output;
  }
  std::string image = e2e::read_file(program_);
  EXPECT_EQ(e2e::count_marker(image), 1);
  bool whole = false;
  EXPECT_FALSE(e2e::saved_list(image, &whole).empty());
  EXPECT_TRUE(whole);
  EXPECT_EQ(image.size(), e2e::read_file(e2e::built_program()).size());
  EXPECT_FALSE(e2e::exists(program_ + ".TMP"));
  EXPECT_EQ(e2e::list_dir(sb_.path("stick")), (std::vector<std::string>{"twinlst"}));
}

}  // namespace
