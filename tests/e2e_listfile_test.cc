// A program installed the usual way that carries its list in another
// program file, the stick's TWINLST.EXE, which TWINLST_LIST_FILE names: the
// list is read from it and saved into it, its own file is never written,
// and the list file is held, checked and kept out of the offers as the own
// program file is.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/clean_run.h"
#include "tests/support/pty.h"
#include "tests/support/texts.h"

namespace {

using e2e::kYear2001;
using e2e::Outcome;

class ListFile : public CleanRun {
 protected:
  void SetUp() override {
    CleanRun::SetUp();
    installed_ = sb_.program("usr/bin/twinlst");
    e2e::set_mtime(installed_, kYear2001);
    installed_image_ = e2e::read_file(installed_);
    list_file_ = sb_.program("stick/TWINLST.EXE");
    pc1_ = sb_.dir("pc1/c");
    pc2_ = sb_.dir("pc2/c");
    for (const std::string& pc : {pc1_, pc2_}) {
      old_file(pc + "/README.TXT");
      old_file(pc + "/WORK/PLAN.TXT");
    }
    old_file(pc1_ + "/WORK/OLD.DOC");
  }

  void old_file(const std::string& path) {
    const size_t slash = path.rfind('/');
    sb_.dir(path.substr(sb_.root().size() + 1, slash - sb_.root().size() - 1));
    e2e::write_file(path, path);
    e2e::set_mtime(path, kYear2001);
  }

  // A run of the installed program on `pc` with the list in `list_file`.
  e2e::Launch launch(const std::string& pc, const std::string& list_file) const {
    e2e::Launch l = e2e::drive_c(installed_, pc, {"C:"});
    l.env.push_back("TWINLST_LIST_FILE=" + list_file);
    return l;
  }

  e2e::Sandbox sb_;
  std::string installed_, installed_image_, list_file_, pc1_, pc2_;
};

// PC1 saves into the stick's file; on PC2 the stick lies inside the walked
// drive, with a copy left over from an earlier run beside it: the files
// PC1 lacks are offered but never the list file or its copy, a file younger
// than the installed program but older than the list file is not called
// younger, and PC2's list goes back into the stick's file.
TEST_F(ListFile, CarriesTheListBetweenTwoPCs) {
  Outcome o = e2e::run_pipe(launch(pc1_, list_file_), "y");
  ASSERT_EQ(o.exit_code, 0) << o.output;
  EXPECT_EQ(e2e::saved_texts(e2e::read_file(list_file_)),
            (std::vector<std::string>{"dC:\\", "fREADME.TXT", "dC:\\WORK\\", "fOLD.DOC", "fPLAN.TXT"}));
  EXPECT_EQ(e2e::count_marker(e2e::read_file(list_file_)), 1);
  EXPECT_FALSE(e2e::exists(sb_.path("stick/TWINLST.TMP")));

  const std::string moved = pc2_ + "/TWINLST.EXE";
  ASSERT_EQ(rename(list_file_.c_str(), moved.c_str()), 0);
  e2e::set_mtime(moved, kYear2001 + 20 * 365 * 86400LL);
  const std::string image = e2e::read_file(moved);
  e2e::write_file(pc2_ + "/TWINLST.TMP", image.substr(0, image.find("*NAMES") + 6));  // a copy cut short
  e2e::set_mtime(pc2_ + "/TWINLST.TMP", kYear2001);
  old_file(pc2_ + "/WORK/NEW.TXT");
  e2e::set_mtime(pc2_ + "/WORK/NEW.TXT", kYear2001 + 10 * 365 * 86400LL);
  o = e2e::run_pipe(launch(pc2_, moved), "yn");
  ASSERT_EQ(o.exit_code, 0) << o.output;
  EXPECT_EQ(offered(o.output), std::vector<std::string>{"NEW.TXT"}) << o.output;
  EXPECT_EQ(o.output.find("Younger than"), std::string::npos) << o.output;
  EXPECT_EQ(e2e::saved_texts(e2e::read_file(moved)),
            (std::vector<std::string>{"dC:\\", "fREADME.TXT", "fTWINLST.EXE", "dC:\\WORK\\", "fNEW.TXT",
                                      "fPLAN.TXT"}));
  EXPECT_FALSE(e2e::exists(pc2_ + "/TWINLST.TMP"));
  EXPECT_EQ(e2e::read_file(installed_), installed_image_) << "the installed program file was written";
}

// What stops a run with 2 for the list file as for the own program file:
// a file that is no program file of ours, one that is not there (its stick
// not mounted), one another run holds, and one
// whose temporary name another run's program file shares, before the
// confirmation; one that cannot be replaced before pass 1.  Nothing is
// deleted, neither file changes, no copy is left.
TEST_F(ListFile, RefusedBeforeAnythingIsTouched) {
  const std::string not_mounted = " (is the disk or stick that holds it not in its drive, or not mounted?). Cancelled.\n";
  const std::string list = e2e::read_file(list_file_);
  const std::string text_file = sb_.file("stick/NOTES.TXT", "no program file");
  const std::string sibling = sb_.program("stick/twinlst");  // its copy would be TWINLST.TMP too
  struct Row {
    const char* what;
    std::string file;     // what TWINLST_LIST_FILE names
    std::string held;     // a file another run holds, "" none
    bool read_only;       // it cannot be replaced
    std::string message;  // the end of the output
    bool confirmed;       // the confirmation came before the message
  };
  const std::vector<Row> rows = {
      {"no program file", text_file, "", false,
       "\nThe list file " + text_file + " is no program file of TWINLST: it holds no list area. Cancelled.\n",
       false},
      {"no such file", sb_.path("stick/GONE.EXE"), "", false,
       "\nThe list file " + sb_.path("stick/GONE.EXE") + " is not there" + not_mounted, false},
      {"its stick not mounted", sb_.path("unmounted/TWINLST.EXE"), "", false,
       "\nThe list file " + sb_.path("unmounted/TWINLST.EXE") + " is not there" + not_mounted, false},
      {"held by another run", list_file_, list_file_, false,
       "\nThe list file " + list_file_ + " is in use by another run. Cancelled.\n", false},
      {"its temporary name held", list_file_, sibling, false,
       "\nThe temporary file " + sb_.path("stick/TWINLST.TMP") +
           " is in use by the run of another program file. Cancelled.\n",
       false},
      {"read-only", list_file_, "", true,
       "\nCannot save the list: the program file " + list_file_ +
           " cannot be replaced (it is read-only, or its folder does not allow it). Cancelled.\n",
       true},
  };
  old_file(pc2_ + "/EXTRA.TXT");  // absent from a list, were one read
  const std::vector<std::string> before = e2e::snapshot(pc2_);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const int holder = row.held.empty() ? -1 : open(row.held.c_str(), O_RDONLY | O_CLOEXEC);
    if (!row.held.empty()) {
      ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    }
    if (row.read_only) e2e::set_owner_writable(row.file, false);
    Outcome o = e2e::run_pipe(launch(pc2_, row.file), "yyyy");
    if (holder >= 0) close(holder);
    if (row.read_only) e2e::set_owner_writable(row.file, true);
    EXPECT_EQ(o.exit_code, 2) << o.output;
    ASSERT_GE(o.output.size(), row.message.size()) << o.output;
    EXPECT_EQ(o.output.substr(o.output.size() - row.message.size()), row.message) << o.output;
    EXPECT_EQ(o.output.find(kPrompt) != std::string::npos, row.confirmed) << o.output;
    EXPECT_EQ(o.output.find("Pass 1"), std::string::npos) << o.output;
    EXPECT_EQ(e2e::snapshot(pc2_), before);
  }
  EXPECT_EQ(e2e::read_file(list_file_), list);
  EXPECT_EQ(e2e::read_file(text_file), "no program file");
  EXPECT_EQ(e2e::read_file(installed_), installed_image_);
  EXPECT_FALSE(e2e::exists(sb_.path("stick/TWINLST.TMP")));
  EXPECT_FALSE(e2e::exists(sb_.path("stick/NOTES.TMP")));
}

}  // namespace
