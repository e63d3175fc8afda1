// The run and its ways of ending: the usage on no arguments, a refused
// confirmation and both passes skipped.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "namelist/namelist.h"
#include "platform/posix/host.h"
#include "platform/services.h"
#include "run/state.h"
#include "tests/support/clean_run.h"
#include "tests/support/list_bytes.h"
#include "tests/support/seam.h"

namespace {

class Run : public CleanRun {
 protected:

  // run_program on `args` after the program name: its exit code, whether it
  // returned it or ended the program with it.
  int run(std::vector<std::string> args) {
    args.insert(args.begin(), "TWINLST.EXE");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int returned = -1;
    int ended = exit_code_of(
        [&] { returned = run_program(static_cast<int>(args.size()), argv.data()); });
    return ended >= 0 ? ended : returned;
  }
  Seam seam;
};

// ----- the run

TEST_F(Run, NoArgumentsShowsBannerAndUsage) {
  EXPECT_EQ(run({}), 1);
  const std::string& out = seam.output();
  ASSERT_EQ(out.substr(0, 9), "\nTWINLST ");
  size_t usage = out.find('\n', 1) + 1;
  EXPECT_EQ(out.substr(usage, 16), "Syntax: TWINLST ");
  EXPECT_EQ(out.find("Files included"), std::string::npos);
}

TEST_F(Run, RefusedConfirmationEndsWith1BeforeAnyPass) {
  seam.piped();
  seam.type("n");
  EXPECT_EQ(run({"*.bak"}), 1);
  EXPECT_NE(seam.output().find("\nCancelled by user.\n"), std::string::npos);
  EXPECT_EQ(seam.output().find("Pass 1"), std::string::npos);
}

TEST_F(Run, BothPassesSkippedEndsWith0) {
  seam.piped();
  seam.type("y");
  EXPECT_EQ(run({"/n1", "/n2"}), 0);
  const std::string& out = seam.output();
  EXPECT_EQ(out.substr(out.find("Pass 1")),
            "Pass 1 out of 2: (skipped due to user request)\n"
            "Pass 2 out of 2: (skipped due to user request)\n");
  EXPECT_EQ(state.pass_index, 1);
}

// Only drive Q: is mapped, to a folder that is not there: no drive at all.
class NoDrive {
 public:
  NoDrive() { setenv("TWINLST_DRIVE_Q", "/nonexistent-twinlst-drive", 1); }
  ~NoDrive() { unsetenv("TWINLST_DRIVE_Q"); }
};

const char NO_DRIVE_MESSAGE[] = "\nNo drive is available (see the TWINLST_DRIVE_<letter> variables).\n";

// The usage text and the refusals of the command line come first; without a
// drive the run stops, with 2, before any pass could store an empty list.
TEST_F(Run, WithoutADriveTheCommandLineIsStillReadAndNoPassRuns) {
  NoDrive none;
  EXPECT_EQ(run({"/?"}), 1);
  EXPECT_NE(seam.output().find("Syntax: TWINLST "), std::string::npos) << seam.output();
  EXPECT_EQ(seam.output().find(NO_DRIVE_MESSAGE), std::string::npos);

  seam.take_output();
  seam.piped();
  seam.type("n");
  EXPECT_EQ(run({"*.bak"}), 1);
  EXPECT_NE(seam.output().find("\nCancelled by user.\n"), std::string::npos) << seam.output();

  seam.take_output();
  seam.type("y");
  EXPECT_EQ(run({"*.bak"}), 2);
  const std::string& out = seam.output();
  EXPECT_EQ(out.substr(out.size() - std::strlen(NO_DRIVE_MESSAGE)), NO_DRIVE_MESSAGE) << out;
  EXPECT_EQ(out.find("Pass 1"), std::string::npos) << out;
}

TEST_F(Run, EmptyStoredListSkipsPass1) {
  seam.piped();
  seam.type("y");
  EXPECT_EQ(run({"/n2"}), 0);
  const std::string& out = seam.output();
  EXPECT_EQ(out.substr(out.find("Pass 1")),
            "Pass 1 out of 2: (skipped due to empty file list)\n"
            "Pass 2 out of 2: (skipped due to user request)\n");
}

// A PC whose identity cannot be read cannot tell its own list from the
// other PC's: pass 1 compares nothing, lest it offer this PC's own files,
// and says why.
int machine_id_refused(const char* path, int flags, mode_t mode) {
  if (std::strcmp(path, "/etc/machine-id") != 0) return ::open(path, flags, mode);
  errno = EACCES;
  return -1;
}

TEST_F(Run, AnUnreadableIdentitySkipsPass1) {
  put_list_bytes(LIST_MARKER_LENGTH, "dC:\\", 5);  // a stored list of one folder
  host.open = machine_id_refused;
  seam.piped();
  seam.type("y");
  EXPECT_EQ(run({"/n2"}), 0);
  const std::string& out = seam.output();
  EXPECT_EQ(out.substr(out.find("Pass 1")),
            "Pass 1 out of 2: (skipped: this PC cannot tell whether it saved the list)\n"
            "Pass 2 out of 2: (skipped due to user request)\n");
}

}  // namespace
